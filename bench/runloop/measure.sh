#!/bin/sh
# The run loop's cost on the countdown program (countdown.asm), two ways:
# - instructions per executed line, counted by callgrind (deterministic): the whole run less a
#   run of a single HLT, divided by the lines executed;
# - the speed of tarvel-run against the same program written in C (countdown_native.c), both
#   pinned to CPU 0 and taken as the best of ROUNDS alternating runs.
# Usage: bench/runloop/measure.sh [BUILD_DIR] [ROUNDS]   (defaults: build, 7)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
rounds=${2:-7}
run="$build/app/tarvel-run"
[ -x "$run" ] || { echo "no $run: build the target tarvel-run first" >&2; exit 2; }
command -v valgrind >/dev/null || { echo "valgrind is needed" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/data/tarvel.ini" "$root/data/8X8WIN1251.FNT" "$root/data/words.dat" "$here/countdown.asm" "$work/"
printf 'HLT\n' > "$work/hlt.asm"
cc -O2 -o "$work/native" "$here/countdown_native.c"
cd "$work"

json=$("$run" --ini tarvel.ini --json countdown.asm)
lines=$(printf '%s' "$json" | sed -n 's/.*"lines_executed":\([0-9]*\).*/\1/p')

total() {
  valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" "$run" --ini tarvel.ini "$1" \
    >/dev/null 2>&1 || true
  sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$work/cg.out"
}
full=$(total countdown.asm)
base=$(total hlt.asm)
echo "lines executed: $lines"
echo "instructions: $full (a HLT-only run: $base)"
awk -v f="$full" -v b="$base" -v n="$lines" \
  'BEGIN { printf "instructions per line: %.1f\n", (f - b) / n }'

best_run=""; best_native=""
i=0
while [ "$i" -lt "$rounds" ]; do
  t=$(taskset -c 0 "$run" --ini tarvel.ini --json countdown.asm |
      sed -n 's/.*"seconds":\([0-9.]*\).*/\1/p')
  n=$(taskset -c 0 ./native | cut -d' ' -f2)
  best_run=$(awk -v a="$t" -v b="$best_run" 'BEGIN { print (b == "" || a < b) ? a : b }')
  best_native=$(awk -v a="$n" -v b="$best_native" 'BEGIN { print (b == "" || a < b) ? a : b }')
  i=$((i + 1))
done
echo "tarvel-run: $best_run s, native C: $best_native s (best of $rounds, CPU 0)"
awk -v r="$best_run" -v n="$best_native" \
  'BEGIN { printf "tarvel-run speed / native C speed: %.2f\n", n / r }'
