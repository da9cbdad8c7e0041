#!/bin/sh
# The pipeline scan on every core: the 45 x 45 model of pipeline45.sim as a
# random scan of POINTS points (default 10000), run with -j 1 and each further
# worker count, the same seed each time. Prints per count the wall time, the
# speed-up over -j 1, the peak resident memory of the largest process (the
# parent or one worker), whether the data file equals the -j 1 one, the
# machine's core count and its load before and after.
#   bench/scan_jobs.sh BUILD [POINTS] [JOBS...]     e.g. bench/scan_jobs.sh build 10000 2 4 8 14
set -eu
build=$(cd "$1" && pwd)
points=${2:-10000}
shift
[ $# -gt 0 ] && shift
jobs=${*:-2 4 8 14}
src=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sed "s/^2 1000 0 2 0\$/2 $points 0 2 0/" "$src/pipeline45.sim" >"$work/pipeline45.sim"
cd "$work"
echo "cores (nproc): $(nproc)   load before: $(cut -d' ' -f1-3 /proc/loadavg)   points: $points"
printf '%-6s %10s %9s %14s %s\n' "-j" "wall s" "speed-up" "peak RSS MB" "data file"
base=""
for j in 1 $jobs; do
    rm -f pipeline45.dat pipeline45.dyn
    /usr/bin/time -f "%e %M" -o time.txt "$build/enzolt" --seed 4660 -j "$j" pipeline45.sim >/dev/null 2>&1
    wall=$(cut -d' ' -f1 time.txt)
    rss=$(cut -d' ' -f2 time.txt)
    if [ "$j" = 1 ]; then
        base=$wall
        cp pipeline45.dat whole.dat
        same="reference"
    else
        cmp -s pipeline45.dat whole.dat && same="identical" || same="DIFFERS"
    fi
    printf '%-6s %10s %9s %14s %s\n' "$j" "$wall" "$(echo "$base / $wall" | bc -l | cut -c1-5)" \
        "$(echo "$rss / 1024" | bc -l | cut -c1-6)" "$same"
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
