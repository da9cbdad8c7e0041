"""Quick plots of time courses and scans with matplotlib, imported only when a
plot is asked for. Axis labels carry the model's units; every plot returns
its axes, for the caller to adjust or save."""

import numpy as np


def _pyplot():
    try:
        import matplotlib.pyplot as plt
    except ImportError:
        raise ImportError(
            "plot() needs matplotlib, which is not installed for this Python "
            "(Debian: apt install python3-matplotlib; otherwise: pip install matplotlib)"
        ) from None
    return plt


def _axes(ax):
    return _pyplot().subplots()[1] if ax is None else ax


def _choose(kind, wanted, known, default):
    if wanted is None:
        return list(default)
    wanted = [wanted] if isinstance(wanted, str) else list(wanted)
    for name in wanted:
        if name not in known:
            raise KeyError(f"no {kind} {name!r}; the {kind}s are {', '.join(known)}")
    return wanted


def time_course_plot(tc, names=None, *, fluxes=False, ax=None):
    """Concentrations (or, with fluxes, the step rates) against time; names
    picks metabolites (steps), by default the internal metabolites (every
    step)."""
    conc, time = tc.units
    ax = _axes(ax)
    if fluxes:
        for name in _choose("step", names, tc.steps, tc.steps):
            ax.plot(tc.t, tc.rate(name), label=f"J({name})")
        ax.set_ylabel(f"rate ({conc}/{time})")
    else:
        internal = tc.metabolites[: tc.nint]
        for name in _choose("metabolite", names, tc.metabolites, internal):
            ax.plot(tc.t, tc.concentration(name), label=name)
        ax.set_ylabel(f"concentration ({conc})")
    ax.set_xlabel(f"time ({time})")
    ax.legend()
    return ax


def unit_of(name, metabolites, steps, units):
    """The unit of a scan's parameter or quantity by its name, "" when it has
    none the model states (kinetic constants, coefficients, counts)."""
    conc, time = units
    kind, _, rest = name.partition(":")
    if name in metabolites or (kind in ("x", "x0") and rest in metabolites):
        return conc
    if kind == "flux" and rest in steps:
        return f"{conc}/{time}"
    if (kind == "tt" and rest in metabolites) or name in ("end_time", "last_step"):
        return time
    return ""


def _label(result, name):
    unit = unit_of(name, result.metabolites, result.steps, result.units)
    return f"{name} ({unit})" if unit else name


def scan_plot(result, x, y, *, ax=None, logx=None):
    """The column y (a name or a list of names) against the column x. In a
    grid over several parameters with x one of them, one line per value of the
    others; a random scan shows its points unjoined. logx: a logarithmic x
    axis, by default when x was scanned logarithmically."""
    known = list(result.parameters) + list(result.quantities)
    (x,) = _choose("column", x, known, ())
    ys = _choose("column", y, known, ())
    ax = _axes(ax)
    xs = result[x]
    others = [p for p in result.parameters if p != x] if result.grid and x in result.parameters else []
    groups = [(np.ones(len(result), dtype=bool), "")]
    if others:
        keys = np.stack([result[p] for p in others], axis=1)
        groups = []
        for key in np.unique(keys, axis=0):
            inside = np.all(keys == key, axis=1)
            groups.append((inside, ", ".join(f"{p} = {v:.4g}" for p, v in zip(others, key))))
    style = {} if result.grid else {"linestyle": "none", "marker": "o"}
    for name in ys:
        for inside, where in groups:
            label = f"{name} ({where})" if where else name
            ax.plot(xs[inside], result[name][inside], label=label, **style)
    if logx is None:
        logx = x in result.log_parameters
    if logx:
        ax.set_xscale("log")
    ax.set_xlabel(_label(result, x))
    if len(ys) == 1:
        ax.set_ylabel(_label(result, ys[0]))
    ax.legend()
    return ax
