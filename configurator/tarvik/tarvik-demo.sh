#!/usr/bin/env bash
# Opens Tarvik on a simulated mixed bus in a world of its own: a private ports folder, settings
# folder and runtime folder, so the user's TARVIK.INI and a Tarvik already running are never
# touched. Closing Tarvik stops the simulator, which removes its port entry.
# usage: tarvik-demo.sh SERVO_SIM TARVIK
set -euo pipefail
sim=$1 tarvik=$2

world=$(mktemp -d)
mkdir -p "$world/ports" "$world/config/Virelo/Tarvik" "$world/runtime"
chmod 700 "$world/runtime"
export VIRELO_PORTS_DIR=$world/ports
# The simulator's controls (unplug, replug, silence, ...) come through a fifo held open here.
control=$world/control
mkfifo "$control"
exec 3<>"$control"
"$sim" --device AX-12:1:1:1000000 --device MX-28:1:3:57143 --device AX-S1:1:100:57143 \
       --device XM430-W350:2:1:57600 --device XL-320:2:7:1000000 --device Morvane:2:200:57600 \
       <&3 >"$world/sim.out" &
sim_pid=$!
trap 'kill $sim_pid 2>/dev/null; wait $sim_pid 2>/dev/null; rm -rf "$world"' EXIT

for _ in $(seq 100); do
  [ -s "$world/sim.out" ] && break
  sleep 0.05
done
com=$(head -n1 "$world/sim.out" | cut -d' ' -f1)
[ -n "$com" ] || { echo "tarvik-demo: the simulator did not start" >&2; exit 1; }
cat "$world/sim.out"

# The port preselected, and a small reply allowance: silent IDs cost little scan time.
cat >"$world/config/Virelo/Tarvik/TARVIK.INI" <<INI
[SYS]
COM=${com#COM}
BAUD=57143
TIMEOUTOFFSET=3
PROTOCOL VERSION=1
INI
echo "Tarvik on $com: Port Open, then Scan Start (No scans from 57143 down, Yes from the top;"
echo "Scan Stop once the devices are listed). Pull the adapter: echo unplug > $control (then replug)."
XDG_CONFIG_HOME=$world/config XDG_RUNTIME_DIR=$world/runtime "$tarvik"
