#!/bin/sh
# The run loop's cost, two ways:
# - instructions per executed line, counted by callgrind (deterministic): the whole run less a
#   run of a single HLT, divided by the lines executed, for each program given (by default the
#   countdown, the count-up and the stack loop of this folder);
# - the speed of tarvel-run on the countdown (countdown.asm) against the same program written
#   in C (countdown_native.c), both pinned to CPU 0 and taken as the best of ROUNDS alternating
#   runs.
# The runner is copied into a scratch folder and run from there, so its logs stay there.
# Usage: bench/runloop/measure.sh [BUILD_DIR] [ROUNDS] [PROGRAM.asm...]   (defaults: build, 7)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
rounds=${2:-7}
[ $# -gt 2 ] && shift 2 || set --
[ -x "$build/app/tarvel-run" ] || { echo "no $build/app/tarvel-run: build the target tarvel-run first" >&2; exit 2; }
command -v valgrind >/dev/null || { echo "valgrind is needed" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build/app/tarvel-run" "$build/app/tarvel.ini" "$root/data/8X8WIN1251.FNT" "$root/data/words.dat" \
  "$here"/*.asm "$work/"
for p in "$@"; do cp "$p" "$work/"; done
[ $# -gt 0 ] || set -- countdown.asm countup.asm stack.asm
printf 'HLT\n' > "$work/hlt.asm"
cc -O2 -o "$work/native" "$here/countdown_native.c"
cd "$work"
run=./tarvel-run

total() {
  valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" "$run" --ini tarvel.ini "$1" \
    >/dev/null 2>&1 || true
  sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$work/cg.out"
}
base=$(total hlt.asm)
for p in "$@"; do
  p=$(basename "$p")
  lines=$("$run" --ini tarvel.ini --json "$p" | sed -n 's/.*"lines_executed":\([0-9]*\).*/\1/p')
  full=$(total "$p")
  awk -v f="$full" -v b="$base" -v n="$lines" -v p="$p" \
    'BEGIN { printf "%s: %d lines, %.1f instructions per line\n", p, n, (f - b) / n }'
done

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
echo "countdown: tarvel-run $best_run s, native C $best_native s (best of $rounds, CPU 0)"
awk -v r="$best_run" -v n="$best_native" \
  'BEGIN { printf "tarvel-run speed / native C speed: %.2f\n", n / r }'
