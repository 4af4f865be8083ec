#!/usr/bin/env bash
# tarvik-scan --monitor on a simulated bus: every packet of a scan and of a table read, as
# text and as one JSON object a line, while the result on standard output stays as it was.
# usage: monitor-check.sh SERVO_SIM TARVIK_SCAN
set -euo pipefail
sim=$1 scan=$2

ports=$(mktemp -d)
export VIRELO_PORTS_DIR=$ports
out=$ports/sim.out
"$sim" --device AX-12:1:1:1000000 --device XM430-W350:2:1:1000000 >"$out" &
sim_pid=$!
trap 'kill $sim_pid 2>/dev/null; wait $sim_pid 2>/dev/null; rm -rf "$ports"' EXIT
for _ in $(seq 600); do
  [ -s "$out" ] && break
  sleep 0.05
done
port=$(head -n1 "$out" | cut -d' ' -f1)
[ -n "$port" ] || { echo "monitor-check: the simulator did not start" >&2; exit 1; }

fail() { echo "monitor-check: $*" >&2; exit 1; }
has() { grep -qF -- "$2" <<<"$1" || fail "no line with: $2"$'\n'"$1"; }

# IDs 0-2 at one speed: three pings (two of them silent), then the found device's first bytes.
found=$("$scan" --port "$port" --protocol 1 --speeds 1000000 --ids 0-2 --offset 100 --monitor --json 2>"$ports/log")
log=$(<"$ports/log")
has "$found" '{"id": 1, "name": "AX-12", "baudrate": 1000000, "row": '
[ "$(wc -l <<<"$log")" -eq 8 ] || fail "expected 8 packets:"$'\n'"$log"
[ "$(grep -c '^{"time_ms": [0-9.]*, "direction": "[TR]X", "protocol": 1, ' <<<"$log")" -eq 8 ] || fail "not one JSON object a line:"$'\n'"$log"
has "$log" '"direction": "RX", "protocol": 1, "id": 0, "instruction": "Ping", "error": "time-out"'
has "$log" '"direction": "RX", "protocol": 1, "id": 1, "instruction": "Ping", "error": "", "address": null, "length": null, "params": "", "checksum": "good", "reply_ms": '
has "$log" '"direction": "TX", "protocol": 1, "id": 1, "instruction": "Read", "error": "", "address": 0, "length": 9, "params": "00 09", "checksum": "good", "reply_ms": null}'

# A table read as text: a header, the first bytes, then the whole table in one packet.
"$scan" --port "$port" --protocol 2 --table 1@1000000 --offset 100 --monitor >/dev/null 2>"$ports/log"
log=$(<"$ports/log")
head -n1 <<<"$log" | grep -qP '^Time \(ms\)\tDir\tProtocol\tID\tInstruction\tError' || fail "no header:"$'\n'"$log"
grep -qP '^[0-9.]+\tTX\t2\.0\t1\tRead\t\t0\t9\t00 00 09 00\tgood\t$' <<<"$log" || fail "no header read:"$'\n'"$log"
grep -qP '^[0-9.]+\tRX\t2\.0\t1\tRead\t\t0\t[0-9]{3}\t(.. ){100,}.*\tgood\t[0-9.]+$' <<<"$log" || fail "no table answer:"$'\n'"$log"
echo "monitor-check: ok"
