#!/bin/sh
# Draws every time-course file (*.dyn) of a folder as an SVG chart beside it
# (name.dyn -> name.svg), with enzolt-plot's defaults: every concentration
# against time, one panel per block.
#
# Usage: plot-examples.sh FOLDER [ENZOLT-PLOT]
# ENZOLT-PLOT: the enzolt-plot executable; default: $ENZOLT_PLOT, else
# enzolt-plot on the PATH, else build/tools/plot/enzolt-plot of this tree.
set -eu

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "usage: plot-examples.sh FOLDER [ENZOLT-PLOT]" >&2
    exit 2
fi
folder=$1
plot=${2:-${ENZOLT_PLOT:-}}
if [ -z "$plot" ]; then
    if command -v enzolt-plot >/dev/null 2>&1; then
        plot=enzolt-plot
    else
        plot="$(cd "$(dirname "$0")/../.." && pwd)/build/tools/plot/enzolt-plot"
    fi
fi

status=0
found=0
for dyn in "$folder"/*.dyn; do
    [ -e "$dyn" ] || continue
    found=1
    svg="${dyn%.dyn}.svg"
    if "$plot" -o "$svg" "$dyn"; then
        echo "$svg"
    else
        status=1
    fi
done
if [ "$found" -eq 0 ]; then
    echo "plot-examples.sh: no .dyn files in $folder" >&2
    exit 1
fi
exit $status
