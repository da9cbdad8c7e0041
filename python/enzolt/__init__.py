"""ENZOLT from Python: the program's loader, integrator, Newton search and
control analysis over a simulation file, with results as numpy arrays.

    import enzolt
    m = enzolt.load("examples/linear-pathway.sim")
    tc = m.simulate()             # tc.t, tc.x, tc.flux
    ss = m.steady_state()         # ss.x, ss.flux, ss.status
    mca = m.control()             # mca.scaled_fcc["E1", "E2"], ...

A Model holds the text of its simulation file and the changes made to it;
every computation rebuilds the engine's one model from them, so any number
of Model objects may exist side by side. Calls from several threads run one
after another. See docs/python.md.
"""

import builtins
import math
import os
import time
import warnings

import numpy as np

from . import _display, _engine, _frames, _names, _plots, _stability
from ._warnings import ModelWarning, issue as _issue_warnings, warn_moved as _warn_moved
from ._stability import STABILITY_TOLERANCE
from ._version import __version__

# A child made by os.fork() while another thread computed gets the process's
# console, trap handler and locks back at once (each model's own engine is
# made afresh at its first use in the child).
if hasattr(os, "register_at_fork"):
    os.register_at_fork(after_in_child=_engine.after_fork_in_child)

__all__ = [
    "load",
    "loads",
    "set_verbose",
    "Model",
    "LoadError",
    "MissingFileError",
    "ModelWarning",
    "FloatingPointError",
    "SteadyStateError",
    "Labelled",
    "TimeCourse",
    "SteadyState",
    "Control",
    "ScanResult",
    "ModelBuilder",
    "Rate",
    "import_sbml",
    "SbmlImportError",
]

# Texts of newton's results, as the report names them.
NEWTON_STATUS = {
    0: "converged",
    1: "stuck in local minimum",
    2: "no convergence",
    3: "singular jacobian",
}

# Names of the parameters after the concentrations and constants, in the
# order of the program's parameter table.
_OPTION_PARAMS = ("end_time", "rtol", "atol", "ss_tolerance")
# And of the quantities after the flux control coefficients.
_TAIL_QUANTITIES = (
    "end_time",
    "steps",
    "rhs_evaluations",
    "jacobian_evaluations",
    "last_step",
    "rtol",
    "atol",
    "ss_tolerance",
)

_QUANTITY_VAR, _SCALED_ELAST, _SCALED_CCC, _SCALED_FCC, _TRANSITION_TIME = range(5)


class LoadError(Exception):
    """A simulation file the loader refuses: code, the program's message text,
    and where reading stopped (line and column from 1, 0 when unknown; the item
    in words; a hint of what to check)."""

    def __init__(self, code, message, line=0, column=0, item="", hint=""):
        self.code = code
        self.message = message
        self.line = line
        self.column = column
        self.item = item
        self.hint = hint
        where = f" at line {line}, column {column}" if line else ""
        what = f": {item}" if item else ""
        super().__init__(f"{message.strip()} (code {code}){where}{what}")


class MissingFileError(LoadError, builtins.FileNotFoundError):
    """The file given to load() does not exist: a LoadError (code 9) that is
    also a FileNotFoundError (with its errno and filename)."""

    def __str__(self):
        return Exception.__str__(self)


class FloatingPointError(builtins.FloatingPointError):
    """A floating-point trap abandoned the computation: the program's code
    (126..140) and text."""

    def __init__(self, code, text):
        self.code = code
        self.text = text
        super().__init__(f"{text}: ({code})")


class SteadyStateError(RuntimeError):
    """control() found no steady state; status and code as in SteadyState."""

    def __init__(self, steady_state):
        self.steady_state = steady_state
        self.status = steady_state.status
        self.code = steady_state.code
        super().__init__(f"no steady state: {self.status}")


# The most output times of one simulate() and points of one grid scan: each
# row is kept in memory, and a call runs to its end without a way to stop it.
MAX_POINTS = 10_000_000


def _finite(what, value):
    """value as a float; ValueError for NaN and infinities, which no model
    value, bound or time can take."""
    v = float(value)
    if not math.isfinite(v):
        raise ValueError(f"{what} must be a finite number, not {v!r}")
    return v


# What the integrator takes: an end time above 0, a relative tolerance of 0
# or more, an absolute tolerance above 0.
_OPTION_BOUNDS = {"end_time": ("above 0", lambda v: v > 0), "rtol": ("0 or more", lambda v: v >= 0),
                  "atol": ("above 0", lambda v: v > 0)}


def _checked_option(name, value):
    """value as a float for the option name; ValueError when the integrator
    cannot take it."""
    v = _finite(name, value)
    bound = _OPTION_BOUNDS.get(name)
    if bound and not bound[1](v):
        raise ValueError(f"{name} must be {bound[0]}, not {v!r}")
    return v


def set_verbose(on=True):
    """With on, the engine's console messages (progress, failures, the file's
    trace) go to standard output and error as in the program; off by default."""
    _engine.set_verbose(bool(on))


def _decode(b):
    return b.decode("utf-8", "surrogateescape") if isinstance(b, bytes) else b


def _raise_for(result):
    if "error" in result:
        code, message, line, column, item, hint = result["error"]
        raise LoadError(code, message, line, column, item, hint)
    if "fp_error" in result:
        code, text = result["fp_error"]
        raise FloatingPointError(code, text)
    return result


class Labelled:
    """A matrix with row and column labels. m["A", "E1"] reads by names,
    m[0, 1] or m[0] by position; numpy functions take it as its values."""

    def __init__(self, values, rows, columns):
        self.values = np.asarray(values)
        self.rows = tuple(rows)
        self.columns = tuple(columns)

    def _index(self, key):
        if isinstance(key, tuple) and len(key) == 2 and all(isinstance(k, str) for k in key):
            return _names.position(self.rows, key[0], "row"), _names.position(self.columns, key[1], "column")
        return key

    def __getitem__(self, key):
        return self.values[self._index(key)]

    def row(self, name):
        return self.values[_names.position(self.rows, name, "row")]

    def column(self, name):
        return self.values[:, _names.position(self.columns, name, "column")]

    @property
    def shape(self):
        return self.values.shape

    def __array__(self, dtype=None, copy=None):
        return self.values if dtype is None else self.values.astype(dtype)

    __repr__ = _display.labelled_repr
    _repr_html_ = _display.labelled_html
    to_frame = _frames.labelled_frame


class TimeCourse:
    """A time course as the program's time-course file holds it: t (output
    times from 0, then every end_time/points; the last row is the first output
    time past the end time, one interval beyond it), x (times x metabolites,
    every metabolite by position; the external ones stay constant) and flux
    (times x steps, the rates at each row's concentrations). stats: the
    integrator's steps, evaluations, last step size, method (1 Adams, 2 BDF)
    and order. moved: the indices of the rows whose output time the driver
    moved back to the point an integrator call reached when it ran out of
    steps (the later times follow on from each); empty when none was."""

    def __init__(self, r, model):
        self.moved = np.asarray(r.get("moved", ()), dtype=int)
        self.t = r["t"]
        self.x = r["x"]
        self.flux = r["flux"]
        self.stats = r["stats"]
        self.end_time = r["end_time"]
        self.points = r["points"]
        self.metabolites = model.metabolites
        self.steps = model.steps
        self.nint = model.nint
        self.units = model.units
        # (time, event name) of every execution, in order
        self.events = list(r.get("events", ()))

    def concentration(self, name):
        return self.x[:, _names.position(self.metabolites, name, "metabolite")]

    def rate(self, name):
        return self.flux[:, _names.position(self.steps, name, "step")]

    __repr__ = _display.time_course_repr
    to_frame = _frames.time_course_frame
    plot = _plots.time_course_plot


class SteadyState:
    """The result of the steady-state search: status ("converged" or the
    failure: "stuck in local minimum", "no convergence", "singular jacobian")
    with its code 0..3, and, when converged, x, flux, transition_times and the
    residual (the time derivatives of the internal metabolites at x, with its
    Euclidean norm). end_time is the end time the run left: 1e10 once the
    fall-back integration ran."""

    def __init__(self, r, model):
        self.code = r["newton"]
        self.status = NEWTON_STATUS.get(self.code, f"code {self.code}")
        self.converged = self.code == 0
        self.x = r["x"]
        self.flux = r["flux"]
        self.transition_times = r["transition_times"]
        self.residual = r["residual"]
        self.residual_norm = math.sqrt(float(np.dot(self.residual, self.residual)))
        self.end_time = r["end_time"]
        self.stats = r["stats"]
        self.metabolites = model.metabolites
        self.steps = model.steps
        self._jacobian = None
        if "jacobian" in r:
            independent = model.metabolites[: model.nindep]
            reduced = _stability.reduced_jacobian(r["jacobian"], model.link_matrix.values, model.nindep)
            self._jacobian = Labelled(reduced, independent, independent)

    def concentration(self, name):
        return self.x[_names.position(self.metabolites, name, "metabolite")]

    def rate(self, name):
        return self.flux[_names.position(self.steps, name, "step")]

    @property
    def jacobian(self):
        """The reduced Jacobian at the steady state (a Labelled matrix over the
        independent metabolites): d(dx/dt)/dx as the engine computes it for
        its Newton search, the dependent metabolites following the
        independent ones through the conservation relationships (the link
        matrix). None when no steady state was found."""
        return self._jacobian

    @property
    def eigenvalues(self):
        """The eigenvalues of jacobian (numpy's), sorted by real part; None
        when no steady state was found."""
        return None if self._jacobian is None else _stability.eigenvalues(self._jacobian.values)

    @property
    def stable(self):
        """True when every eigenvalue's real part is below zero by more than
        STABILITY_TOLERANCE x the largest eigenvalue's size (at least 1), so a
        centre or a Hopf point is not stable; None when no steady state was
        found."""
        return None if self._jacobian is None else _stability.is_stable(self.eigenvalues)

    @property
    def rates_of_change(self):
        """Per metabolite its time derivative at x: the residual for the
        internal ones, 0 for the external ones (held fixed)."""
        rate = np.zeros(len(self.metabolites))
        rate[: len(self.residual)] = self.residual
        return rate

    __repr__ = _display.steady_state_repr
    _repr_html_ = _display.steady_state_html
    to_frame = _frames.steady_state_frame


class Control:
    """Elasticities (steps x metabolites), concentration control coefficients
    (metabolites x steps) and flux control coefficients (steps x steps) at the
    steady state, unscaled and scaled, each a Labelled matrix. The rows of the
    external metabolites and their elasticities are 0. A scaled value the
    program cannot form is NaN: where the flux (elasticities; flux control
    coefficients, either flux) or the concentration (concentration control
    coefficients) is below ss_tolerance in size, the same test as the program's
    data file. When the reduced Jacobian cannot be inverted (invertible
    False), the control coefficients are all NaN."""

    def __init__(self, r, model, steady_state):
        mets, steps = model.metabolites, model.steps
        invertible = r["control"] == 0
        self.invertible = invertible
        self.steady_state = steady_state

        def coefficients(a):
            return a if invertible else np.full_like(a, np.nan)

        self.elasticities = Labelled(r["elasticities"], steps, mets)
        self.ccc = Labelled(coefficients(r["ccc"]), mets, steps)
        self.fcc = Labelled(coefficients(r["fcc"]), steps, steps)
        self.scaled_elasticities = Labelled(r["scaled_elasticities"], steps, mets)
        self.scaled_ccc = Labelled(coefficients(r["scaled_ccc"]), mets, steps)
        self.scaled_fcc = Labelled(coefficients(r["scaled_fcc"]), steps, steps)

    __repr__ = _display.control_repr
    _repr_html_ = _display.control_html


class ScanResult:
    """The runs of a scan, one row per run in the order run: parameters (the
    scanned parameters' names) with values (runs x parameters, as each run took
    them), quantities (names) with data (runs x quantities), and per run the
    floating-point error code (fp_errors, 0 when none) and newton's result
    (newton, -1 when no search ended). A run abandoned by a floating-point
    error has a row of NaN; fp_error_count counts them. result["name"] gives
    the column of a quantity or a scanned parameter."""

    def __init__(self, r, parameters, quantities, model=None, grid=True, log_parameters=()):
        self.metabolites = model.metabolites if model else ()
        self.steps = model.steps if model else ()
        self.units = model.units if model else ("", "")
        self.grid = grid
        self.log_parameters = frozenset(log_parameters)
        self.parameters = tuple(parameters)
        self.values = r["values"]
        self.quantities = tuple(quantities)
        self.data = r["quantities"]
        self.fp_errors = np.asarray(r["fp_errors"], dtype=int)
        self.newton = np.asarray(r["newton"], dtype=int)
        self.fp_error_count = int(np.count_nonzero(self.fp_errors))

    def __len__(self):
        return self.data.shape[0]

    def __getitem__(self, name):
        if name in self.quantities:
            return self.data[:, self.quantities.index(name)]
        if name in self.parameters:
            return self.values[:, self.parameters.index(name)]
        raise _names.unknown("column", name, self.quantities + self.parameters, ValueError)

    __repr__ = _display.scan_repr
    to_frame = _frames.scan_frame
    plot = _plots.scan_plot

    _repr_html_ = _display.scan_html


class _Values:
    """A settable view of some of a model's parameters, by name."""

    def __init__(self, model, params, kind="name"):
        self._model = model
        self._params = dict(params)  # name -> parameter number
        self._kind = kind  # what a name names, for the error of an unknown one

    def __getitem__(self, name):
        if name not in self._params:
            raise _names.unknown(self._kind, name, self._params)
        return self._model._param_value(self._params[name])

    def __setitem__(self, name, value):
        if name not in self._params:
            raise _names.unknown(self._kind, name, self._params)
        self._model._set_param(self._params[name], value)

    def __iter__(self):
        return iter(self._params)

    def __len__(self):
        return len(self._params)

    def __contains__(self, name):
        return name in self._params

    def keys(self):
        return self._params.keys()

    def items(self):
        return [(k, self[k]) for k in self._params]

    def values(self):
        return [self[k] for k in self._params]

    def __repr__(self):
        return repr(dict(self.items()))


class _StepConstants:
    """model.constants: per step name, the settable view of its constants."""

    def __init__(self, model):
        self._model = model

    def __getitem__(self, step):
        return self._model._constant_view(step)

    def __iter__(self):
        return iter(self._model.steps)

    def __len__(self):
        return len(self._model.steps)

    def keys(self):
        return list(self._model.steps)

    def items(self):
        return [(s, self[s]) for s in self._model.steps]

    def __repr__(self):
        return repr({s: dict(v.items()) for s, v in self.items()})


class Model:
    """A simulation file's model with the changes made to it (see the module
    documentation). Read-only: title, metabolites (names in analysed order),
    internal, steps, kinetic_types, stoichiometry, reduced_stoichiometry,
    link_matrix, conservation (matrix, totals), nindep, units, points,
    warnings (the ModelWarning of the file, issued when it was loaded).
    Settable: constants[step][name], concentrations[name] (initial), end_time,
    rtol, atol, ss_tolerance."""

    def __init__(self, text, name="<text>"):
        self._text = text
        self.name = name
        self._changes = {}
        # The model's own engine: it keeps the text loaded, so that later
        # calls with changed numbers only set them.
        self._ctx = _engine.Context()
        r = self._ctx.describe(self._text, [])
        # Said when the file is loaded; the caller of load() or loads() is
        # three frames above this one.
        self.warnings = _issue_warnings(r.get("warnings", ()), name, 3)
        self._desc = _raise_for(r)
        d = self._desc
        self.title = _decode(d["title"])
        self.metabolites = tuple(_decode(n) for n in d["metabolites"])
        self.steps = tuple(_decode(n) for n in d["steps"])
        self.kinetic_types = tuple(_decode(n) for n in d["kinetic_types"])
        self.kinetic_codes = tuple(d["kinetic_codes"])
        self.nindep = d["nindep"]
        self.nint = d["nint"]
        self.internal = tuple(i < self.nint for i in range(len(self.metabolites)))
        self.units = tuple(_decode(u) for u in d["units"])
        self.points = d["points"]
        self._nconst = len(d["constants"])
        self._names = self._parameter_names()

    # ---- the engine's view of the model

    def _change_list(self):
        return sorted(self._changes.items())

    def _describe(self):
        return _raise_for(self._ctx.describe(self._text, self._change_list()))

    def _fresh(self):
        if self._desc is None:
            self._desc = self._describe()
        return self._desc

    def _param_value(self, p):
        if p in self._changes:
            return self._changes[p]
        d = self._fresh()
        M = len(d["x0"])
        if p < M:
            return d["x0"][p]
        if p < M + self._nconst:
            return d["constants"][p - M]
        return d[("end_time", "rtol", "atol", "ss_tolerance")[p - M - self._nconst]]

    def _set_param(self, p, value):
        option = p - len(self.metabolites) - self._nconst
        if 0 <= option < len(_OPTION_PARAMS):
            self._changes[p] = _checked_option(_OPTION_PARAMS[option], value)
        else:
            self._changes[p] = _finite("a value", value)
        self._desc = None

    def _parameter_names(self):
        """Every parameter's name and number: the metabolites, "step:constant",
        the options."""
        d = self._desc
        names = {}
        for m, met in enumerate(self.metabolites):
            names[met] = m
        starts = list(d["constant_start"]) + [self._nconst]
        cnames = [_decode(n) for n in d["constant_names"]]
        self._constants_of = {}
        for s, step in enumerate(self.steps):
            own = {}
            for c in range(starts[s], starts[s + 1]):
                own[cnames[c]] = len(self.metabolites) + c
                names[f"{step}:{cnames[c]}"] = len(self.metabolites) + c
            self._constants_of[step] = own
        for k, opt in enumerate(_OPTION_PARAMS):
            names[opt] = len(self.metabolites) + self._nconst + k
        return names

    def _constant_view(self, step):
        return _Values(self, self._constants_of[_names.step_named(self.steps, step)], "constant")

    def _param(self, name):
        if isinstance(name, tuple) and len(name) == 2:
            name = f"{name[0]}:{name[1]}"
        if name not in self._names:
            raise _names.unknown("parameter", name, self._names)
        return self._names[name]

    # ---- attributes

    @property
    def text(self):
        """The simulation file's text as loaded (bytes)."""
        return self._text

    @property
    def constants(self):
        return _StepConstants(self)

    @property
    def events(self):
        """The events section: per event a dict of name, when (the trigger as
        written), set (target, value) pairs, priority, delay, at_execution,
        transient and fire_at_start; empty without a section."""
        return [dict(e) for e in self._fresh().get("events", ())]

    @property
    def concentrations(self):
        return _Values(self, {m: i for i, m in enumerate(self.metabolites)}, "metabolite")

    @concentrations.setter
    def concentrations(self, values):
        items = values.items() if hasattr(values, "items") else zip(self.metabolites, values)
        for name, v in items:
            self._set_param(self._param(name), v)

    def _option(k):
        def get(self):
            return self._param_value(len(self.metabolites) + self._nconst + k)

        def put(self, value):
            self._set_param(len(self.metabolites) + self._nconst + k, value)

        return property(get, put)

    end_time = _option(0)
    rtol = _option(1)
    atol = _option(2)
    ss_tolerance = _option(3)
    del _option

    @property
    def stoichiometry(self):
        return Labelled(self._fresh()["stoichiometry"], self.metabolites, self.steps)

    @property
    def reduced_stoichiometry(self):
        return Labelled(self._fresh()["reduced_stoichiometry"], self.metabolites[: self.nindep], self.steps)

    @property
    def link_matrix(self):
        return Labelled(self._fresh()["link_matrix"], self.metabolites[: self.nint], self.metabolites[: self.nindep])

    @property
    def conservation(self):
        """(matrix, totals): each row of matrix times the internal concentrations
        (by position) stays equal to its total, computed from the initial
        concentrations; one row per dependent metabolite."""
        d = self._fresh()
        rows = self.metabolites[self.nindep : self.nint]
        return Labelled(d["conservation"], rows, self.metabolites[: self.nint]), d["totals"]

    def __repr__(self):
        return f"<enzolt.Model {self.title!r}: {len(self.metabolites)} metabolites, {len(self.steps)} steps>"

    # ---- computations

    def simulate(self, end_time=None, points=None, grid="program"):
        """The time course (TimeCourse), as the program's time-course file of
        this model; end_time and points replace the model's for this call.
        grid="requested" puts every row at the time asked for: a call of the
        integrator that runs out of steps goes on to that time instead of
        moving it (the state and counts then differ from the program's file).
        A moved output time (grid="program") issues a ModelWarning."""
        if grid not in ("program", "requested"):
            raise ValueError(f"grid must be 'program' or 'requested', not {grid!r}")
        if points is not None and not 1 <= int(points) <= MAX_POINTS:
            raise ValueError(f"points must be 1..{MAX_POINTS}")
        if end_time is not None and not _finite("end_time", end_time) > 0:
            raise ValueError("end_time must be above 0")
        for name in ("end_time", "rtol", "atol"):
            if name != "end_time" or end_time is None:
                _checked_option(name, getattr(self, name))
        r = self._ctx.simulate(
            self._text,
            self._change_list(),
            math.nan if end_time is None else float(end_time),
            0 if points is None else int(points),
            grid == "requested",
        )
        tc = TimeCourse(_raise_for(r), self)
        _warn_moved(tc, r.get("moved_text", ""), self.name, 2)
        return tc

    def _steady(self):
        return _raise_for(self._ctx.steady_state(self._text, self._change_list()))

    def steady_state(self):
        """The steady-state search of the program's run of this model: after
        the time course when the file asks for one (else from every internal
        metabolite at 10 x ss_tolerance), Newton, and on failure the
        integration towards the steady state and Newton again."""
        return SteadyState(self._steady(), self)

    def control(self):
        """The control analysis at the steady state (Control); raises
        SteadyStateError when no steady state is found."""
        r = self._steady()
        ss = SteadyState(r, self)
        if not ss.converged:
            raise SteadyStateError(ss)
        return Control(r, self, ss)

    def save(self, path):
        """Writes the simulation file with the changed values in place of the
        numbers they replace; the rest of the text stays as loaded."""
        spans = self._fresh()["param_spans"]
        text = self._text
        for p, value in sorted(self._changes.items(), key=lambda kv: -spans[kv[0]][0]):
            start, end = spans[p]
            if start == end:
                raise ValueError(f"parameter {p} has no number of its own in the file")
            text = text[:start] + repr(float(value)).encode("ascii") + text[end:]
        with open(path, "wb") as f:
            f.write(text)

    def to_sbml(self, sidecar=None):
        """The model with its changes as an SBML Level 3 Version 2 document
        (str), as enzolt-export writes it; sidecar names the import sidecar
        of a model that enzolt-import wrote. Each note of the mapping is
        issued as a UserWarning. Raises NotImplementedError when the module
        was built without libSBML, RuntimeError when the model cannot be
        exported."""
        if not hasattr(_engine.Context, "to_sbml"):
            raise NotImplementedError("this build of enzolt has no SBML export (libSBML was not found)")
        side = b""
        if sidecar is not None:
            with open(sidecar, "rb") as f:
                side = f.read()
        r = _raise_for(self._ctx.to_sbml(self._text, self._change_list(), side))
        if r["code"] != 0:
            raise RuntimeError("cannot export the model: " + "; ".join(r["problems"]))
        for note in r["notes"]:
            warnings.warn(note, UserWarning, stacklevel=2)
        return r["sbml"]

    def scan(self, parameters=None, *, samples=None, seed=None, quantities=None):
        """A scan over named parameters, one run of the model's task per point.

        parameters maps a parameter name (a metabolite for its initial
        concentration, "step:constant", "end_time", "rtol", "atol",
        "ss_tolerance") to its range: (min, max, intervals) or (min, max,
        intervals, log) for a grid, whose first parameter varies fastest;
        (min, max) or (min, max, log) with samples=N for a random scan, seeded
        with seed (0..65535) when given. None runs the file's own scan.
        quantities names what each run gives (see docs/python.md); by default
        the internal concentrations and the fluxes. Floating-point errors give
        rows of NaN and are counted; they never raise."""
        if quantities is None:
            quantities = list(self.metabolites[: self.nint]) + [f"flux:{s}" for s in self.steps]
        coded = [self._quantity(q) for q in quantities]
        dims = []
        if parameters is None:
            mode = 0
        else:
            mode = 1 if samples is None else 2
            scanned = {}
            for name, ranges in parameters.items():
                d = self._dimension(name, ranges, mode)
                if d[0] in scanned:
                    raise ValueError(f"{name}: the parameter is scanned already, as {scanned[d[0]]!r}")
                scanned[d[0]] = name
                dims.append(d)
            if samples is not None and not 0 <= int(samples) <= 32767:
                raise ValueError("samples must be 0..32767")
            if mode == 1:
                count = 1
                for d in dims:
                    count *= d[3] + 1
                if count > MAX_POINTS:
                    raise ValueError(f"the grid has {count} points, more than {MAX_POINTS}")
        if seed is not None and not 0 <= int(seed) <= 65535:
            raise ValueError("seed must be 0..65535")
        r = self._ctx.scan(
            self._text,
            self._change_list(),
            mode,
            dims,
            0 if samples is None else int(samples),
            -1 if seed is None else int(seed),
            coded,
        )
        if "scan_error" in r:
            # A range the core's scan lines refuse, in the core's words.
            d, _, words = _decode(r["scan_error"]).partition(":")
            raise ValueError(f"{list(parameters)[int(d)]}: {words}")
        r = _raise_for(r)
        numbers = {v: k for k, v in self._names.items() if ":" in k or k in _OPTION_PARAMS or v < len(self.metabolites)}
        names = [numbers.get(p, str(p)) for p in r["params"]]
        grid = (self._fresh()["scan_mode"] if mode == 0 else mode) != 2
        logs = [numbers.get(d[0], str(d[0])) for d in dims if d[4]]
        quantities = [q if isinstance(q, str) else ":".join(q) for q in quantities]
        return ScanResult(r, names, quantities, self, grid, logs)

    def _dimension(self, name, ranges, mode):
        p = self._param(name)
        ranges = tuple(ranges)
        if mode == 1:
            if len(ranges) not in (3, 4):
                raise ValueError(f"{name}: a grid range is (min, max, intervals[, log])")
            lo, hi, n = _finite(name, ranges[0]), _finite(name, ranges[1]), int(ranges[2])
            log = bool(ranges[3]) if len(ranges) == 4 else False
            if not -32768 <= n <= 32767:
                raise ValueError(f"{name}: intervals must be 0..32767")
        else:
            if len(ranges) not in (2, 3):
                raise ValueError(f"{name}: a random range is (min, max[, log])")
            lo, hi, n = _finite(name, ranges[0]), _finite(name, ranges[1]), 0
            log = bool(ranges[2]) if len(ranges) == 3 else False
        # The core's own checks of a scan line (as the loader makes them).
        problem = self._ctx.check_scan(self._text, self._change_list(), [(p, lo, hi, n, log)])
        if isinstance(problem, dict):
            _raise_for(problem)
        if problem:
            raise ValueError(f"{name}: {_decode(problem).partition(':')[2]}")
        option = p - len(self.metabolites) - self._nconst
        if 0 <= option < len(_OPTION_PARAMS):
            for bound in (lo, hi):
                _checked_option(_OPTION_PARAMS[option], bound)
        return (p, lo, hi, n, log)

    def _quantity_names(self):
        """Every quantity name scan() takes, in its "kind:..." form."""
        mets, steps = self.metabolites, self.steps
        names = [f"{k}:{m}" for k in ("x", "x0", "tt") for m in mets] + [f"flux:{s}" for s in steps]
        for k in ("elasticity", "scaled_elasticity"):
            names += [f"{k}:{s}:{m}" for s in steps for m in mets]
        for k in ("ccc", "scaled_ccc"):
            names += [f"{k}:{m}:{s}" for m in mets for s in steps]
        for k in ("fcc", "scaled_fcc"):
            names += [f"{k}:{a}:{b}" for a in steps for b in steps]
        return names + list(self._names) + list(_TAIL_QUANTITIES)

    def _no_quantity(self, q):
        """KeyError for an unknown quantity: the module's name for one written
        as the doctor names it ("J(PFK)", "[A]"), else the closest names."""
        name = q if isinstance(q, str) else ":".join(map(str, q))
        doctor = _names.from_doctor(name, self.metabolites, self.steps)
        if doctor:
            return KeyError(f"no quantity {name!r}; as scan() names it: {' or '.join(map(repr, doctor))}")
        return _names.unknown("quantity", name, self._quantity_names())

    def _quantity(self, q):
        """A quantity name coded for the engine: (kind, i, j)."""
        parts = tuple(q) if isinstance(q, tuple) else None
        M, S, NC = len(self.metabolites), len(self.steps), self._nconst
        mets, steps = self.metabolites, self.steps

        def split(rest, first, second):
            for k in range(len(rest)):
                if rest[k] == ":" and rest[:k] in first and rest[k + 1 :] in second:
                    return rest[:k], rest[k + 1 :]
            raise self._no_quantity(q)

        if parts is None:
            if q in mets:
                parts = ("x", q)
            elif q in self._names:
                parts = ("param", q)
            elif q in _TAIL_QUANTITIES:
                parts = ("tail", q)
            else:
                kind, _, rest = q.partition(":")
                if kind in ("x", "x0", "flux", "tt"):
                    parts = (kind, rest)
                elif kind in ("elasticity", "scaled_elasticity"):
                    parts = (kind,) + split(rest, steps, mets)
                elif kind in ("ccc", "scaled_ccc"):
                    parts = (kind,) + split(rest, mets, steps)
                elif kind in ("fcc", "scaled_fcc"):
                    parts = (kind,) + split(rest, steps, steps)
                else:
                    raise self._no_quantity(q)
        kind = parts[0]
        try:
            if kind == "param":
                p = self._names[parts[1]]
                if p < M:
                    return (_QUANTITY_VAR, p, 0)
                if p < M + NC:
                    return (_QUANTITY_VAR, 2 * M + S + (p - M), 0)
                return (_QUANTITY_VAR, 2 * M + S + NC + 2 * S * M + S * S + (0, 5, 6, 7)[p - M - NC], 0)
            if kind == "tail":
                return (_QUANTITY_VAR, 2 * M + S + NC + 2 * S * M + S * S + _TAIL_QUANTITIES.index(parts[1]), 0)
            if kind == "x0":
                return (_QUANTITY_VAR, mets.index(parts[1]), 0)
            if kind == "x":
                return (_QUANTITY_VAR, M + mets.index(parts[1]), 0)
            if kind == "flux":
                return (_QUANTITY_VAR, 2 * M + steps.index(parts[1]), 0)
            if kind == "tt":
                return (_TRANSITION_TIME, mets.index(parts[1]), 0)
            base = 2 * M + S + NC
            if kind == "elasticity":
                return (_QUANTITY_VAR, base + steps.index(parts[1]) * M + mets.index(parts[2]), 0)
            if kind == "ccc":
                return (_QUANTITY_VAR, base + S * M + mets.index(parts[1]) * S + steps.index(parts[2]), 0)
            if kind == "fcc":
                return (_QUANTITY_VAR, base + 2 * S * M + steps.index(parts[1]) * S + steps.index(parts[2]), 0)
            if kind == "scaled_elasticity":
                return (_SCALED_ELAST, steps.index(parts[1]), mets.index(parts[2]))
            if kind == "scaled_ccc":
                return (_SCALED_CCC, mets.index(parts[1]), steps.index(parts[2]))
            if kind == "scaled_fcc":
                return (_SCALED_FCC, steps.index(parts[1]), steps.index(parts[2]))
        except (ValueError, IndexError):
            pass
        raise self._no_quantity(q)


def loads(text, name="<text>"):
    """The model of a simulation file's text (str or bytes); LoadError when
    the loader refuses it (line and column count in text)."""
    if isinstance(text, str):
        text = text.encode("utf-8", "surrogateescape")
    elif not isinstance(text, (bytes, bytearray, memoryview)):
        # bytes(n) of a number would be n zero bytes
        raise TypeError(f"loads() takes the text as str or bytes, not {type(text).__name__}")
    return Model(bytes(text), name)


def load(path):
    """The model of the simulation file at path; LoadError when the file
    cannot be read or the loader refuses it."""
    try:
        with open(path, "rb") as f:
            text = f.read()
    except OSError as e:
        error = MissingFileError if isinstance(e, builtins.FileNotFoundError) else LoadError
        raised = error(9, _engine.load_error_text(9), 0, 0, f"the file {path} cannot be opened or read")
        raised.errno, raised.filename = e.errno, e.filename
        raise raised from None
    return Model(text, str(path))


from ._builder import ModelBuilder, Rate  # noqa: E402 (uses load and Model above)
from ._sbml import HAVE_SBML_IMPORT, SbmlImportError, import_sbml  # noqa: E402 (uses loads above)

# The random scans' generator starts as the program's does: seeded once with
# the low 16 bits of the time.
_engine.seed(int(time.time()) & 0xFFFF)
