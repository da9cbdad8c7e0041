#!/usr/bin/env python3
"""Share of a pipeline scan point spent outside the integrator.

Runs the real executable on bench/pipeline45.sim (a random scan of 1000
points) under callgrind in a scratch folder and compares the inclusive
instruction counts of lsoda (the integrator with every right-hand side it
evaluates) and of runSimulation (whole scan points). Prints both counts, the
share outside the integrator and, as shares of runSimulation, the parts of a
scan point outside it. With --seed N the scan's points are drawn from seed N
(the same instructions in every run) instead of from the calendar time.
Usage: pipeline_profile.py BUILD_DIR [--seed N]   (a build with symbols)
"""

# Parts of a scan point outside the integrator: (title, functions whose
# inclusive counts add up to it).
PARTS = [
    ("writing the time-course file", ["writeDynLine", "writeDynTitles"]),
    ("Newton search", ["newton"]),
    ("concentration control coefficients", ["computeConcentrationControl"]),
    ("flux control coefficients", ["computeFluxControl"]),
    ("scaling of the coefficients", ["scaleControlAnalysis"]),
    ("elasticities and transition times", ["computeElasticities", "computeTransitionTimes"]),
    ("data line", ["dat_out"]),
]
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def inclusive_counts(annotated, names):
    """Inclusive Ir of the functions whose names start with one of names."""
    counts = {}
    for line in annotated.splitlines():
        m = re.match(r"\s*([\d,]+)\s+\([^)]*\)\s+\S*:(\S+?)\(", line) or \
            re.match(r"\s*([\d,]+)\s+\S*:(\S+?)\(", line)
        if not m:
            continue
        name = m.group(2)
        if name in names and name not in counts:
            counts[name] = int(m.group(1).replace(",", ""))
    return counts


def main():
    args = sys.argv[1:]
    seed = []
    if len(args) == 3 and args[1] == "--seed":
        seed = ["--seed", args[2]]
        args = args[:1]
    if len(args) != 1:
        sys.exit(__doc__)
    exe = os.path.join(os.path.abspath(args[0]), "enzolt")
    with tempfile.TemporaryDirectory(prefix="enzolt-profile-") as scratch:
        shutil.copy(os.path.join(HERE, "pipeline45.sim"), scratch)
        with open(os.path.join(scratch, "pipeline.lst"), "w") as f:
            f.write("pipeline45\n")
        out = os.path.join(scratch, "callgrind.out")
        subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out,
                        exe] + seed + ["pipeline.lst"], cwd=scratch, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        annotated = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--threshold=100", out],
                                   check=True, capture_output=True, text=True).stdout
    names = {"lsoda", "runSimulation"} | {f for _, funcs in PARTS for f in funcs}
    counts = inclusive_counts(annotated, names)
    if not {"lsoda", "runSimulation"} <= set(counts):
        sys.exit("profile lacks lsoda or runSimulation: %s" % counts)
    run, integ = counts["runSimulation"], counts["lsoda"]
    print("instructions in runSimulation: %d (%d per point of 1000)" % (run, run // 1000))
    print("instructions in lsoda:         %d" % integ)
    print("share outside the integrator:  %.1f %%" % (100.0 * (run - integ) / run))
    print("parts outside the integrator (share of runSimulation):")
    listed = 0
    for title, funcs in PARTS:
        n = sum(counts.get(f, 0) for f in funcs)
        listed += n
        print("  %-40s %5.1f %%" % (title, 100.0 * n / run))
    print("  %-40s %5.1f %%" % ("the rest (batch control, scan, fluxes)", 100.0 * (run - integ - listed) / run))


if __name__ == "__main__":
    main()
