#!/usr/bin/env python3
"""Two benchmark commands timed in alternating pairs.

Runs command A, then B, then A again and so on, PAIRS times each (default 5);
both are benchmark executables of this folder (with any arguments, and
environment settings written as `env NAME=VALUE exe ...`). For every benchmark
the two report, prints the median time of A and of B over the runs and the
median of the per-pair ratios A/B, pairing keeping that ratio meaningful when
the machine's speed drifts. The time is a benchmark's `median_ms` counter
where it has one (the pipeline's median per scan point), its real time per
iteration otherwise. The load average is printed before and after.
Usage: pairs.py [--pairs N] 'COMMAND A' 'COMMAND B'
  e.g. bench/pairs.py 'build-old/bench/pipeline_bench' 'build/bench/pipeline_bench'
"""
import json
import shlex
import statistics
import subprocess
import sys


def run(cmd):
    """{benchmark name: time in microseconds} of one run of cmd."""
    out = subprocess.run(shlex.split(cmd) + ["--benchmark_format=json"], check=True,
                         capture_output=True, text=True).stdout
    times = {}
    for b in json.loads(out)["benchmarks"]:
        if "median_ms" in b:
            times[b["name"]] = 1e3 * b["median_ms"]
        else:
            scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[b["time_unit"]]
            times[b["name"]] = b["real_time"] * scale
    return times


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def main():
    args = sys.argv[1:]
    pairs = 5
    if len(args) >= 2 and args[0] == "--pairs":
        pairs = int(args[1])
        args = args[2:]
    if len(args) != 2:
        sys.exit(__doc__)
    print("load before: %s   pairs: %d" % (load(), pairs))
    a_runs, b_runs = [], []
    for _ in range(pairs):
        a_runs.append(run(args[0]))
        b_runs.append(run(args[1]))
    print("load after: %s" % load())
    print("%-44s %12s %12s %10s   (microseconds)" % ("benchmark", "A median", "B median", "A/B"))
    for name in a_runs[0]:
        if not all(name in r for r in b_runs):
            continue
        a = [r[name] for r in a_runs]
        b = [r[name] for r in b_runs]
        ratio = statistics.median(x / y for x, y in zip(a, b))
        print("%-44s %12.2f %12.2f %10.3f" % (name, statistics.median(a), statistics.median(b), ratio))


if __name__ == "__main__":
    main()
