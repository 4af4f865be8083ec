#!/usr/bin/env bash
# tidy.sh <top> <build> <jobs>: clang-tidy with the checks of <top>/.clang-tidy over our sources
# (not the build folders' generated files), through <build>/compile_commands.json, and a check
# for empty catch blocks, which this clang-tidy has no check for. Fails on any finding; the
# findings are in <build>/tidy.log.
set -euo pipefail
top=$1 build=$2 jobs=$3
log=$build/tidy.log
folders='common|configurator|servobus|simulators|terminal|bench'

# Our sources include the moc output of their own classes: make only that, nothing is compiled.
mapfile -t autogen < <(ninja -C "$build" -t targets all | sed -n 's/^\([^:]*_autogen\): .*/\1/p')
((${#autogen[@]} == 0)) || ninja -C "$build" "${autogen[@]}" >/dev/null

top_re=$(printf '%s' "$top" | sed 's/[][\.*^$+?(){}|]/\\&/g')
run-clang-tidy -p "$build" -j "$jobs" -quiet -header-filter "^$top_re/($folders)/" "^$top_re/($folders)/" >"$log" 2>&1 || true
findings=$(grep -E '(warning|error): ' "$log" | sed 's/\x1b\[[0-9;]*m//g' | sort -u || true)

# A catch block holding nothing but comments swallows the error it caught.
empty=$(cd "$top" && git ls-files -- '*.cpp' '*.h' | grep -E "^($folders)/" | xargs perl -0777 -ne '
  while (/catch\s*\([^)]*\)\s*\{((?:\s|\/\/[^\n]*\n|\/\*.*?\*\/)*)\}/sg) {
    my $line = 1 + (substr($_, 0, $-[0]) =~ tr/\n//);
    print "$ARGV:$line: warning: empty catch block swallows the error [empty-catch]\n";
  }' || true)

if [ -n "$findings$empty" ]; then
  printf '%s\n' "$findings" "$empty" | sed '/^$/d'
  echo "tidy: $(printf '%s\n' "$findings" "$empty" | sed '/^$/d' | wc -l) findings (the whole output: $log)" >&2
  exit 1
fi
echo "tidy: no findings"
