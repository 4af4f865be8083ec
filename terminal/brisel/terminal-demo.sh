#!/usr/bin/env bash
# The terminal's first run: a simulated board on a COM port of a private ports folder, and
# Brisel opened on it with its own settings folder (the user's BRISEL.INI is never touched).
# Usage: terminal-demo.sh <board-sim> <brisel>
set -euo pipefail
board_sim=$1
brisel=$2
shift 2

demo=$(mktemp -d "${TMPDIR:-/tmp}/brisel-demo.XXXXXX")
export VIRELO_PORTS_DIR=$demo/ports
export XDG_CONFIG_HOME=$demo/config
mkdir -p "$VIRELO_PORTS_DIR" "$XDG_CONFIG_HOME"
control=$demo/board-control
mkfifo "$control"
exec 3<>"$control"   # keeps the board's control input open

board_pid=
cleanup() {
  [ -n "$board_pid" ] && kill "$board_pid" 2>/dev/null && wait "$board_pid" 2>/dev/null || true
  rm -rf "$demo"
}
trap cleanup EXIT INT TERM

coproc BOARD { exec "$board_sim" <&3; }
board_pid=$BOARD_PID
exec 4<&"${BOARD[0]}"
read -r com path <&4
read -r ready <&4
[ "$ready" = ready ] || { echo "board-sim did not start" >&2; exit 1; }
# Drain the board's answers to controls so it never blocks on a full pipe.
cat <&4 >/dev/null &

cat <<TEXT
The simulated board is $com ($path). Brisel opens with its own settings in $demo.
Type on the screen: help, colors, binary 512, flood 100000. The board's controls, from
another shell:  echo unplug > $control   (then replug, reset)
TEXT

"$brisel" -C"$com" -B115200 "$@" || true
