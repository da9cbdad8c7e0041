#!/usr/bin/python3
"""Reference runs of the integrator test problems with scipy's LSODA.

Writes one fixture per problem into tests/lsoda/data/ (or the folder
given as the first argument). scipy's odeint and ode wrap the Fortran LSODA
and are used as black boxes: scalar rtol/atol (itol 1), the internal full
finite-difference Jacobian (jt 2), itask 1, h0 = hmax = hmin = 0, mxhnil 0
and the step and order limits of each problem, as the program's integration
driver sets them.

Each right-hand side below performs the same floating-point operations in
the same order as its twin in tests/lsoda/lsoda_problems.h, so that
both integrators see identical derivatives.

Fixture layout (whitespace separated, '#' starts a comment line):
    problem <name>
    neq <n>
    rtol <r>  atol <a>  mxstep <m>  mxordn <q>  mxords <q>
    y0 <y1> ... <yn>
    then one line per integrator call:
    out <tout> <istate> <nst> <nfe> <nje> <nqu> <mused> <hu> <tcur> <y1> ... <yn>
    or, for the trace fixtures, one line per internal step or method switch:
    step <meth> <nq> <nfe> <nje> <tn> <h> <nst>
    switch <meth> <nst> <t> <h>
Numbers are written with 17 significant digits.

Usage: /usr/bin/python3 tools/reference/lsoda_reference.py [outdir]
"""
import os
import sys

import numpy as np
from scipy.integrate import ode, odeint


def robertson(t, y):
    return [-0.04 * y[0] + 1.0e4 * y[1] * y[2],
            0.04 * y[0] - 1.0e4 * y[1] * y[2] - 3.0e7 * y[1] * y[1],
            3.0e7 * y[1] * y[1]]


def rigid_body(t, y):
    return [y[1] * y[2], -y[0] * y[2], -0.51 * y[0] * y[1]]


def van_der_pol_10(t, y):
    return [y[1], 10.0 * (1.0 - y[0] * y[0]) * y[1] - y[0]]


def oscillator_20(t, y):
    return [y[1], -400.0 * y[0]]


def mm_chain(t, y):
    # 45 internal metabolites between X0 = 10 and an end product held at 0;
    # 46 reversible Michaelis-Menten steps, Vf = 10, Vr = 1, Kms = Kmp = 1.
    vf, vr, kms, kmp = 10.0, 1.0, 1.0, 1.0
    x = [10.0] + list(y) + [0.0]
    v = [(x[j] / kms * vf - x[j + 1] / kmp * vr) / (1.0 + x[j] / kms + x[j + 1] / kmp)
         for j in range(46)]
    return [(0.0 + v[i]) + -1.0 * v[i + 1] for i in range(45)]


def mm_chain44(t, y):
    # The chain as a simulation file can hold it (45 metabolites, 45 steps):
    # 44 internal metabolites, the source X0 = 10 folded into the first rate
    # (a user-defined law), the end product 0 external.
    vf, vr, kms, kmp = 10.0, 1.0, 1.0, 1.0
    x = list(y) + [0.0]
    v = [(10.0 * vf - x[0] * vr) / (1.0 + 10.0 + x[0])]
    v += [(x[j] / kms * vf - x[j + 1] / kmp * vr) / (1.0 + x[j] / kms + x[j + 1] / kmp)
          for j in range(44)]
    return [(0.0 + v[i]) + -1.0 * v[i + 1] for i in range(44)]


def fmt(v):
    return repr(float(v)) if np.isfinite(v) else str(float(v))


def header(name, neq, rtol, atol, mxstep, mxordn, mxords, y0):
    lines = ["problem " + name, "neq %d" % neq,
             "rtol %s atol %s mxstep %d mxordn %d mxords %d" % (fmt(rtol), fmt(atol), mxstep,
                                                               mxordn, mxords),
             "y0 " + " ".join(fmt(v) for v in y0),
             "# out tout istate nst nfe nje nqu mused hu tcur y..."]
    return lines


def run_odeint(name, f, y0, touts, rtol, atol, mxstep=1000, mxordn=12, mxords=5):
    """One odeint run: LSODA called once per output time with itask 1."""
    ts = [0.0] + list(touts)
    y, info = odeint(lambda yy, tt: f(tt, yy), y0, ts, rtol=rtol, atol=atol, full_output=1,
                     mxstep=mxstep, mxhnil=0, mxordn=mxordn, mxords=mxords,
                     h0=0.0, hmax=0.0, hmin=0.0, printmessg=0)
    lines = header(name, len(y0), rtol, atol, mxstep, mxordn, mxords, y0)
    for i, tout in enumerate(touts):
        fields = [fmt(tout), "2", str(info["nst"][i]), str(info["nfe"][i]), str(info["nje"][i]),
                  str(info["nqu"][i]), str(info["mused"][i]), fmt(info["hu"][i]),
                  fmt(info["tcur"][i])] + [fmt(v) for v in y[i + 1]]
        lines.append("out " + " ".join(fields))
    return lines


def run_driver(name, f, y0, step, npoints, rtol, atol, mxordn=12, mxords=5):
    """The program's driver loop on scipy's ode: output times step, 2 step, ...
    up to the first one past npoints*step; after a -1 return (too many steps)
    the output time becomes the time reached, istate 3 and mxstep 2000."""
    r = ode(f).set_integrator("lsoda", rtol=rtol, atol=atol, nsteps=1000, max_hnil=0,
                              max_order_ns=mxordn, max_order_s=mxords, first_step=0.0,
                              min_step=0.0, max_step=0.0)
    r.set_initial_value(y0, 0.0)
    lso = r._integrator
    lines = header(name, len(y0), rtol, atol, 1000, mxordn, mxords, y0)
    tend = npoints * step
    tout = step
    t = 0.0
    while t <= tend:
        y = r.integrate(tout)
        istate = lso.istate
        iw, rw = lso.iwork, lso.rwork
        fields = [fmt(tout), str(istate), str(iw[10]), str(iw[11]), str(iw[12]), str(iw[13]),
                  str(iw[18]), fmt(rw[10]), fmt(rw[12])] + [fmt(v) for v in y]
        lines.append("out " + " ".join(fields))
        if istate == -1:
            tout = rw[12]
            lso.iwork[5] = 2000
            lso.call_args[3] = 3
            r.t = t
            continue
        if istate != 2:
            raise RuntimeError("%s: istate %d" % (name, istate))
        t = r.t
        tout = tout + step
    return lines


def run_steps(name, f, y0, tout, rtol, atol):
    """Every internal step of one istate 1 call towards tout, from one-step
    calls (itask 2): current method, order, nfe, nje, time, step size, nst."""
    r = ode(f).set_integrator("lsoda", rtol=rtol, atol=atol, nsteps=100000, max_hnil=0,
                              max_order_ns=12, max_order_s=5)
    r.set_initial_value(y0, 0.0)
    lso = r._integrator
    lso.call_args[2] = 2
    lines = header(name, len(y0), rtol, atol, 1000, 12, 5, y0)
    lines[-1] = "# tout %s; step meth nq nfe nje tn h nst" % fmt(tout)
    while r.t < tout:
        r.integrate(tout)
        iw, rw = lso.iwork, lso.rwork
        lines.append("step %d %d %d %d %s %s %d" % (iw[19], iw[14], iw[11], iw[12], fmt(rw[12]),
                                                    fmt(rw[11]), iw[10]))
    return lines


SWITCH_RUN = "--switch-messages"


def switch_messages():
    """Child run: odeint with ixpr 1, the Fortran prints its switch reports."""
    ts = [0.5 * k for k in range(0, 121)]
    odeint(lambda yy, tt: van_der_pol_10(tt, yy), [2.0, 0.0], ts, rtol=1e-6, atol=1e-8,
           mxstep=1000, mxhnil=0, ixpr=1)


def run_switches(name):
    """The method switches of the van_der_pol run as the Fortran reports them."""
    import subprocess
    out = subprocess.run([sys.executable, os.path.abspath(__file__), SWITCH_RUN],
                         capture_output=True, text=True, check=True).stdout
    lines = header(name, 2, 1e-6, 1e-8, 1000, 12, 5, [2.0, 0.0])
    lines[-1] = "# switch meth nst t h (ixpr 1, outputs 0.5 .. 60)"
    meth = None
    nst = None
    for text in out.splitlines():
        if "switch to the bdf" in text:
            meth = 2
        elif "switch to the adams" in text:
            meth = 1
        elif "i1 =" in text:
            nst = int(text.split("=")[1])
        elif "r1 =" in text:
            r1 = float(text.split("r1 =")[1].split()[0].replace("D", "E"))
            r2 = float(text.split("r2 =")[1].split()[0].replace("D", "E"))
            lines.append("switch %d %d %s %s" % (meth, nst, fmt(r1), fmt(r2)))
    return lines


def problems():
    yield run_odeint("robertson", robertson, [1.0, 0.0, 0.0],
                     [0.4 * 10.0 ** k for k in range(12)], 1e-4, 1e-6)
    yield run_odeint("robertson_ords2", robertson, [1.0, 0.0, 0.0],
                     [0.4 * 10.0 ** k for k in range(12)], 1e-4, 1e-6, mxords=2)
    # Adams order 2 to BDF limited to order 1.
    yield run_odeint("robertson_ords1", robertson, [1.0, 0.0, 0.0],
                     [0.4 * 10.0 ** k for k in range(12)], 1e-4, 1e-6, mxords=1)
    yield run_odeint("rigid_body", rigid_body, [0.0, 1.0, 1.0],
                     [1.0 * k for k in range(1, 61)], 1e-8, 1e-10)
    yield run_odeint("rigid_body_ordn4", rigid_body, [0.0, 1.0, 1.0],
                     [1.0 * k for k in range(1, 61)], 1e-8, 1e-10, mxordn=4)
    yield run_odeint("van_der_pol", van_der_pol_10, [2.0, 0.0],
                     [0.5 * k for k in range(1, 121)], 1e-6, 1e-8)
    # BDF order 5 back to Adams limited to order 3.
    yield run_odeint("van_der_pol_ordn3", van_der_pol_10, [2.0, 0.0],
                     [0.5 * k for k in range(1, 121)], 1e-6, 1e-8, mxordn=3)
    yield run_odeint("van_der_pol_ords3", van_der_pol_10, [2.0, 0.0],
                     [0.5 * k for k in range(1, 121)], 1e-6, 1e-8, mxords=3)
    yield run_odeint("mm_chain", mm_chain, [0.0] * 45, [1.0 * k for k in range(1, 101)],
                     1e-6, 1e-12)
    # Output times as the time-course driver reaches them: 100 intervals to
    # t = 100 and the final line one interval beyond.
    yield run_odeint("mm_chain44", mm_chain44, [0.0] * 44, [1.0 * k for k in range(1, 102)],
                     1e-6, 1e-12)
    yield run_driver("oscillator_continued", oscillator_20, [1.0, 0.0], 6.0, 3, 1e-6, 1e-8)
    yield run_steps("robertson_steps", robertson, [1.0, 0.0, 0.0], 40.0, 1e-4, 1e-6)
    yield run_switches("van_der_pol_switches")


def main():
    if len(sys.argv) > 1 and sys.argv[1] == SWITCH_RUN:
        switch_messages()
        return
    here = os.path.dirname(os.path.abspath(__file__))
    outdir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        here, "..", "..", "tests", "integration", "data")
    os.makedirs(outdir, exist_ok=True)
    for lines in problems():
        name = lines[0].split()[1]
        with open(os.path.join(outdir, name + ".ref"), "w") as out:
            out.write("# scipy %s LSODA reference, tools/reference/lsoda_reference.py\n"
                      % __import__("scipy").__version__)
            out.write("\n".join(lines) + "\n")
        print(name, len(lines) - 5, "outputs")


if __name__ == "__main__":
    main()
