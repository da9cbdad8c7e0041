"""SBML models into the package through the importer's own library: the
simulation file it writes is loaded as any other, its sidecar comes back as a
dict, its notes as warnings and its refusals as one error listing every
problem."""

import json
import math
import numbers
import os
import warnings

from . import _engine
from ._builder import loads_for_caller
from ._names import unknown
from ._warnings import ModelWarning


# False in a module built without libSBML (import_sbml then says why).
HAVE_SBML_IMPORT = _engine.SBML_IMPORTER is None


class SbmlImportError(Exception):
    """An SBML document the importer cannot read (unreadable True) or that a
    simulation file cannot express: problems lists every one as (element,
    reason), in the order of the document."""

    def __init__(self, problems, unreadable, source):
        self.problems = [tuple(p) for p in problems]
        self.unreadable = unreadable
        lines = [f"{e}: {r}" if e else r for e, r in self.problems]
        what = "cannot be read" if unreadable else "cannot be expressed as a simulation file"
        super().__init__(f"{source} {what}:\n  " + "\n  ".join(lines))


def _real(name, v):
    if isinstance(v, bool) or not isinstance(v, numbers.Real) or not math.isfinite(float(v)):
        raise TypeError(f"import_sbml: {name} needs a finite number, not {v!r}")
    return float(v)


def _whole(name, v):
    if isinstance(v, bool) or not isinstance(v, numbers.Integral):
        raise TypeError(f"import_sbml: {name} needs an integer, not {v!r}")
    return int(v)


def _text(name, v):
    if not isinstance(v, str):
        raise TypeError(f"import_sbml: {name} needs a str, not {type(v).__name__}")
    return v


def _flag(name, v):
    if not isinstance(v, (bool, numbers.Integral)) or int(v) not in (0, 1):
        raise TypeError(f"import_sbml: {name} needs True or False, not {v!r}")
    return bool(v)


# The importer's options by the names of its command line.
_OPTIONS = {
    "title": _text,
    "end": _real,
    "points": _whole,
    "reltol": _real,
    "abstol": _real,
    "ssres": _real,
    "adams": _whole,
    "bdf": _whole,
    "colwidth": _whole,
    "units": None,
    "data": _text,
    "dyn": _flag,
    "ss": _flag,
    "report": _flag,
    "trace": _flag,
    "keep_laws": _flag,
}


def _options(given):
    out = {}
    for key, value in given.items():
        if key not in _OPTIONS:
            raise unknown("option", key, _OPTIONS, TypeError)
        if key == "units":
            if isinstance(value, str) or len(value) != 2:
                raise TypeError(f"import_sbml: units needs (concentration unit, time unit), not {value!r}")
            out["conc_unit"], out["time_unit"] = (_text("units", u) for u in value)
        else:
            out[key] = _OPTIONS[key](key, value)
    return out


def import_sbml(source, **options):
    """(Model, info) of an SBML document: source is a path (str or
    os.PathLike) or the document's text (str starting with "<", or bytes).
    options are the importer's: title, end, points, reltol, abstol, ssres,
    adams, bdf, colwidth, units=(conc, time), data (the data file's name),
    dyn, ss, report, trace, keep_laws. info is the sidecar (what each
    metabolite and step stands for), the importer's notes and warnings are
    issued as ModelWarning. SbmlImportError lists every problem of a document
    that is refused; ValueError every option out of its range."""
    if not HAVE_SBML_IMPORT:
        raise RuntimeError(f"import_sbml is not available in this build of the module: {_engine.SBML_IMPORTER}")
    if isinstance(source, bytes):
        is_path, text, name = False, source.decode("utf-8", "surrogateescape"), "<sbml>"
    elif isinstance(source, str) and source.lstrip().startswith("<"):
        is_path, text, name = False, source, "<sbml>"
    elif isinstance(source, (str, os.PathLike)):
        is_path, text, name = True, os.fspath(source), os.fspath(source)
        if not os.path.isfile(text):
            raise FileNotFoundError(f"import_sbml: no SBML file {text!r}")
    else:
        raise TypeError(f"import_sbml takes a path or the document's text, not {type(source).__name__}")
    coded = _options(options)
    if not is_path:
        coded["source_name"] = "model"
    status, simulation, sidecar, notes, said, problems = _engine.import_sbml(text, is_path, coded)
    if status == 3:
        raise ValueError("import_sbml: " + "; ".join(reason for _, reason in problems))
    if status != 0:
        raise SbmlImportError(problems, status == 1, name)
    for note in list(notes) + list(said):
        warnings.warn(ModelWarning(note, item="the SBML import", file=name), stacklevel=2)
    return loads_for_caller(simulation, name, 2), json.loads(sidecar)
