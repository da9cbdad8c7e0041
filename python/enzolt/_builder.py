"""Models built by name: metabolites, steps with reactions written as text,
laws by their kinetic type's name or code or as rate expressions, task
options, data columns and scans by name. The builder writes the simulation
file (stoichiometry, slot layouts, definition blocks, version line, quantity
and parameter numbers) and build() loads it through the loader, so every check
of loading applies to the result.

The numbers that depend on the analysed order (constant lines, data columns,
scanned and linked parameters) are taken from a first load of the model's
topology: the loader's own analysis decides them."""

import math
import numbers
import os
import re
import subprocess
import warnings

from . import _engine, loads
from ._names import unknown

_VERSION_LINE = "version 2.05"
MAX_ITEMS = 45  # metabolites, steps
MAX_SLOTS = 20  # participants of one step
MAX_NAME = 20  # metabolite and step names
MAX_TITLE = 255
MAX_UNIT = 31
MAX_DATA_FILE = 149
_ARROWS = ("<->", "<=>", "->", "=>")

# code -> (name, substrates, products, modifiers, constant names)
_TYPES = {code: (name, ns, np, nm, tuple(c)) for code, name, ns, np, nm, c in _engine.KINETIC_TYPES}
_MASS_ACTION = "mass action"


def _fail(where, message, error=ValueError):
    raise error(f"{where}: {message}")


def _number(where, value):
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        _fail(where, f"a number is needed, not {type(value).__name__} {value!r}", TypeError)
    v = float(value)
    if not math.isfinite(v):
        _fail(where, f"must be a finite number, not {v!r}")
    return v


def _integer(where, value, lo, hi):
    if isinstance(value, bool) or not isinstance(value, numbers.Integral):
        _fail(where, f"an integer is needed, not {type(value).__name__} {value!r}", TypeError)
    if not lo <= int(value) <= hi:
        _fail(where, f"must be {lo}..{hi}, not {int(value)}")
    return int(value)


def _switch(where, value):
    if not isinstance(value, (bool, numbers.Integral)) or int(value) not in (0, 1):
        _fail(where, f"True or False is needed, not {value!r}", TypeError)
    return int(value)


def _word(where, value, limit):
    """One blank-free word of 1..limit characters."""
    if not isinstance(value, str):
        _fail(where, f"a str is needed, not {type(value).__name__}", TypeError)
    if not value or len(value) > limit or any(c.isspace() for c in value):
        _fail(where, f"{value!r} is not one word of 1 to {limit} characters without blanks")
    return value


def _line(where, value, limit):
    """Text for one line of the file: no line breaks, at most limit characters."""
    if not isinstance(value, str):
        _fail(where, f"a str is needed, not {type(value).__name__}", TypeError)
    if any(c in value for c in "\r\n\f") or len(value) > limit:
        _fail(where, f"{value!r} must be one line of at most {limit} characters")
    return value


def _real(v):
    """A text that reads back to the same double: Python's own, or, when that
    is long, a shorter exponent form (3e7 for 30000000.0); exponents without
    a plus sign or leading zeros."""
    v = float(v)
    plain = repr(v)
    for digits in range(17):
        short = f"{v:.{digits}e}"
        if float(short) == v:
            break
    short, plain = (re.sub(r"e\+?(-?)0*(\d)", r"e\1\2", t) for t in (short, plain))
    return short if len(plain) > 8 and len(short) < len(plain) else plain


def _listed(seq):
    return ", ".join(seq) if seq else "none"


def _counted(n, word):
    return f"{n} {word}" + ("" if n == 1 else "s")


class Rate:
    """A user-defined rate law: an expression over the law's own symbols, which
    the expression compiler turns into a definition block. substrates,
    products and modifiers are matched in order with the step's substrates
    (in the order its reaction names them, a coefficient n counting n times),
    products and modifiers; constants give the order of the step's constants
    (by default the order in which the first step using the law gives them).
    name (up to 63 characters) is the law's name in the file; by default the
    first step's name. Steps that use equal laws share one."""

    def __init__(self, expression, *, substrates=(), products=(), modifiers=(), constants=None, name=None):
        self.expression = _line("Rate: expression", expression, 10_000).strip()
        if "#" in self.expression:
            _fail("Rate: expression", "'#' has no meaning in a rate expression")
        self.substrates = self._symbols("substrates", substrates)
        self.products = self._symbols("products", products)
        self.modifiers = self._symbols("modifiers", modifiers)
        self.constants = None if constants is None else self._symbols("constants", constants)
        self.name = None if name is None else _line("Rate: name", name, 63)
        if self.name is not None and ("#" in self.name or not self.name.strip()):
            _fail("Rate: name", f"{name!r} is not a name for a law")

    @staticmethod
    def _symbols(what, names):
        if isinstance(names, str):
            names = [names]
        out = []
        for s in names:
            if not isinstance(s, str) or not s or any(c.isspace() or c in ",#" for c in s):
                _fail(f"Rate: {what}", f"{s!r} is not a symbol name")
            out.append(s)
        return tuple(out)

    def __repr__(self):
        return f"Rate({self.expression!r}, substrates={list(self.substrates)}, products={list(self.products)})"


def _compiler():
    return os.path.join(os.path.dirname(os.path.abspath(__file__)), "enzolt-udf")


def compile_rate(where, name, rate, constants):
    """The definition block of rate (named name, with these constants) as the
    expression compiler writes it."""
    source = (
        f"name: {name}\nsubstrates: {' '.join(rate.substrates)}\nproducts: {' '.join(rate.products)}\n"
        f"modifiers: {' '.join(rate.modifiers)}\nconstants: {' '.join(constants)}\nrate: {rate.expression}\n"
    )
    tool = _compiler()
    if not os.path.exists(tool):
        _fail(where, f"the expression compiler is missing from the package ({tool})", RuntimeError)
    proc = subprocess.run([tool], input=source.encode(), capture_output=True, timeout=60)
    if proc.returncode == 0:
        return proc.stdout.decode()
    message = proc.stderr.decode(errors="replace").strip()
    m = re.match(r"enzolt-udf: standard input: line (\d+), column (\d+): (.*)", message)
    if m and int(m.group(1)) == 6:  # the rate line: point into the expression
        column = int(m.group(2)) - len("rate: ")
        _fail(where, f"{m.group(3)}\n  {rate.expression}\n  {' ' * max(column - 1, 0)}^")
    first = message.split("\n", 1)[0]
    _fail(where, re.sub(r"^enzolt-udf: standard input: (line \d+, column \d+: )?", "", first))


def _parse_side(where, text, metabolites):
    """The terms of one side of a reaction: [(metabolite, coefficient)]."""
    terms = []
    if not text.strip():
        return terms
    for term in re.split(r"\s\+\s", f" {text} "):
        words = term.split()
        if not words:
            _fail(where, f"an empty term between '+' signs in {text.strip()!r}")
        if len(words) == 2 and words[0].isdigit():
            coefficient, name = int(words[0]), words[1]
            if coefficient < 1 or coefficient > MAX_SLOTS:
                _fail(where, f"the coefficient of {name} must be 1..{MAX_SLOTS}, not {coefficient}")
        elif len(words) == 1:
            coefficient, name = 1, words[0]
        else:
            _fail(where, f"{term.strip()!r} is not a term: write '[coefficient] metabolite', terms apart by ' + '")
        if name not in metabolites:
            _fail(where, unknown("metabolite", name, metabolites).args[0], KeyError)
        terms.append((name, coefficient))
    return terms


def parse_reaction(where, reaction, metabolites):
    """(substrates, products) of "A + 2 B -> C": lists of (metabolite,
    coefficient), either side may be empty."""
    if not isinstance(reaction, str):
        _fail(where, f"a reaction string is needed, not {type(reaction).__name__}", TypeError)
    words = reaction.split()
    arrows = [k for k, w in enumerate(words) if w in _ARROWS]
    if len(arrows) != 1:
        _fail(where, f"{reaction!r} needs one arrow ('->'; '<->' reads the same) with blanks around it")
    pieces = [" ".join(words[: arrows[0]]), " ".join(words[arrows[0] + 1 :])]
    substrates = _parse_side(where, pieces[0], metabolites)
    products = _parse_side(where, pieces[1], metabolites)
    if not substrates and not products:
        _fail(where, f"{reaction!r} names no metabolite")
    return substrates, products


def _slots(terms):
    return sum(c for _, c in terms)


class _Step:
    def __init__(self, name, substrates, products, modifiers, code, law, constants, rate_name):
        self.name = name
        self.substrates = substrates
        self.products = products
        self.modifiers = modifiers
        self.code = code  # built-in code, or None for a rate expression
        self.law = law  # the Rate, for a rate expression
        self.constants = constants  # name -> value, in the law's order
        self.rate_name = rate_name


def _type_text(code):
    name, ns, np, nm, consts = _TYPES[code]
    return (
        f"{code} ({_counted(ns, 'substrate')}, {_counted(np, 'product')}"
        + (f", {_counted(nm, 'modifier')}" if nm else "")
        + f"; constants {_listed(consts)})"
    )


def _fits(code, ns, np):
    name, s, p, _, _ = _TYPES[code]
    if name == _MASS_ACTION:
        return ns == s and np == p
    return ns >= s and np >= p


class ModelBuilder:
    """A model stated by name; text() is its simulation file, build() the
    Model loaded from it, save(path) writes it.

        b = enzolt.ModelBuilder("two steps", units=("mM", "s"))
        b.metabolite("A", 0.0)
        b.metabolite("Z", 0.0, external=True)
        b.step("supply", "-> A", law="constant rate", k=1.0)
        b.step("removal", "A -> Z", law="mass action", k=0.5)
        m = b.build()

    Each call checks its arguments and raises ValueError, TypeError or
    KeyError naming the step and the argument; each returns the builder."""

    def __init__(self, title, units=("mM", "s")):
        self.title = _line("ModelBuilder: title", title, MAX_TITLE)
        if isinstance(units, str) or len(units) != 2:
            _fail("ModelBuilder: units", f"(concentration unit, time unit) is needed, not {units!r}", TypeError)
        self.units = tuple(_word("ModelBuilder: units", u, MAX_UNIT) for u in units)
        self._metabolites = {}  # name -> (initial, external)
        self._steps = []
        self._rates = {}  # law name -> (Rate, constants, block)
        self._options = dict(_DEFAULT_OPTIONS)
        self._given = set()  # options set by name
        self._columns = []  # (quantity name, title)
        self._scan = (0, 0, [])  # mode, samples, [(parameter, ranges)]
        self._links = []  # (parameter, master, factor)

    # ---- the model

    def metabolite(self, name, initial=0.0, external=False):
        """A metabolite with its initial concentration (its fixed value when
        external). Metabolites are declared before the steps that use them."""
        where = f"metabolite {name!r}"
        _word(f"{where}: name", name, MAX_NAME)
        if name.isdigit() or name == "+" or any(a in name for a in _ARROWS):
            _fail(f"{where}: name", "a number, '+' or an arrow cannot name a metabolite")
        if name in self._metabolites:
            _fail(f"{where}: name", "is declared twice")
        if len(self._metabolites) >= MAX_ITEMS:
            _fail(where, f"a model has at most {MAX_ITEMS} metabolites")
        self._metabolites[name] = (_number(f"{where}: initial", initial), _switch(f"{where}: external", external))
        return self

    def step(self, name, reaction, law, *, modifiers=(), constants=None, **named):
        """A step: its name (up to 20 characters), its reaction ("A + 2 B ->
        C"; a coefficient n makes the metabolite take part n times) and its
        law: a built-in kinetic type by its name ("Reversible
        Michaelis-Menten"; "mass action" and "constant rate" take the type
        that fits the reaction and the constants) or code (22), or a Rate.
        modifiers: the type's modifiers in order. The constants by the law's
        own names, as keywords or as a dict in constants (for names such as
        "Ki'", which may also be written Ki_)."""
        where = f"step {name!r}"
        _line(f"{where}: name", name, MAX_NAME)
        if not name.strip() or name != name.lstrip():
            _fail(f"{where}: name", "must not be empty or start with a blank")
        if any(s.name == name for s in self._steps):
            _fail(f"{where}: name", "is used by another step")
        if len(self._steps) >= MAX_ITEMS:
            _fail(where, f"a model has at most {MAX_ITEMS} steps")
        substrates, products = parse_reaction(f"{where}: reaction", reaction, list(self._metabolites))
        if _slots(substrates) + _slots(products) > MAX_SLOTS:
            _fail(f"{where}: reaction", f"a step has at most {MAX_SLOTS} participants, counting coefficients")
        if isinstance(modifiers, str):
            modifiers = [modifiers]
        modifiers = list(modifiers)
        for mod in modifiers:
            if mod not in self._metabolites:
                _fail(f"{where}: modifiers", unknown("metabolite", mod, self._metabolites).args[0], KeyError)
        if len(set(modifiers)) != len(modifiers):
            _fail(f"{where}: modifiers", f"a metabolite is named twice in {modifiers}")
        given = dict(constants or {})
        for key in named:
            if key in given:
                _fail(f"{where}: constants", f"{key!r} is given twice")
        given.update(named)
        if not any(self._net(m, substrates, products) for m, (_, external) in self._metabolites.items() if not external):
            _fail(f"{where}: reaction", "changes no internal metabolite: the analysis would drop the step and its constants")
        ns, np = _slots(substrates), _slots(products)
        if isinstance(law, Rate):
            code, rate_name, order = None, *self._user_law(where, name, law, given, ns, np, len(modifiers))
        else:
            code = self._builtin_law(where, law, ns, np, given)
            rate_name = None
            _, _, _, nm, order = _TYPES[code]
            if len(modifiers) != nm:
                _fail(f"{where}: modifiers", f"type {_type_text(code)} takes {_counted(nm, 'modifier')}, not {len(modifiers)}")
        values = self._constants(where, order, given)
        self._steps.append(_Step(name, substrates, products, modifiers, code, law, values, rate_name))
        return self

    @staticmethod
    def _net(metabolite, substrates, products):
        """The stoichiometric coefficient of metabolite in a step."""
        return sum(c for n, c in products if n == metabolite) - sum(c for n, c in substrates if n == metabolite)

    @staticmethod
    def _builtin_law(where, law, ns, np, given):
        """The code of a built-in law given by name or code, checked against
        the reaction's substrates and products."""
        if isinstance(law, bool) or not isinstance(law, (numbers.Integral, str)):
            _fail(f"{where}: law", f"a kinetic type's name or code or an enzolt.Rate is needed, not {law!r}", TypeError)
        counts = f"{_counted(ns, 'substrate')} and {_counted(np, 'product')}"
        if isinstance(law, numbers.Integral):
            if int(law) not in _TYPES:
                _fail(f"{where}: law", f"no built-in kinetic type {int(law)}; the codes are 1..32 and 34")
            code = int(law)
            if not _fits(code, ns, np):
                _fail(f"{where}: law", f"type {_type_text(code)} does not fit a reaction of {counts}")
            return code
        family = [c for c, t in _TYPES.items() if t[0].lower() == law.strip().lower()]
        if not family:
            known = sorted({t[0] for t in _TYPES.values()})
            _fail(f"{where}: law", unknown("kinetic type", law, known).args[0], KeyError)
        fitting = [c for c in family if _fits(c, ns, np)]
        if not fitting:
            _fail(f"{where}: law", f"no type named {law!r} fits a reaction of {counts}: "
                  + "; ".join(_type_text(c) for c in family))
        chosen = [c for c in fitting if set(_TYPES[c][4]) == set(_canonical(given, _TYPES[c][4]))]
        exact = [c for c in chosen if _TYPES[c][1:3] == (ns, np)]
        if len(chosen) == 1 or len(exact) == 1:
            return chosen[0] if len(chosen) == 1 else exact[0]
        if len(fitting) == 1:
            return fitting[0]
        _fail(f"{where}: law", f"{law!r} with these constants is one of several types; give its code: "
              + "; ".join(_type_text(c) for c in (chosen or fitting)))

    def _user_law(self, where, step_name, rate, given, ns, np, nmod):
        """(law name, constant order) of a rate expression, compiled once per
        law; checked against the reaction and the modifiers."""
        if ns < len(rate.substrates) or np < len(rate.products):
            _fail(f"{where}: law", f"the rate takes {_counted(len(rate.substrates), 'substrate')} and "
                  f"{_counted(len(rate.products), 'product')}; the reaction has {ns} and {np}")
        if nmod != len(rate.modifiers):
            _fail(f"{where}: modifiers", f"the rate takes {_counted(len(rate.modifiers), 'modifier')}, not {nmod}")
        name = rate.name if rate.name is not None else step_name.strip()
        for law_name, (known, order, _) in self._rates.items():
            if known is rate or _same_rate(known, rate, name, law_name):
                return law_name, order
        if name in self._rates:
            _fail(f"{where}: law", f"another rate law is named {name!r}; give this one a name of its own")
        order = rate.constants if rate.constants is not None else tuple(_canonical(given, given))
        block = compile_rate(f"{where}: law", name, rate, order)
        self._rates[name] = (rate, order, block)
        return name, order

    @staticmethod
    def _constants(where, order, given):
        given = {_primed(k, order): v for k, v in given.items()}
        strange = [k for k in given if k not in order]
        if strange:
            _fail(f"{where}: constants", unknown("constant", strange[0], order).args[0], KeyError)
        missing = [k for k in order if k not in given]
        if missing:
            _fail(f"{where}: constants", f"missing {_listed(missing)}; the law's constants are {_listed(order)}")
        return {k: _number(f"{where}: constant {k}", given[k]) for k in order}

    # ---- the task

    def options(self, **options):
        """Task options by name: end_time, points, rtol, atol, ss_tolerance,
        time_course, steady_state, trace, adams_order, bdf_order; the report:
        report, report_structure, report_log_elasticities, report_elasticities,
        report_scaled, report_unscaled; the data file: data, data_file,
        separator ("blank", "comma", "tab"), column_width, titles ("start",
        "end", "none"), data_unscaled, data_when ("time course", "steady
        state"), append, quote."""
        for key, value in options.items():
            if key not in _OPTION_CHECKS:
                _fail("options", unknown("option", key, _OPTION_CHECKS).args[0], KeyError)
            self._options[key] = _OPTION_CHECKS[key](f"options: {key}", value)
            self._given.add(key)
        return self

    def data_columns(self, columns):
        """The data file's columns, each a quantity name as enzolt-check
        --quantities prints it ("[S1]", "J(E1)", "Vf(E1)", "CJ(E1,E2)", "tend",
        ...) or (name, title); the title defaults to the name. Switches the
        data file on unless options(data=False) says otherwise."""
        out = []
        names = quantity_names(self._probe("data_columns"))
        for k, c in enumerate([columns] if isinstance(columns, str) else columns):
            name, title = (c, c) if isinstance(c, str) else tuple(c)
            if name not in names:
                _fail(f"data_columns: column {k + 1}", unknown("quantity", name, names).args[0], KeyError)
            out.append((name, _line(f"data_columns: column {k + 1}: title", title, 10_000)))
        self._columns = out
        if "data" not in self._given:
            self._options["data"] = 1
        return self

    def scan(self, parameters, *, samples=None):
        """The file's scan, parameters by name as Model.scan takes them: a grid
        {name: (min, max, intervals[, log])}, the first varying fastest, or
        with samples=N a random scan {name: (min, max[, log])}."""
        probe = self._probe("scan")
        mode = 1 if samples is None else 2
        if samples is not None:
            samples = _integer("scan: samples", samples, 0, 32767)
        dims = []
        for name, ranges in dict(parameters).items():
            try:
                probe._dimension(name, ranges, mode)
            except (KeyError, ValueError, TypeError) as e:
                raise type(e)(f"scan: {e.args[0] if e.args else e}") from None
            dims.append((name, tuple(ranges)))
        self._scan = (mode if dims else 0, samples or 0, dims)
        return self

    def link(self, parameter, master, factor):
        """Before every run, parameter := factor x master (both by name)."""
        probe = self._probe("link")
        for what, name in (("parameter", parameter), ("master", master)):
            try:
                probe._param(name)
            except KeyError as e:
                _fail(f"link: {what}", e.args[0], KeyError)
        self._links.append((parameter, master, _number("link: factor", factor)))
        return self

    # ---- the file

    def text(self):
        """The simulation file (str)."""
        probe = self._probe("text")
        return self._write(probe)

    def save(self, path):
        with open(path, "w", encoding="utf-8", newline="\n") as f:
            f.write(self.text())

    def build(self):
        """The Model loaded from text() (LoadError when the loader refuses it)."""
        return loads_for_caller(self.text(), self.title, 2)

    def _probe(self, caller):
        """The model of the topology as the loader reads and analyses it, with
        every constant line full enough for any step."""
        if not self._steps:
            _fail(caller, "the model has no step yet: state the metabolites and steps first")
        width = max([len(s.constants) for s in self._steps] + [1])
        with warnings.catch_warnings():  # what loading warns of is said when the model is built
            warnings.simplefilter("ignore")
            return loads(self._write(None, probe_width=width))

    def _write(self, probe, probe_width=0):
        mets = list(self._metabolites)
        index = {m: k for k, m in enumerate(mets)}
        steps = self._steps
        laws = list(self._rates)
        out = [_VERSION_LINE, self.title, f"{len(steps)} {len(mets)}"]
        for m in mets:
            out.append(" ".join(str(self._net(m, s.substrates, s.products)) for s in steps))
        for s in steps:
            code = s.code if s.code is not None else 35 + laws.index(s.rate_name)
            out.append(f"{code} 0 {s.name}")
        for s in steps:
            slots = [-(index[n] + 1) for n, c in s.substrates for _ in range(c)]
            slots += [index[n] + 1 for n, c in s.products for _ in range(c)]
            out.append(" ".join(str(v) for v in slots + [0] * (MAX_SLOTS - len(slots))))
        for s in steps:
            out.append(" ".join(str(s.modifiers.index(m) + 1 if m in s.modifiers else 0) for m in mets))
        for m in mets:
            out.append(f"{0 if self._metabolites[m][1] else 1} {m}")
        text = "\n".join(out) + "\n"
        used = []
        for s in steps:
            if s.rate_name is not None and s.rate_name not in used:
                used.append(s.rate_name)
        text += "".join(self._rates[n][2] for n in laws if n in used)
        out = []
        if probe is None:
            out += [f"{_label(s.name)} " + " ".join(["0"] * probe_width) for s in steps]
        else:
            kept = {s.name: s for s in steps}
            for name in probe.steps:
                s = kept[name]
                out.append(" ".join([_label(s.name)] + [_real(v) for v in s.constants.values()]))
        out += [_real(self._metabolites[m][0]) for m in mets]
        out.append(" ".join(self.units))
        o = self._options
        out.append(
            f"{o['trace']} {o['time_course']} {o['points']} {_real(o['end_time'])} {_real(o['rtol'])} "
            f"{_real(o['atol'])} {_real(o['ss_tolerance'])} {o['adams_order']} {o['bdf_order']} {o['steady_state']}"
        )
        out.append(
            f"{o['report']} {o['report_structure']} 0 {o['report_log_elasticities']} {o['report_elasticities']} "
            f"{o['report_scaled']} {o['report_unscaled']}"
        )
        columns = self._columns if probe is not None else []
        out.append(
            f"{o['data']} {o['separator']} {o['column_width']} {o['titles']} {o['data_unscaled']} {o['data_when']} "
            f"{len(columns)} {o['append']} {o['quote']}"
        )
        out.append(o["data_file"])
        if columns:
            number = {n: q for q, n in enumerate(quantity_names(probe))}
            out += [f"{number[name]} {title}" for name, title in columns]
        mode, samples, dims = self._scan if probe is not None else (0, 0, [])
        links = self._links if probe is not None else []
        out.append(f"{mode} {samples} 0 {len(dims)} {len(links)}")
        for name, ranges in dims:
            p, lo, hi, n, log = probe._dimension(name, ranges, mode)
            out.append(f"{p} {_real(lo)} {_real(hi)} {n} {int(log)}")
        for name, master, factor in links:
            out.append(f"{probe._param(name)} {probe._param(master)} 1 {_real(factor)}")
        return text + "\n".join(out) + "\n"


def loads_for_caller(text, name, stacklevel):
    """loads(text), its warnings said at the caller stacklevel frames up
    (from the function that calls this one) rather than in the package."""
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        model = loads(text, name=name)
    for w in caught:
        warnings.warn(w.message, stacklevel=stacklevel + 1)
    return model


def _label(step_name):
    """A constant line's label: the step's name up to its first blank."""
    return step_name.split(" ", 1)[0]


def _primed(key, order):
    """Ki_ for Ki' when the law has Ki' and no Ki_."""
    if key.endswith("_") and key not in order and key[:-1] + "'" in order:
        return key[:-1] + "'"
    return key


def _canonical(given, order):
    return [_primed(k, order) for k in given]


def _same_rate(a, b, name_b, name_a):
    return (a.expression, a.substrates, a.products, a.modifiers, a.constants) == (
        b.expression,
        b.substrates,
        b.products,
        b.modifiers,
        b.constants,
    ) and name_a == name_b


def quantity_names(model):
    """The names of a loaded model's quantity table, in its order, as
    enzolt-check --quantities prints them."""
    d = model._desc
    mets, steps = model.metabolites, model.steps
    starts = list(d["constant_start"]) + [len(d["constant_names"])]
    out = [f"[{m}]0" for m in mets] + [f"[{m}]" for m in mets] + [f"J({s})" for s in steps]
    for k, s in enumerate(steps):
        out += [f"{c}({s})" for c in d["constant_names"][starts[k] : starts[k + 1]]]
    out += [f"e({s},[{m}])" for s in steps for m in mets]
    out += [f"CX([{m}],{s})" for m in mets for s in steps]
    out += [f"CJ({s},{t})" for s in steps for t in steps]
    return out + ["tend", "nst", "nfe", "nje", "hu", "reltol", "abstol", "ssres"]


def _choice(choices):
    def check(where, value):
        if value in choices:
            return choices[value]
        _fail(where, f"{value!r} is not one of {_listed(repr(c) for c in choices if isinstance(c, str))}")

    return check


def _positive(where, value):
    v = _number(where, value)
    if v <= 0:
        _fail(where, f"must be above 0, not {v!r}")
    return v


_OPTION_CHECKS = {
    "trace": _switch,
    "time_course": _switch,
    "points": lambda w, v: _integer(w, v, 1, 10_000_000),
    "end_time": _positive,
    "rtol": _positive,
    "atol": _positive,
    "ss_tolerance": _positive,
    "adams_order": lambda w, v: _integer(w, v, 1, 12),
    "bdf_order": lambda w, v: _integer(w, v, 1, 5),
    "steady_state": _switch,
    "report": _switch,
    "report_structure": _switch,
    "report_log_elasticities": _switch,
    "report_elasticities": _switch,
    "report_scaled": _switch,
    "report_unscaled": _switch,
    "data": _switch,
    "data_file": lambda w, v: _word(w, v, MAX_DATA_FILE),
    "separator": _choice({"blank": 0, "comma": 1, "tab": 2}),
    "column_width": lambda w, v: _integer(w, v, 8, 100),
    "titles": _choice({"start": 0, "end": 1, "none": 2}),
    "data_unscaled": _switch,
    "data_when": _choice({"time course": 0, "steady state": 1}),
    "append": _switch,
    "quote": _switch,
}

# A new model's task: the time course to 10 in 100 intervals and the steady
# state with its control analysis, the report on, no data file.
_DEFAULT_OPTIONS = {
    "trace": 0,
    "time_course": 1,
    "points": 100,
    "end_time": 10.0,
    "rtol": 1e-6,
    "atol": 1e-12,
    "ss_tolerance": 1e-9,
    "adams_order": 12,
    "bdf_order": 5,
    "steady_state": 1,
    "report": 1,
    "report_structure": 0,
    "report_log_elasticities": 0,
    "report_elasticities": 0,
    "report_scaled": 0,
    "report_unscaled": 0,
    "data": 0,
    "data_file": "model.dat",
    "separator": 0,
    "column_width": 12,
    "titles": 0,
    "data_unscaled": 0,
    "data_when": 0,
    "append": 0,
    "quote": 0,
}
