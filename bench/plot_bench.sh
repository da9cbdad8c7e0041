#!/bin/sh
# Time and peak memory of enzolt-plot on scan time courses of 10^3, 10^4 and
# 10^5 blocks (each block: the title line, 21 output times of time, one
# concentration and one rate, an empty line: 23 lines, about 0.9 kB), and on
# one block of 10^6 output times. Each size is drawn REPEAT times; the table
# gives the file size, the median wall time and the median peak resident
# memory (from /usr/bin/time -v), and both per block.
#
# Usage: bench/plot_bench.sh [ENZOLT-PLOT] [REPEAT] [SIZES]
# ENZOLT-PLOT: default build/tools/plot/enzolt-plot of this tree; REPEAT:
# default 5; SIZES: block counts, default "1000 10000 100000".
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
plot=${1:-$here/build/tools/plot/enzolt-plot}
repeat=${2:-5}
sizes=${3:-1000 10000 100000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A scan time course of $1 blocks of $2 output times, in the program's
# layout (width 12, blanks, titles first), into $3.
generate() {
    awk -v blocks="$1" -v times="$2" 'BEGIN {
        for (b = 0; b < blocks; ++b) {
            printf "time         [A]          J(supply)   \n"
            k = 0.5 + b / blocks
            for (i = 0; i < times; ++i) {
                t = i * 0.5
                a = (1 - exp(-k * t)) / k
                printf "% .5e % .5e % .5e\n", t, a, 1 - k * a
            }
            if (blocks > 1) printf "\n"
        }
    }' > "$3"
}

# Median of the numbers on standard input.
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Draws $1 $repeat times; prints "seconds kilobytes" medians.
measure() {
    : > "$work/runs"
    i=0
    while [ "$i" -lt "$repeat" ]; do
        /usr/bin/time -v "$plot" -o "$work/out.svg" "$1" 2> "$work/time" > /dev/null || {
            cat "$work/time" >&2
            exit 1
        }
        wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time" |
            awk -F: '{ s = 0; for (k = 1; k <= NF; ++k) s = s * 60 + $k; print s }')
        rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time")
        echo "$wall $rss" >> "$work/runs"
        i=$((i + 1))
    done
    echo "$(cut -d' ' -f1 "$work/runs" | median) $(cut -d' ' -f2 "$work/runs" | median)"
}

printf '%-22s %10s %10s %10s %12s %12s\n' "file" "MB" "seconds" "peak MB" "us/block" "kB/block"
for n in $sizes; do
    generate "$n" 21 "$work/scan.dyn"
    bytes=$(wc -c < "$work/scan.dyn")
    set -- $(measure "$work/scan.dyn")
    awk -v n="$n" -v b="$bytes" -v s="$1" -v k="$2" 'BEGIN {
        printf "%-22s %10.1f %10.3f %10.1f %12.2f %12.2f\n", n " blocks x 21 times", b / 1e6, s, k / 1024, s / n * 1e6, k / n
    }'
done
generate 1 1000000 "$work/long.dyn"
bytes=$(wc -c < "$work/long.dyn")
set -- $(measure "$work/long.dyn")
awk -v b="$bytes" -v s="$1" -v k="$2" 'BEGIN {
    printf "%-22s %10.1f %10.3f %10.1f\n", "1 block x 10^6 times", b / 1e6, s, k / 1024
}'
