#!/usr/bin/python3
"""The integrator against the compiled Fortran LSODA that SciPy wraps.

Runs the three problems of the integrator benchmark (the 45-equation
Michaelis-Menten chain, the stiff chain of 45 first-order steps, Robertson's
kinetics to 4e8; bench/integrator_problems.h) through

  - the reference: SciPy's compiled LSODA (scipy.integrate._lsoda), called
    with the right-hand sides and Jacobians of bench/reference_problems.c
    (compiled here with cc -O2 -ffp-contract=off into a shared library).
    Two routes to it, the same integrator both times:
      direct  the routine's own entry point (the f2py object's _cpointer
              capsule) called from C once per output time, so that nothing
              but the integrator and the right-hand side is timed;
      f2py    the f2py wrapper called from Python once per output time, its
              callbacks given as PyCapsules holding the C functions, which
              f2py then calls directly (the C functions count their calls:
              the count equals the integrator's nfe). This route adds the
              wrapper's cost per call, which is measured and printed.
  - ours: build/bench/integrator_timing, once with the AVX2 form and once
    with ENZOLT_VECTOR=baseline,

with the same initial state, tolerances (itol 1), options (jt 2, mxstep
1000, mxordn 12, mxords 5, h0 = hmax = hmin = 0, mxhnil 0) and sequence of
output times. Checks that the counts (nst, nfe, nje) and the final states
agree bit for bit, then times them in alternating rounds, every process on
one core (taskset / sched_setaffinity): per round the median of INTEGRATIONS
integrations each; at the end the medians over the rounds and the median of
the rounds' ratios ours / reference. Prints the load average before and
after.

Usage: /usr/bin/python3 bench/reference_integrator.py BUILD_DIR
           [--rounds R] [--runs N] [--core C]
  BUILD_DIR: a Release build with -DENZOLT_BENCHMARKS=ON
"""
import argparse
import ctypes
import json
import os
import statistics
import struct
import subprocess
import sys
import tempfile
import time

import numpy as np
from scipy.integrate import _lsoda

from pairs import load  # the load average, as the pairs script prints it

HERE = os.path.dirname(os.path.abspath(__file__))
PROBLEMS = [("mm", 0, 45), ("stiff", 1, 45), ("robertson", 2, 3)]

capsule_new = ctypes.pythonapi.PyCapsule_New
capsule_new.restype = ctypes.py_object
capsule_new.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_void_p]
capsule_pointer = ctypes.pythonapi.PyCapsule_GetPointer
capsule_pointer.restype = ctypes.c_void_p
capsule_pointer.argtypes = [ctypes.py_object, ctypes.c_char_p]


def build_library(scratch):
    src = os.path.join(HERE, "reference_problems.c")
    lib = os.path.join(scratch, "reference_problems.so")
    subprocess.run(["cc", "-O2", "-ffp-contract=off", "-shared", "-fPIC", "-o", lib, src], check=True)
    return ctypes.CDLL(lib)


def hexes(values):
    return [float(v).hex() for v in values]


def same_hex(a, b):
    """Bit-for-bit comparison of two lists of hexadecimal floats."""
    return [struct.pack("<d", float.fromhex(x)) for x in a] == [struct.pack("<d", float.fromhex(x)) for x in b]


class Reference:
    def __init__(self, lib):
        self.lib = lib
        self.entry = capsule_pointer(_lsoda.lsoda._cpointer, None)
        lib.time_integrations.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                          ctypes.POINTER(ctypes.c_double), ctypes.POINTER(ctypes.c_double),
                                          ctypes.POINTER(ctypes.c_int)]
        lib.rhs_call_count.restype = ctypes.c_long
        lib.jac_call_count.restype = ctypes.c_long

        def cap(name):
            return capsule_new(ctypes.cast(getattr(lib, name), ctypes.c_void_p).value, None, None)

        self.capsules = {p: (cap(p + "_rhs"), cap(p + "_jac"))
                         for p in ("mm", "stiff", "robertson")}

    def direct(self, index, neq, runs):
        """Times of runs integrations through the entry point, the last state and counts."""
        micros = (ctypes.c_double * runs)()
        y = (ctypes.c_double * neq)()
        counts = (ctypes.c_int * 4)()
        self.lib.reset_calls()
        self.lib.time_integrations(self.entry, index, runs, micros, y, counts)
        calls = self.lib.rhs_call_count() // runs, self.lib.jac_call_count() // runs
        return list(micros), {"nst": counts[0], "nfe": counts[1], "nje": counts[2], "istate": counts[3],
                              "y": hexes(y), "rhs_calls": calls[0], "jac_calls": calls[1]}

    def f2py(self, name, neq, runs):
        """The same through the f2py wrapper, one Python call per output time."""
        f, jac = self.capsules[name]
        rtol = np.array([1e-4 if name == "robertson" else 1e-6])
        atol = np.array([1e-6 if name == "robertson" else 1e-12])
        rwork = np.zeros(22 + neq * max(16, neq + 9))
        iwork = np.zeros(20 + neq, np.int32)
        touts = [k * 1.0 for k in range(101)]
        if name == "robertson":
            touts, tout = [], 0.4
            for _ in range(10):
                touts.append(tout)
                tout *= 10.0
        micros = []
        self.lib.reset_calls()
        for _ in range(runs):
            start = time.perf_counter_ns()
            rwork[:] = 0.0
            iwork[:] = 0
            iwork[5], iwork[7], iwork[8] = 1000, 12, 5
            y = np.array([1.0, 0.0, 0.0]) if name == "robertson" else np.zeros(neq)
            t, istate = 0.0, 1
            for tout in touts:
                y, t, istate = _lsoda.lsoda(f, y, t, tout, rtol, atol, 1, istate, rwork, iwork, jac, 2)
            micros.append((time.perf_counter_ns() - start) * 1e-3)
        calls = self.lib.rhs_call_count() // runs, self.lib.jac_call_count() // runs
        # the wrapper's own cost: calls that return at once (tout = t)
        start = time.perf_counter_ns()
        for _ in range(1000):
            y, t, istate = _lsoda.lsoda(f, y, t, t, rtol, atol, 1, istate, rwork, iwork, jac, 2)
        per_call = (time.perf_counter_ns() - start) * 1e-6
        return micros, {"nst": int(iwork[10]), "nfe": int(iwork[11]), "nje": int(iwork[12]), "istate": istate,
                        "y": hexes(y), "rhs_calls": calls[0], "jac_calls": calls[1],
                        "calls": len(touts), "per_call_us": per_call}


def ours(build, name, runs, core, path):
    env = dict(os.environ)
    env["ENZOLT_VECTOR"] = path
    out = subprocess.run(["taskset", "-c", str(core), os.path.join(build, "bench", "integrator_timing"), name,
                          str(runs), "20"], check=True, capture_output=True, text=True, env=env).stdout
    r = json.loads(out)
    if r["path"] != path:
        sys.exit("integrator_timing ran the %s form, not %s" % (r["path"], path))
    return r["micros"], r


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("build")
    ap.add_argument("--rounds", type=int, default=9)
    ap.add_argument("--runs", type=int, default=200, help="integrations per round and side")
    ap.add_argument("--core", type=int, default=2)
    a = ap.parse_args()
    os.sched_setaffinity(0, {a.core})
    with tempfile.TemporaryDirectory() as scratch:
        ref = Reference(build_library(scratch))
        print("load before: %s   core %d, %d rounds of %d integrations" % (load(), a.core, a.rounds, a.runs))
        print("cpu: %s" % next(l.split(":", 1)[1].strip() for l in open("/proc/cpuinfo") if l.startswith("model name")))
        sides = ["direct", "f2py", "avx2", "baseline"]
        for name, index, neq in PROBLEMS:
            results = {}
            results["direct"] = ref.direct(index, neq, 5)[1]
            results["f2py"] = ref.f2py(name, neq, 2)[1]
            results["avx2"] = ours(a.build, name, 3, a.core, "avx2")[1]
            results["baseline"] = ours(a.build, name, 3, a.core, "baseline")[1]
            base = results["direct"]
            agree = []
            for s in sides[1:]:
                r = results[s]
                same = (r["nst"], r["nfe"], r["nje"]) == (base["nst"], base["nfe"], base["nje"]) and \
                    same_hex(r["y"], base["y"])
                agree.append("%s %s" % (s, "identical" if same else "DIFFERENT"))
                if not same:
                    print("  %s: %s: nst %d nfe %d nje %d against %d %d %d; states differ in %d of %d" % (
                        name, s, r["nst"], r["nfe"], r["nje"], base["nst"], base["nfe"], base["nje"],
                        sum(x != y for x, y in zip(r["y"], base["y"])), neq))
            print("%-9s reference: nst %d nfe %d nje %d (istate %d; its right-hand side called %d times, its "
                  "Jacobian %d); %s" % (name, base["nst"], base["nfe"], base["nje"], base["istate"],
                                        base["rhs_calls"], base["jac_calls"], ", ".join(agree)))
            print("          f2py route: %d calls per integration, %.2f us per call of the wrapper alone" % (
                results["f2py"]["calls"], results["f2py"]["per_call_us"]))
        medians = {(name, s): [] for name, _, _ in PROBLEMS for s in sides}
        for rnd in range(a.rounds):
            for name, index, neq in PROBLEMS:
                order = sides if rnd % 2 == 0 else sides[::-1]
                for s in order:
                    if s == "direct":
                        m = ref.direct(index, neq, a.runs)[0]
                    elif s == "f2py":
                        m = ref.f2py(name, neq, max(1, a.runs // 4))[0]
                    else:
                        m = ours(a.build, name, a.runs, a.core, s)[0]
                    medians[(name, s)].append(statistics.median(m))
        print("load after: %s" % load())
        print()
        print("| problem | reference (direct) | reference (f2py route) | ours, AVX2 | ours, baseline |"
              " AVX2 / reference | baseline / reference |")
        print("|---|---|---|---|---|---|---|")
        for name, _, _ in PROBLEMS:
            med = {s: statistics.median(medians[(name, s)]) for s in sides}
            ratio = {s: statistics.median(o / r for o, r in zip(medians[(name, s)], medians[(name, "direct")]))
                     for s in ("avx2", "baseline")}
            print("| %s | %.1f us | %.1f us | %.1f us | %.1f us | %.3f | %.3f |" % (
                name, med["direct"], med["f2py"], med["avx2"], med["baseline"], ratio["avx2"], ratio["baseline"]))
        print()
        for name, _, _ in PROBLEMS:
            print("%-9s rounds' medians (us): %s" % (name, "; ".join(
                "%s %s" % (s, " ".join("%.1f" % v for v in medians[(name, s)])) for s in sides)))


if __name__ == "__main__":
    main()
