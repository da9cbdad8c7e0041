#!/usr/bin/env python3
"""Writes the simulation file of the pipeline benchmark (pipeline45.sim).

45 metabolites and 45 steps: the internal S1..S43 in a chain from the
external X0 to the external X44 (44 reversible Michaelis-Menten steps E1..E44)
and a drain of S22 into X44 (Michaelis-Menten, E45). The random scan varies
Vf of E1 and V of E45 logarithmically over 1000 samples; each point runs the
time course, the steady state and the control analysis and writes one data
line (no report).
Usage: pipeline_model.py > pipeline45.sim
"""
NINT = 43
NMET = NINT + 2          # S1..S43, X0, X44
NSTEP = NINT + 2         # E1..E44 along the chain, E45 the drain
X0, X44 = NINT, NINT + 1  # metabolite indices (0-based)
DRAIN_FROM = 21           # S22


def chain_step(j):
    """Substrate and product of chain step j (0-based): E1 is X0 -> S1."""
    return (X0 if j == 0 else j - 1), (X44 if j == NINT else j)


def main():
    lines = ["version 2.05", "Pipeline benchmark: a 43-step chain with a drain (45 metabolites, 45 steps)",
             "%d %d" % (NSTEP, NMET)]
    steps = [chain_step(j) for j in range(NSTEP - 1)] + [(DRAIN_FROM, X44)]
    for m in range(NMET):
        row = []
        for s, p in steps:
            row.append(-1 if m == s else 1 if m == p else 0)
        lines.append(" ".join(str(v) for v in row))
    for j in range(NSTEP - 1):
        lines.append("22 0 E%d" % (j + 1))
    lines.append("21 0 E%d" % NSTEP)
    for s, p in steps:
        slots = [-(s + 1), p + 1] + [0] * 18
        lines.append(" ".join(str(v) for v in slots))
    for _ in range(NSTEP):
        lines.append(" ".join("0" for _ in range(NMET)))
    for m in range(NINT):
        lines.append("1 S%d" % (m + 1))
    lines.append("0 X0")
    lines.append("0 X44")
    for j in range(NSTEP - 1):
        lines.append("E%d 1.0 1.0 10.0 1.0" % (j + 1))
    lines.append("E%d 1.0 2.0" % NSTEP)
    for m in range(NINT):
        lines.append("0.1")
    lines.append("1.0")   # X0
    lines.append("0.0")   # X44
    lines.append("mM s")
    lines.append("0 1 20 10.0 1e-6 1e-12 1e-9 12 5 1")
    lines.append("0 0 0 0 0 0 0")
    columns = [(90, "J E1"), (134, "J E45"), (45, "S1"), (66, "S22"), (87, "S43"),
               (4363, "CJ1 E1"), (4407, "CJ1 E45")]
    lines.append("1 0 12 0 0 1 %d 0 0" % len(columns))
    lines.append("pipeline45.dat")
    for q, title in columns:
        lines.append("%d %s" % (q, title))
    vf_e1 = NMET + 2                     # param: x0 (45), then E1's Kms Kmp Vf Vr
    v_e45 = NMET + 4 * (NSTEP - 1) + 1   # E45's Km V
    lines.append("2 1000 0 2 0")
    lines.append("%d 1.0 100.0 0 1" % vf_e1)
    lines.append("%d 0.1 10.0 0 1" % v_e45)
    print("\n".join(lines))


if __name__ == "__main__":
    main()
