"""Lookups by name whose failures say what exists: the closest names and,
when they are few, all of them."""

import difflib

# Up to this many valid names are listed in full.
_LISTED = 30


def unknown(kind, name, names, error=KeyError):
    """error (KeyError or ValueError) for the name of a kind ("metabolite",
    "step", "quantity", ...) that is not among names."""
    names = [str(n) for n in names]
    kinds = kind[:-1] + "ies" if kind.endswith("y") else kind + "s"
    close = difflib.get_close_matches(str(name), names, n=3, cutoff=0.6)
    message = f"no {kind} {name!r}"
    if close:
        message += "; did you mean " + " or ".join(repr(c) for c in close) + "?"
    if len(names) <= _LISTED:
        message += f" (the {kinds}: " + (", ".join(names) if names else "none") + ")"
    else:
        message += f" (of {len(names)} {kinds})"
    return error(message)


def position(names, name, kind, error=ValueError):
    """The index of name in the sequence names, or error naming the closest."""
    try:
        return names.index(name)
    except ValueError:
        raise unknown(kind, name, names, error) from None


def step_named(steps, name):
    """The step a name means: the step of that name, or, as a kinetic-constant
    line's label does, the one step whose name before its first blank is it;
    KeyError naming the closest otherwise."""
    if name in steps:
        return name
    labelled = [s for s in steps if isinstance(name, str) and name and s.split(" ")[0] == name]
    if len(labelled) == 1:
        return labelled[0]
    raise unknown("step", name, steps, KeyError)


def from_doctor(name, metabolites, steps):
    """The module's names of a quantity written as the model doctor and the
    data-file titles name it: "[A]" x:A, "[A]0" x0:A, "J(s)" flux:s,
    "e(s,[A])", "CX([A],s)" and "CJ(a,b)" the coefficients (unscaled and
    scaled); an empty list for any other name."""
    import re

    mets, steps_ = set(metabolites), set(steps)
    m = re.fullmatch(r"\[(.+)\](0?)", name)
    if m and m.group(1) in mets:
        return [("x0:" if m.group(2) else "x:") + m.group(1)]
    m = re.fullmatch(r"J\((.+)\)", name)
    if m and m.group(1) in steps_:
        return ["flux:" + m.group(1)]
    m = re.fullmatch(r"e\((.+),\[(.+)\]\)", name)
    if m and m.group(1) in steps_ and m.group(2) in mets:
        return [f"elasticity:{m.group(1)}:{m.group(2)}", f"scaled_elasticity:{m.group(1)}:{m.group(2)}"]
    m = re.fullmatch(r"CX\(\[(.+)\],(.+)\)", name)
    if m and m.group(1) in mets and m.group(2) in steps_:
        return [f"ccc:{m.group(1)}:{m.group(2)}", f"scaled_ccc:{m.group(1)}:{m.group(2)}"]
    m = re.fullmatch(r"CJ\((.+)\)", name)
    if m:
        for k in range(len(m.group(1))):
            a, b = m.group(1)[:k], m.group(1)[k + 1 :]
            if m.group(1)[k] == "," and a in steps_ and b in steps_:
                return [f"fcc:{a}:{b}", f"scaled_fcc:{a}:{b}"]
    return []
