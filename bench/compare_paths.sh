#!/bin/sh
# The pipeline scan with each form of the integrator's element-wise loops:
# the 45 x 45 model of pipeline45.sim as a random scan of POINTS points
# (default 10000), run with ENZOLT_VECTOR=baseline and ENZOLT_VECTOR=avx2,
# the same seed each time. Prints each run's wall time and whether the data
# file, the time-course file and the console output are byte for byte the
# same; exits 1 when any differs.
#   bench/compare_paths.sh BUILD [POINTS]
set -eu
build=$(cd "$1" && pwd)
points=${2:-10000}
src=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for path in baseline avx2; do
    mkdir "$work/$path"
    sed "s/^2 1000 0 2 0\$/2 $points 0 2 0/" "$src/pipeline45.sim" >"$work/$path/pipeline45.sim"
    (cd "$work/$path" && /usr/bin/time -f "%e" -o time.txt env ENZOLT_VECTOR=$path "$build/enzolt" --seed 4660 \
        pipeline45.sim >console.txt 2>&1)
    echo "$path: $(cat "$work/$path/time.txt") s wall, time-course file $(wc -c <"$work/$path/pipeline45.dyn") bytes"
done
status=0
for f in pipeline45.dat pipeline45.dyn console.txt; do
    if cmp -s "$work/baseline/$f" "$work/avx2/$f"; then echo "$f: identical"; else echo "$f: DIFFERS"; status=1; fi
done
exit $status
