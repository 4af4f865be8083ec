#!/usr/bin/env bash
# Checks of the Debian package, run on the tree it unpacks to: the programs are started from
# there, as a user's machine would start them, never from the build tree.
# usage: installed-package.sh CHECK BUILD_DIR WORK_DIR VERSION
#   build     makes the package from BUILD_DIR (cpack) and unpacks it into WORK_DIR/root
#   lintian | layout | versions (--version and --help) | catalogue | scan | languages | entries | permissions
set -euo pipefail
check=$1 build=$2 work=$3 version=$4
root=$work/root
bin=$root/usr/bin
programs=(tarvik brisel tarvik-catalogue tarvik-scan servo-sim board-sim brisel-xfer brisel-screen virelo-ports)

fail() { echo "installed-package $check: $*" >&2; exit 1; }
deb() { ls "$work"/package/*.deb 2>/dev/null | head -n 1; }

# A servo-sim from the package on a private ports folder; sets sim_port (COM name) and sim_pid.
start_sim() {
  ports=$(mktemp -d "$work/ports.XXXXXX")
  chmod 755 "$ports"
  export VIRELO_PORTS_DIR=$ports
  "$bin/servo-sim" "$@" >"$ports/sim.out" </dev/null &
  sim_pid=$!
  trap 'kill $sim_pid 2>/dev/null; wait $sim_pid 2>/dev/null; rm -rf "$ports"' EXIT
  for _ in $(seq 600); do
    grep -q '^ready' "$ports/sim.out" 2>/dev/null && break
    sleep 0.05
  done
  sim_port=$(head -n1 "$ports/sim.out" | cut -d' ' -f1)
  [ -n "$sim_port" ] || fail "servo-sim did not start"
}

case "$check" in
  build)
    rm -rf "$work"
    mkdir -p "$work"
    cpack --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
      { cat "$work/cpack.log" >&2; fail "cpack failed"; }
    [ -n "$(deb)" ] || fail "no package made"
    dpkg-deb -x "$(deb)" "$root"
    ;;
  lintian)
    # Errors fail; warnings are shown for the reader.
    lintian --tag-display-limit 0 --fail-on error "$(deb)"
    ;;
  layout)
    for p in "${programs[@]}"; do [ -x "$bin/$p" ] || fail "no program $p"; done
    for f in usr/share/brisel/en.brisel_lng usr/share/brisel/jp.brisel_lng usr/share/brisel/boot-load.brisel_script \
             usr/share/brisel/brisel-guide.md usr/lib/udev/rules.d/70-virelo-ftdi.rules \
             usr/share/doc/virelo/copyright usr/share/doc/virelo/changelog.gz \
             usr/share/icons/hicolor/scalable/apps/tarvik.svg usr/share/icons/hicolor/48x48/apps/brisel.png; do
      [ -f "$root/$f" ] || fail "no $f"
    done
    for p in "${programs[@]}"; do [ -f "$root/usr/share/man/man1/$p.1.gz" ] || fail "no man page for $p"; done
    libs=$(cd "$root" && ls usr/lib/*/virelo/libnorvan.so usr/lib/*/virelo/libtelvar.so 2>/dev/null | wc -l)
    [ "$libs" -eq 2 ] || fail "the bus libraries are not in the private library folder"
    # The programs that load them carry a relative run path, the others none at all.
    for p in tarvik tarvik-scan; do
      readelf -d "$bin/$p" | grep -qE 'R(UN)?PATH.*\[\$ORIGIN/\.\./lib/[^/]+/virelo\]' || fail "$p lacks the relative run path"
    done
    for p in brisel servo-sim board-sim; do
      ! readelf -d "$bin/$p" | grep -qE 'R(UN)?PATH' || fail "$p keeps a run path"
    done
    ;;
  versions)
    # Both need no display, not even the two window programs.
    for p in "${programs[@]}"; do
      out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$bin/$p" --version) || fail "$p --version failed"
      [ "$out" = "$p $version" ] || fail "$p --version says '$out'"
      out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$bin/$p" --help) || fail "$p --help failed"
      grep -qi "usage: [^ ]*$p" <<<"$out" || fail "$p --help gives no usage: $out"
    done
    ;;
  catalogue)
    rows=$("$bin/tarvik-catalogue" models | tail -n +2 | wc -l)
    [ "$rows" -eq 91 ] || fail "$rows model rows"
    ;;
  scan)
    start_sim --device AX-12:1:1:1000000 --device XM430-W350:2:1:57600
    for run in "1 1000000 AX-12 norvan" "2 57600 XM430-W350 telvar"; do
      read -r protocol speed model library <<<"$run"
      # The loader's report shows which copy of the library the program took.
      out=$(LD_DEBUG=libs LD_DEBUG_OUTPUT="$work/ld.$library" \
        "$bin/tarvik-scan" --port "$sim_port" --protocol "$protocol" --speeds "$speed" --ids 0-3 --offset 100)
      grep -qP "^1\t$model\t$speed\$" <<<"$out" || fail "protocol $protocol: no $model in: $out"
      grep -qh "calling init: $root/usr/\S*/virelo/lib$library.so" "$work"/ld."$library".* ||
        fail "lib$library.so was not taken from the installed tree"
      rm -f "$work"/ld."$library".*
    done
    ;;
  languages)
    out=$(QT_QPA_PLATFORM=offscreen "$bin/brisel" --help)
    grep -qF "Language files in $(cd "$root/usr/share/brisel" && pwd -P):" <<<"$out" || fail "no installed language folder in: $out"
    grep -qF "English (en.brisel_lng)" <<<"$out" || fail "English not listed"
    grep -qF "(jp.brisel_lng)" <<<"$out" || fail "Japanese not listed"
    # And the window itself comes up from the installed tree, then closes on SIGTERM.
    config=$(mktemp -d "$work/config.XXXXXX")
    mkdir -m 700 "$config/runtime"
    # No display or session bus of the caller's: the window stands alone offscreen.
    env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS XDG_CONFIG_HOME=$config \
      XDG_RUNTIME_DIR=$config/runtime QT_QPA_PLATFORM=offscreen "$bin/brisel" </dev/null \
      >"$config/out" 2>&1 &
    pid=$!
    sleep 3
    kill -TERM $pid
    wait $pid || { cat "$config/out" >&2; fail "brisel did not run and close"; }
    [ -f "$config/Virelo/Quessa/BRISEL.INI" ] || fail "brisel wrote no settings"
    ;;
  entries)
    desktop-file-validate "$root"/usr/share/applications/tarvik.desktop "$root"/usr/share/applications/brisel.desktop
    appstreamcli validate --no-net "$root"/usr/share/metainfo/org.virelo.Tarvik.metainfo.xml \
      "$root"/usr/share/metainfo/org.virelo.Brisel.metainfo.xml
    # The tree as a whole: each metainfo's launcher entry is there.
    appstreamcli validate-tree --no-net "$root"
    for p in tarvik brisel; do
      grep -qx "Icon=$p" "$root/usr/share/applications/$p.desktop" || fail "$p.desktop names another icon"
      [ -f "$root/usr/share/icons/hicolor/scalable/apps/$p.svg" ] || fail "no icon $p"
    done
    ;;
  permissions)
    # Only root can become another user; elsewhere the check cannot run.
    [ "$(id -u)" -eq 0 ] || { echo "not root: skipped"; exit 77; }
    start_sim --device XM430-W350:2:1:57600
    chmod -R a+rX "$work"
    as_nobody() { setpriv --reuid=nobody --regid=nogroup --clear-groups --reset-env "$@"; }
    # The simulator's pty belongs to root and group tty (0620): nobody may not open it.
    out=$(as_nobody env VIRELO_PORTS_DIR="$ports" "$bin/tarvik-scan" --port "$sim_port" --protocol 2 \
      --speeds 57600 --ids 1 2>&1) && fail "tarvik-scan opened a port it may not"
    grep -qF 'sudo usermod -aG dialout $USER' <<<"$out" || fail "tarvik-scan: $out"
    touch "$work/upload.bin"
    chmod 644 "$work/upload.bin"
    out=$(as_nobody env VIRELO_PORTS_DIR="$ports" "$bin/brisel-xfer" send --protocol xmodem --port "$sim_port" \
      "$work/upload.bin" 2>&1) && fail "brisel-xfer opened a port it may not"
    grep -qF 'Permission denied on /dev/pts/' <<<"$out" && grep -qF 'sudo usermod -aG dialout $USER' <<<"$out" ||
      fail "brisel-xfer: $out"
    ;;
  *)
    fail "unknown check"
    ;;
esac
