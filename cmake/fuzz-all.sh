#!/usr/bin/env bash
# fuzz-all.sh <build-fuzz folder> <seconds>: runs every fuzz target of that build in turn, each
# on its own growing corpus (kept between runs) plus its seeds. An input that makes a target
# fail is kept in <build>/findings/<target>/; copy it into that target's seeds folder with a
# name that says what it found, and it is replayed by every test build from then on.
set -uo pipefail
build=$1
seconds=$2
export QT_QPA_PLATFORM=offscreen
failed=()
for description in "$build"/fuzz-targets/*; do
  name=$(basename "$description")
  mapfile -t lines < "$description"
  executable=${lines[0]}
  seeds=()
  for s in "${lines[@]:1}"; do [ -n "$s" ] && seeds+=("$s"); done
  corpus=$build/corpus/$name
  findings=$build/findings/$name
  mkdir -p "$corpus" "$findings"
  echo "== $name: $seconds s"
  if ! "$executable" -max_total_time="$seconds" -max_len=8192 -timeout=30 -print_final_stats=1 \
      -artifact_prefix="$findings/" "$corpus" "${seeds[@]}" > "$build/$name.log" 2>&1; then
    failed+=("$name")
    tail -n 40 "$build/$name.log"
  fi
  grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb" "$build/$name.log" | tr '\n' ' '
  echo
done
if ((${#failed[@]})); then
  echo "Failed: ${failed[*]} (inputs in $build/findings/)" >&2
  exit 1
fi
echo "No target failed."
