#!/usr/bin/env bash
# Builds the screen interpreter's libFuzzer target with clang and runs it.
#   terminal/screen/fuzz/run.sh [seconds] [extra libFuzzer options...]
# Not part of the normal build; needs clang++ (clang-14 on Debian 12).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=$here/..
out=${FUZZ_OUT:-/tmp/brisel-screen-fuzz}
secs=${1:-300}
shift || true
cxx=${CXX_FUZZ:-$(command -v clang++-14 || command -v clang++)}
mkdir -p "$out/corpus"
"$cxx" -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$src/.." "$here/ScreenFuzz.cpp" "$src/ScreenBuffer.cpp" "$src/Interpreter.cpp" -o "$out/screen_fuzz"
# Seeds: the kinds of sequences the interpreter knows.
printf '\x50\x18\x00\x07Hello\r\n\033[1;31mred\033[m\033[10;20H\033[K\033[2J' > "$out/corpus/seed1"
printf '\x50\x18\x01\x01\033[s\033[99999999999;99999999999H\033[u\033[?25l\033[>5h\t\t\t\x08\x0c' > "$out/corpus/seed2"
printf '\x10\x05\x02\x03\033[1;2;3;4;5;6;7;8;9;10;11;12;13m\033[A\033[B\033[C\033[D\xfe\xfd\xfc' > "$out/corpus/seed3"
cd "$out"
exec ./screen_fuzz -max_total_time="$secs" -max_len=4096 "$@" corpus
