#!/usr/bin/env bash
# The terminal's first run: a simulated board on a COM port of a private ports folder, and
# Brisel opened on it with a settings folder of the demo's own, kept between runs in the user's
# cache folder (the user's BRISEL.INI is never touched).
# Usage: terminal-demo.sh <board-sim> <brisel> [script]
# With "script" the board starts with its boot loader and Brisel gets the sample download script
# beside it (-S) and an upload file; Enter in this shell resets the board, as its button would.
set -euo pipefail
board_sim=$1
brisel=$2
shift 2
mode=${1:-}
[ "$mode" = script ] && shift

demo=$(mktemp -d "${TMPDIR:-/tmp}/brisel-demo.XXXXXX")
settings=${XDG_CACHE_HOME:-$HOME/.cache}/virelo/brisel-demo
export VIRELO_PORTS_DIR=$demo/ports
export XDG_CONFIG_HOME=$settings/config
mkdir -p "$VIRELO_PORTS_DIR" "$XDG_CONFIG_HOME"
control=$demo/board-control
mkfifo "$control"
exec 3<>"$control"   # keeps the board's control input open

board_pid=
reset_pid=
cleanup() {
  [ -n "$reset_pid" ] && kill "$reset_pid" 2>/dev/null || true
  [ -n "$board_pid" ] && kill "$board_pid" 2>/dev/null && wait "$board_pid" 2>/dev/null || true
  rm -rf "$demo"
}
trap cleanup EXIT INT TERM

board_args=()
[ "$mode" = script ] && board_args=(--boot)
coproc BOARD { exec "$board_sim" "${board_args[@]}" <&3; }
board_pid=$BOARD_PID
exec 4<&"${BOARD[0]}"
read -r com path <&4
read -r ready <&4
[ "$ready" = ready ] || { echo "board-sim did not start" >&2; exit 1; }
# Drain the board's answers to controls so it never blocks on a full pipe.
cat <&4 >/dev/null &

cat <<TEXT
The simulated board is $com ($path). Brisel keeps its demo settings in $settings.
Type on the screen: help, colors, binary 512, flood 100000. The board's controls, from
another shell:  echo unplug > $control   (then replug, reset)
The download script on the boot loader: ./run terminal script
TEXT

if [ "$mode" = script ]; then
  upload=$demo/firmware.bin
  head -c 40000 /dev/urandom >"$upload"
  script=$(dirname "$brisel")/boot-load.brisel_script
  cat <<TEXT

Download script: $script
Upload file:     $upload (40000 bytes)
In Brisel open the port first (Comm > Connect, or press a key on the screen): the script
command stays disabled until the port is open. Then choose Transfer > Script (Alt+S). When
"Please reset the target..." appears, press Enter here: that resets the board, which catches
the boot character, takes the file by ZMODEM ("OK 40000 <crc32>") and returns to its monitor.
TEXT
  # A background job of a script reads /dev/null unless told otherwise: the launching
  # terminal is read through a descriptor of its own.
  exec 5<&0
  ( while read -r _ <&5; do echo reset >&3; echo "(board reset)"; done ) &
  reset_pid=$!
  "$brisel" -C"$com" -B115200 -S"$script" "$upload" "$@" 5<&- || true
  exit 0
fi
"$brisel" -C"$com" -B115200 "$@" || true
