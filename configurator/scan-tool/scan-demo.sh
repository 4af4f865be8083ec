#!/usr/bin/env bash
# Starts the bus simulator with a mixed bus and scans it with both bus libraries.
# usage: scan-demo.sh SERVO_SIM TARVIK_SCAN [--check]
set -euo pipefail
sim=$1 scan=$2 check=${3:-}

ports=$(mktemp -d)
export VIRELO_PORTS_DIR=$ports
out=$ports/sim.out
"$sim" --device AX-12:1:1:1000000 --device MX-28:1:3:1000000 --device AX-S1:1:100:57143 \
       --device XM430-W350:2:1:57600 --device XL-320:2:7:1000000 >"$out" &
sim_pid=$!
trap 'kill $sim_pid 2>/dev/null; wait $sim_pid 2>/dev/null; rm -rf "$ports"' EXIT

for _ in $(seq 600); do
  [ -s "$out" ] && break
  sleep 0.05
done
port=$(head -n1 "$out" | cut -d' ' -f1)
[ -n "$port" ] || { echo "scan-demo: the simulator did not start" >&2; exit 1; }
cat "$out"

# The check pings only the IDs around the devices, so it can afford a generous reply allowance
# on a loaded machine; the demo pings every ID.
if [ "$check" = --check ]; then ping=(--ids 0-9,100 --offset 100); else ping=(--offset 3); fi
# the quick scan goes over fifteen speeds: a smaller allowance keeps the check short
if [ "$check" = --check ]; then quick=(--ids 0-9,100 --offset 20); else quick=(--offset 3); fi

echo "== protocol 1.0, ID by ID"
p1=$("$scan" --port "$port" --protocol 1 --speeds 1000000,57143 "${ping[@]}")
echo "$p1"
echo "== protocol 2.0, broadcast ping"
p2=$("$scan" --port "$port" --protocol 2 --speeds 1000000,57600 --broadcast "${ping[@]}")
echo "$p2"
echo "== the quick scan, both protocols"
quick1=$("$scan" --port "$port" --protocol 1 --quick "${quick[@]}")
echo "$quick1"
quick2=$("$scan" --port "$port" --protocol 2 --quick "${quick[@]}")
echo "$quick2"
echo "== the XM430-W350's control table"
table=$("$scan" --port "$port" --protocol 2 --table 1@57600 --offset 100)
head -n 40 <<<"$table"

if [ "$check" = --check ]; then
  expect() { grep -qP "^$2\t$3\t$4\$" <<<"$1" || { echo "scan-demo: missing $2 $3 $4" >&2; exit 1; }; }
  expect "$p1" 1 AX-12 1000000
  expect "$p1" 3 MX-28 1000000
  expect "$p1" 100 AX-S1 57143
  expect "$p2" 1 XM430-W350 57600
  expect "$p2" 7 XL-320 1000000
  for dev in "1 AX-12 1000000" "3 MX-28 1000000" "100 AX-S1 57143"; do expect "$quick1" $dev; done
  for dev in "7 XL-320 1000000" "1 XM430-W350 57600"; do expect "$quick2" $dev; done
  [ "$(wc -l <<<"$quick1")" -eq 4 ] && [ "$(wc -l <<<"$quick2")" -eq 3 ] || { echo "scan-demo: unexpected devices in a quick scan" >&2; exit 1; }
  if "$scan" --port "$port" --quick --speeds 57600 2>/dev/null; then echo "scan-demo: --quick took --speeds" >&2; exit 1; fi
  grep -qP '^11\tOperating Mode\t1\t3\t3 \(Position\)$' <<<"$table" || { echo "scan-demo: table not decoded" >&2; exit 1; }
  [ "$(wc -l <<<"$p1")" -eq 4 ] && [ "$(wc -l <<<"$p2")" -eq 3 ] || { echo "scan-demo: unexpected devices" >&2; exit 1; }
fi
