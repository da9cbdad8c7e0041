#!/usr/bin/env python3
"""Instructions per integration of the integrator benchmark's problems.

Runs build/bench/integrator_bench under callgrind once per problem, counting
only inside that problem's integration function (storage included), and
divides the instructions by the number of calls of that function. Prints
one line per problem. The path of the element-wise loops can be forced with
the environment (ENZOLT_VECTOR=baseline or avx2), which passes through.
Usage: integrator_profile.py BUILD_DIR   (a build with -DENZOLT_BENCHMARKS=ON)
"""
import os
import re
import subprocess
import sys
import tempfile

# (benchmark, function whose calls are one integration each)
PROBLEMS = [
    ("MmChain45Integration", "integrateChain"),
    ("StiffChain45Integration", "integrateStiffChain"),
    ("RobertsonIntegration", "integrateRobertson"),
]


def profile(exe, bench, func, scratch):
    out = os.path.join(scratch, "callgrind." + bench)
    subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out,
                    "--toggle-collect=*" + func + "*", exe, "--benchmark_filter=^" + bench + "$",
                    "--benchmark_min_time=0.5"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    annotated = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--tree=caller",
                                "--threshold=100", out],
                               check=True, capture_output=True, text=True).stdout
    total = None
    for line in annotated.splitlines():
        m = re.match(r"\s*([\d,]+)\s+(\([^)]*\)\s+)?PROGRAM TOTALS", line)
        if m:
            total = int(m.group(1).replace(",", ""))
            break
    # The callers' entries of the function: counted from the caller tree.
    calls = count_calls(annotated, func)
    if total is None or calls == 0:
        sys.exit("no profile of %s" % bench)
    return total, calls


def count_calls(annotated, func):
    """Sum of the (Kx) counts on the caller lines just above the entry of func."""
    lines = annotated.splitlines()
    for i, line in enumerate(lines):
        if re.match(r"\s*[\d,]+\s+(\([^)]*\)\s+)?\*\s+\S*:.*" + func + r"\b", line):
            calls = 0
            j = i - 1
            while j >= 0 and "<" in lines[j]:
                m = re.search(r"\((\d+)x\)", lines[j])
                if m:
                    calls += int(m.group(1))
                j -= 1
            return calls
    return 0


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    exe = os.path.join(os.path.abspath(sys.argv[1]), "bench", "integrator_bench")
    with tempfile.TemporaryDirectory(prefix="enzolt-integrator-") as scratch:
        for bench, func in PROBLEMS:
            total, calls = profile(exe, bench, func, scratch)
            print("%-26s %12d instructions per integration (%d integrations)" % (bench, total // calls, calls))


if __name__ == "__main__":
    main()
