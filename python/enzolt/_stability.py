"""Stability of a steady state: the reduced Jacobian of the independent
metabolites and its eigenvalues."""

import numpy as np

# Real parts within this much of zero, relative to the largest eigenvalue's
# size (at least 1), count as zero: such a steady state (a centre, a Hopf
# point, a line of steady states) is not called stable.
STABILITY_TOLERANCE = 1e-9


def reduced_jacobian(jac, link, nindep):
    """d(dx/dt)/dx of the independent metabolites, the dependent ones
    following them through the conservation relationships: the independent
    rows of the engine's Jacobian (internal x internal) times the link
    matrix. Without conservation relationships these are the engine's numbers
    unchanged."""
    jac = np.asarray(jac, dtype=float)
    if jac.shape[0] == nindep:
        return jac.copy()
    return jac[:nindep] @ np.asarray(link, dtype=float)


def eigenvalues(jacobian):
    """numpy's eigenvalues, sorted by real part (then imaginary part)."""
    values = np.linalg.eigvals(np.asarray(jacobian, dtype=float)) if len(jacobian) else np.zeros(0)
    return values[np.lexsort((values.imag, values.real))]


def is_stable(values):
    if len(values) == 0:
        return True
    scale = max(1.0, float(np.max(np.abs(values))))
    return bool(np.max(values.real) < -STABILITY_TOLERANCE * scale)
