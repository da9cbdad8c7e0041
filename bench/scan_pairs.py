#!/usr/bin/env python3
"""The -j speed-ups of the pipeline scan, timed in alternating pairs.

The scan is bench/pipeline45.sim with POINTS random samples (default 10,000),
run with --seed 4660 in a fresh folder each time. Per round, per program (an
enzolt executable; give two, an earlier and a later build, to compare them
under the same conditions: they run in turn) and per worker count N: a run
with -j 1, then one with -j N; the pair's ratio is the speed-up. Then, per
round and program, a run with -j 1 and COPIES copies of it side by side, each
in its own folder: COPIES * t(-j 1) / wall is what that many independent
one-core runs achieve at the moment. The data and time-course files of every
-j N run are compared byte for byte with those of the -j 1 run before it.
Prints every pair with the load average, then per program the medians.
Usage: scan_pairs.py [--rounds R] [--points P] [--copies C] [--jobs '2 4 8 14'] ENZOLT [ENZOLT...]
  e.g. bench/scan_pairs.py --rounds 5 build-old/enzolt build-rel/enzolt
"""
import argparse
import filecmp
import os
import shutil
import statistics
import subprocess
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def scan_file(folder, points):
    with open(os.path.join(HERE, "pipeline45.sim")) as f:
        text = f.read()
    text = text.replace("\n2 1000 0 2 0\n", "\n2 %d 0 2 0\n" % points)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "pipeline45.sim"), "w") as f:
        f.write(text)


def start(exe, folder, jobs):
    for name in ("pipeline45.dat", "pipeline45.dyn"):
        path = os.path.join(folder, name)
        if os.path.exists(path):
            os.remove(path)
    return subprocess.Popen([exe, "--seed", "4660", "-j", str(jobs), "pipeline45.sim"], cwd=folder,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def timed(exe, folders, jobs):
    """Wall time of one run in each folder, all started together."""
    t0 = time.perf_counter()
    runs = [start(exe, f, jobs) for f in folders]
    for r in runs:
        if r.wait() != 0:
            raise SystemExit("%s -j %d failed" % (exe, jobs))
    return time.perf_counter() - t0


def same(a, b):
    return all(filecmp.cmp(os.path.join(a, n), os.path.join(b, n), shallow=False)
               for n in ("pipeline45.dat", "pipeline45.dyn"))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--points", type=int, default=10000)
    ap.add_argument("--copies", type=int, default=8)
    ap.add_argument("--jobs", default="2 4 8 14")
    ap.add_argument("programs", nargs="+")
    args = ap.parse_args()
    jobs = [int(j) for j in args.jobs.split()]
    work = tempfile.mkdtemp()
    try:
        one, many = os.path.join(work, "one"), os.path.join(work, "many")
        copies = [os.path.join(work, "copy%d" % c) for c in range(args.copies)]
        for f in [one, many] + copies:
            scan_file(f, args.points)
        ratios = {(p, j): [] for p in args.programs for j in jobs + ["copies"]}
        print("cores (nproc): %d   points: %d   load before: %s" % (os.cpu_count(), args.points, load()))
        print("%-5s %-28s %-7s %9s %9s %8s  %-9s %s" % ("round", "program", "-j", "t(-j 1)", "t", "ratio",
                                                      "files", "load"))
        for r in range(args.rounds):
            for p in args.programs:
                exe = os.path.abspath(p)
                for j in jobs + ["copies"]:
                    t1 = timed(exe, [one], 1)
                    if j == "copies":
                        tn = timed(exe, copies, 1)
                        ratio, files = args.copies * t1 / tn, "-"
                    else:
                        tn = timed(exe, [many], j)
                        ratio = t1 / tn
                        files = "identical" if same(one, many) else "DIFFER"
                    ratios[(p, j)].append(ratio)
                    label = "%d copies" % args.copies if j == "copies" else str(j)
                    print("%-5d %-28s %-7s %9.3f %9.3f %8.3f  %-9s %s" % (r + 1, p[-28:], label, t1, tn, ratio,
                                                                      files, load()), flush=True)
        print("\nmedians of the pair ratios (speed-up against -j 1; for copies: copies * t1 / wall)")
        for p in args.programs:
            row = ["%s: %.2f" % ("%d copies" % args.copies if j == "copies" else "-j %d" % j,
                                 statistics.median(ratios[(p, j)])) for j in jobs + ["copies"]]
            print("%-28s %s" % (p[-28:], "   ".join(row)))
        print("load after: %s" % load())
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
