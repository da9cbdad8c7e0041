#!/usr/bin/python3
"""The pipeline scan written with SciPy and numpy, against ENZOLT per point.

The peer does per scan point of bench/pipeline45.sim what a run does: the
time course from the initial concentrations over the same output times
(0, 0.5, ..., 10.5: the end time and one interval past it) with the same
tolerances and order limits (odeint, a numpy-vectorised right-hand side and
its analytic Jacobian), the steady state from the time course's last state
(scipy.optimize.root, method hybr, with the analytic Jacobian, accepted as
the run accepts a steady state: the rates of change below ssres), then with
numpy the elasticities, the fluxes, the concentration and flux control
coefficients (the stoichiometry reduced by its conservation relationships
when there are any: the link matrix from the independent rows) and their
scaling; it writes a time-course block (time, internal concentrations, step
rates) and a data line with the file's columns, as the run does.

The points are those of an ENZOLT run with --seed 1: a copy of the model
whose data file holds, at 30 characters a cell, the two scanned constants,
every internal steady-state concentration, every flux, the elasticities of
two steps and the concentration and flux control coefficients of two rows
each. Step 1 checks the peer's results against that file, cell by cell, to a
relative tolerance (default 1e-6, plus an absolute 1e-9 for the entries that
are zero or nearly so), so that the peer does the same work. Step 2 times, in
alternating rounds (the order reversed every other round), each process
pinned to one core:
  - enzolt: the whole 1000-point run of bench/pipeline45.sim through the
    program (--seed 1, wall time from start to exit), divided by the points;
  - pipeline_bench: its median per point in-process;
  - the peer: its median per point in-process, over the same 1000 points.
It prints the medians over the rounds, the median of the rounds' ratios
peer / ENZOLT, and the load average before and after.

Usage: /usr/bin/python3 bench/scipy_peer.py BUILD_DIR [--rounds R] [--core C]
           [--rtol 1e-6] [--no-write]
  BUILD_DIR: a Release build with -DENZOLT_BENCHMARKS=ON
"""
import argparse
import io
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np
from scipy.integrate import odeint
from scipy.optimize import root

from pairs import load  # the load average, as the pairs script prints it

HERE = os.path.dirname(os.path.abspath(__file__))
MODEL = os.path.join(HERE, "pipeline45.sim")


class Model:
    """The parts of a simulation file this model uses: Michaelis-Menten
    steps (types 21 and 22), internal and external metabolites, the task
    options, the data columns and the random scan."""

    def __init__(self, path):
        lines = [l.rstrip("\n") for l in open(path)]
        at = 2 if lines[0].startswith("version") else 1
        nstep, nmet = (int(v) for v in lines[at].split())
        at += 1
        self.lines = lines
        self.nstep, self.nmet = nstep, nmet
        self.stoich = np.array([[int(v) for v in lines[at + m].split()] for m in range(nmet)], float)
        at += nmet
        self.types = [int(lines[at + j].split()[0]) for j in range(nstep)]
        if any(t not in (21, 22) for t in self.types):
            sys.exit("the peer knows the kinetic types 21 and 22 only")
        at += nstep
        self.sub, self.prod = [], []
        for j in range(nstep):
            slots = [int(v) for v in lines[at + j].split()]
            self.sub.append(next(-s - 1 for s in slots if s < 0))
            self.prod.append(next(s - 1 for s in slots if s > 0))
        at += nstep + nstep  # the slots, then the modifier table
        self.internal = np.array([int(lines[at + m].split()[0]) == 1 for m in range(nmet)])
        self.names = [lines[at + m].split(None, 1)[1] for m in range(nmet)]
        at += nmet
        self.nint = int(self.internal.sum())
        if not self.internal[:self.nint].all():
            sys.exit("the peer expects the internal metabolites first")
        self.constants = []
        for j in range(nstep):
            self.constants.append([float(v) for v in lines[at + j].split()[1:]])
        at += nstep
        self.x0 = np.array([float(lines[at + m]) for m in range(nmet)])
        at += nmet + 1  # concentrations, units
        a = lines[at].split()
        self.npoints, self.endtime = int(a[2]), float(a[3])
        self.rtol, self.atol, self.ssres = float(a[4]), float(a[5]), float(a[6])
        self.mxordn, self.mxords = int(a[7]), int(a[8])
        c = lines[at + 2].split()
        self.colwidth, self.ndatcol = int(c[2]), int(c[6])
        self.options_line = at + 2
        at += 3
        self.datname = lines[at]
        at += 1
        self.columns = [int(lines[at + k].split()[0]) for k in range(self.ndatcol)]
        at += self.ndatcol
        self.scan_line = at
        mode, samples, _, nscan, _ = (int(v) for v in lines[at].split())
        self.samples = samples
        self.scans = [lines[at + 1 + k].split() for k in range(nscan)]
        self.ncon = sum(len(c) for c in self.constants)
        self._vectorise()

    def _vectorise(self):
        n, ni = self.nstep, self.nint
        t22 = np.array([t == 22 for t in self.types])
        self.i22, self.i21 = np.flatnonzero(t22), np.flatnonzero(~t22)
        self.sub = np.array(self.sub)
        self.prod = np.array(self.prod)
        self.N = self.stoich[:ni]                       # internal rows
        # independent rows and the link matrix L (N = L N_R)
        q, r, piv = _qr_pivoted(self.N.T)
        rank = int(np.sum(np.abs(np.diag(r)) > 1e-9 * max(1.0, abs(r[0, 0]))))
        self.indep = np.sort(piv[:rank])
        self.NR = self.N[self.indep]
        self.L = np.linalg.lstsq(self.NR.T, self.N.T, rcond=None)[0].T
        self.reduced = rank < ni
        # first-order index of every constant: quantity number 2M+S+k
        self.conpos = []
        for j, c in enumerate(self.constants):
            self.conpos += [(j, k) for k in range(len(c))]

    def set_constant(self, k, value):
        j, i = self.conpos[k]
        self.constants[j][i] = value

    def arrays(self):
        """The constants as arrays of the two laws (read once per point)."""
        c22 = np.array([self.constants[j] for j in self.i22])
        c21 = np.array([self.constants[j] for j in self.i21])
        return (c22[:, 0], c22[:, 1], c22[:, 2], c22[:, 3]), (c21[:, 0], c21[:, 1])


def _qr_pivoted(a):
    from scipy.linalg import qr
    return qr(a, pivoting=True)


class Point:
    """The computations of one scan point, vectorised over the steps. Both
    laws are written as one: v = (a S - b P)/(1 + c S + d P), with a = Vf/Kms,
    b = Vr/Kmp, c = 1/Kms, d = 1/Kmp for type 22 and a = V/Km, c = 1/Km,
    b = d = 0 for type 21, so that every step is one element of the same
    array operations; then dv/dS = (a - c v)/den and dv/dP = -(b + d v)/den."""

    def __init__(self, model):
        m = self.m = model
        (kms, kmp, vf, vr), (km, v) = model.arrays()
        n = m.nstep
        self.a, self.b, self.c, self.d = np.empty(n), np.zeros(n), np.empty(n), np.zeros(n)
        self.a[m.i22], self.b[m.i22], self.c[m.i22], self.d[m.i22] = vf / kms, vr / kmp, 1.0 / kms, 1.0 / kmp
        self.a[m.i21], self.c[m.i21] = v / km, 1.0 / km
        self.x = m.x0.copy()
        self.steps = np.arange(n)
        self.E = np.zeros((n, m.nmet))

    def full(self, y):
        self.x[:self.m.nint] = y
        return self.x

    def v_of(self, x):
        s, p = x[self.m.sub], x[self.m.prod]
        return (self.a * s - self.b * p) / (1.0 + self.c * s + self.d * p)

    def rhs(self, y, t=0.0):
        return self.m.N @ self.v_of(self.full(y))

    def elasticities(self, x):
        """Unscaled elasticities dv/dx (steps by metabolites)."""
        s, p = x[self.m.sub], x[self.m.prod]
        den = 1.0 + self.c * s + self.d * p
        v = (self.a * s - self.b * p) / den
        E = self.E
        E[self.steps, self.m.sub] = (self.a - self.c * v) / den
        E[self.steps, self.m.prod] = -(self.b + self.d * v) / den
        return E

    def jac(self, y, t=0.0):
        return self.m.N @ self.elasticities(self.full(y))[:, :self.m.nint]

    def time_course(self, touts):
        m = self.m
        y = odeint(self.rhs, m.x0[:m.nint], touts, Dfun=self.jac, rtol=m.rtol, atol=m.atol,
                   mxordn=m.mxordn, mxords=m.mxords)
        return y

    def steady_state(self, y0):
        m = self.m
        if m.reduced:   # the independent ones, the dependent from the conserved totals
            total = y0 - m.L @ y0[m.indep]

            def g(yi):
                y = m.L @ yi + total
                return m.NR @ self.v_of(self.full(y))

            def dg(yi):
                y = m.L @ yi + total
                return m.NR @ self.elasticities(self.full(y))[:, :m.nint] @ m.L

            sol = root(g, y0[m.indep], jac=dg, method="hybr")
            return sol, m.L @ sol.x + total
        sol = root(self.rhs, y0, jac=self.jac, method="hybr")
        return sol, sol.x

    def control(self, y):
        """Fluxes, scaled elasticities and scaled concentration and flux
        control coefficients at the steady state y."""
        m = self.m
        x = self.full(y).copy()
        J = self.v_of(x)
        E = self.elasticities(x).copy()
        Ei = E[:, :m.nint]
        jac = m.NR @ Ei @ m.L
        CS = -m.L @ np.linalg.solve(jac, m.NR)          # internal metabolites by steps
        CJ = np.eye(m.nstep) + Ei @ CS
        with np.errstate(divide="ignore", invalid="ignore"):
            Es = E * x[None, :] / J[:, None]
            CSs = CS * J[None, :] / y[:, None]
            CJs = CJ * J[None, :] / J[:, None]
        Es[:, m.nint:] = 0.0   # towards external metabolites the data file holds 0
        return x, J, Es, CSs, CJs


def quantities(model, x0, x, J, Es, CSs, CJs):
    """Every quantity by its data-column number (a function of the number)."""
    M, S, NC = model.nmet, model.nstep, model.ncon
    consts = [c for cs in model.constants for c in cs]
    ccc = np.zeros((M, S))
    ccc[:model.nint] = CSs

    def q(n):
        if n < M:
            return x0[n]
        if n < 2 * M:
            return x[n - M]
        n -= 2 * M
        if n < S:
            return J[n]
        n -= S
        if n < NC:
            return consts[n]
        n -= NC
        if n < S * M:
            return Es[n // M, n % M]
        n -= S * M
        if n < M * S:
            return ccc[n // S, n % S]
        n -= M * S
        return CJs[n // S, n % S]
    return q


def run_point(model, point, touts, out_dyn, out_dat, write):
    p = Point(model)
    y = p.time_course(touts)
    sol, yss = p.steady_state(y[-1])
    # hybr can stop with "not making good progress" at the rounding level,
    # its step test unmet: the run's own test (the rates of change below
    # ssres) decides
    if not sol.success and np.linalg.norm(sol.fun) >= model.ssres:
        raise RuntimeError("no steady state: " + sol.message)
    x, J, Es, CSs, CJs = p.control(yss)
    if write:
        xs = np.empty((len(touts), model.nmet))
        xs[:, :model.nint] = y
        xs[:, model.nint:] = model.x0[model.nint:]
        rates = (p.a * xs[:, model.sub] - p.b * xs[:, model.prod]) / (
            1.0 + p.c * xs[:, model.sub] + p.d * xs[:, model.prod])
        w = model.colwidth
        fmt = "%% -%d.%de" % (w, w - 8)
        np.savetxt(out_dyn, np.column_stack([touts, y, rates]), fmt=fmt, delimiter="")
        out_dyn.write("\n")
        q = quantities(model, model.x0, x, J, Es, CSs, CJs)
        np.savetxt(out_dat, np.array([[q(n) for n in model.columns]]), fmt=fmt, delimiter="")
    return x, J, Es, CSs, CJs


def output_times(model):
    step = model.endtime / model.npoints
    touts, t = [0.0], 0.0
    while t <= model.endtime:   # one interval past the end time, as the run does
        t = t + step
        touts.append(t)
    return np.array(touts)


def check_file(scratch):
    """A copy of the model whose data file holds, 30 characters a cell, what
    the check compares; returns its path and its columns."""
    model = Model(MODEL)
    M, S, NC = model.nmet, model.nstep, model.ncon
    scanned = [2 * M + S + int(s[0]) - M for s in model.scans]
    cols = [(n, "P%d" % n) for n in scanned]
    cols += [(M + m, "X%d" % m) for m in range(model.nint)]
    cols += [(2 * M + j, "J%d" % j) for j in range(S)]
    el, cc, fc = 2 * M + S + NC, 2 * M + S + NC + S * M, 2 * M + S + NC + 2 * S * M
    for row in (0, S // 2):
        cols += [(el + row * M + i, "E%d_%d" % (row, i)) for i in range(M)]
    for row in (0, model.nint // 2):
        cols += [(cc + row * S + j, "C%d_%d" % (row, j)) for j in range(S)]
    for row in (0, S - 1):
        cols += [(fc + row * S + j, "F%d_%d" % (row, j)) for j in range(S)]
    lines = list(model.lines)
    opts = lines[model.options_line].split()
    opts[2], opts[3], opts[6] = "30", "2", str(len(cols))
    lines[model.options_line:model.scan_line] = [" ".join(opts), "check.dat"] + ["%d %s" % c for c in cols]
    path = os.path.join(scratch, "check.sim")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    return path, [c[0] for c in cols], len(scanned)


def reference_points(build, scratch):
    """ENZOLT's --seed 1 run of the check copy: its points and cells."""
    path, cols, nscanned = check_file(scratch)
    subprocess.run([os.path.join(build, "enzolt"), "--seed", "1", path], cwd=scratch, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    data = np.loadtxt(os.path.join(scratch, "check.dat"), ndmin=2)
    return cols, nscanned, data


def points_model(points_row, model, nscanned):
    for k, s in enumerate(model.scans):
        model.set_constant(int(s[0]) - model.nmet, points_row[k])


def check(build, scratch, rtol):
    cols, nscanned, data = reference_points(build, scratch)
    model = Model(MODEL)
    touts = output_times(model)
    worst, worst_at = 0.0, None
    bad = 0
    for i, row in enumerate(data):
        points_model(row, model, nscanned)
        r = run_point(model, row, touts, None, None, False)
        q = quantities(model, model.x0, *r)
        for n, want in zip(cols, row):
            got = q(n)
            err = abs(got - want)
            tol = rtol * abs(want) + 1e-9
            rel = err / max(abs(want), 1e-300)
            if err > tol:
                bad += 1
            if err > 1e-9 and rel > worst:
                worst, worst_at = rel, (i, n, got, want)
    return data, cols, nscanned, bad, worst, worst_at


def time_peer(data, nscanned, write, scratch):
    model = Model(MODEL)
    touts = output_times(model)
    per = []
    with open(os.path.join(scratch, "peer.dyn"), "w") as dyn, open(os.path.join(scratch, "peer.dat"), "w") as dat:
        start = time.perf_counter()
        for row in data:
            a = time.perf_counter()
            points_model(row, model, nscanned)
            run_point(model, row, touts, dyn, dat, write)
            per.append(time.perf_counter() - a)
        total = time.perf_counter() - start
    return statistics.median(per), total / len(data)


def time_enzolt(build, core, scratch):
    sim = os.path.join(scratch, "pipeline45.sim")
    start = time.perf_counter()
    subprocess.run(["taskset", "-c", str(core), os.path.join(build, "enzolt"), "--seed", "1", sim], cwd=scratch,
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def time_pipeline_bench(build, core):
    out = subprocess.run(["taskset", "-c", str(core), os.path.join(build, "bench", "pipeline_bench"),
                          "--benchmark_format=json"], check=True, capture_output=True, text=True).stdout
    return json.loads(out)["benchmarks"][0]["median_ms"] * 1e-3


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("build")
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--core", type=int, default=3)
    ap.add_argument("--rtol", type=float, default=1e-6)
    ap.add_argument("--no-write", action="store_true", help="the peer writes no files")
    a = ap.parse_args()
    a.build = os.path.abspath(a.build)
    os.sched_setaffinity(0, {a.core})
    with tempfile.TemporaryDirectory() as scratch:
        data, cols, nscanned, bad, worst, worst_at = check(a.build, scratch, a.rtol)
        print("check: %d points, %d cells each (%d columns of ENZOLT's data file): %d beyond %g relative + 1e-9;"
              " largest relative difference %.3g (point %d, quantity %d: peer %.17g, ENZOLT %.17g)" % (
                  len(data), len(cols), len(cols), bad, a.rtol, worst, *worst_at))
        if bad:
            sys.exit("the peer does not compute what ENZOLT computes")
        shutil.copy(MODEL, scratch)
        model = Model(MODEL)
        print("load before: %s   core %d, %d rounds, %d points, peer %s files" % (
            load(), a.core, a.rounds, model.samples, "without" if a.no_write else "writing its"))
        runs = {"enzolt": [], "bench": [], "peer": [], "peer_total": []}
        for rnd in range(a.rounds):
            order = ["enzolt", "bench", "peer"]
            for side in (order if rnd % 2 == 0 else order[::-1]):
                if side == "enzolt":
                    runs["enzolt"].append(time_enzolt(a.build, a.core, scratch) / model.samples)
                elif side == "bench":
                    runs["bench"].append(time_pipeline_bench(a.build, a.core))
                else:
                    med, mean = time_peer(data, nscanned, not a.no_write, scratch)
                    runs["peer"].append(med)
                    runs["peer_total"].append(mean)
        print("load after: %s" % load())
        if not a.no_write:   # the data files of the last round, as text
            with open(os.path.join(scratch, model.datname)) as f:
                theirs = [l.split() for l in f.read().splitlines()[1:]]
            with open(os.path.join(scratch, "peer.dat")) as f:
                ours = [l.split() for l in f.read().splitlines()]
            cells = sum(len(l) for l in theirs)
            differ = sum(x != y for l, k in zip(theirs, ours) for x, y in zip(l, k))
            print("data files: %d lines of ENZOLT's, %d of the peer's; %d of %d cells written differently" % (
                len(theirs), len(ours), differ, cells))
        med = {k: statistics.median(v) for k, v in runs.items()}
        r_en = statistics.median(p / e for p, e in zip(runs["peer"], runs["enzolt"]))
        r_b = statistics.median(p / e for p, e in zip(runs["peer"], runs["bench"]))
        print("per point: enzolt (whole run / points) %.3f ms, pipeline_bench median %.3f ms, peer median %.3f ms"
              " (its whole loop / points %.3f ms)" % (1e3 * med["enzolt"], 1e3 * med["bench"], 1e3 * med["peer"],
                                                       1e3 * med["peer_total"]))
        print("peer / ENZOLT, median of the rounds' ratios: %.1f against the whole run, %.1f against"
              " pipeline_bench" % (r_en, r_b))
        for k, v in runs.items():
            print("  %-10s %s" % (k, " ".join("%.3f" % (1e3 * t) for t in v)))


if __name__ == "__main__":
    main()
