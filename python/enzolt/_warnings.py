"""The loader's warnings of a simulation file as Python warnings: what the
model doctor finds probably wrong, said when the file is loaded."""

import warnings


class ModelWarning(UserWarning):
    """Something probably wrong in a simulation file that loads: the text,
    where it stands (line and column from 1, 0 when it has no place), the
    item it concerns, what to check (hint) and further explaining lines
    (details). warnings.filterwarnings("error", category=enzolt.ModelWarning)
    turns them into errors."""

    def __init__(self, text, line=0, column=0, item="", hint="", details=(), file="<text>"):
        self.text = text
        self.line = line
        self.column = column
        self.item = item
        self.hint = hint
        self.details = tuple(details)
        self.file = file
        where = f"{file}:{line}:{column}" if line else file
        super().__init__(f"{where}: {text}")


def issue(found, file, stacklevel):
    """Each warning of found (the engine's tuples) issued as a ModelWarning,
    stacklevel counted from the caller; returns them as a tuple."""
    issued = []
    for line, column, item, text, hint, details in found:
        w = ModelWarning(text, line, column, item, hint, details, file)
        warnings.warn(w, stacklevel=stacklevel + 1)
        issued.append(w)
    return tuple(issued)


def warn_moved(course, text, file, stacklevel):
    """A ModelWarning when the time course course moved output times (text:
    the first move in the program's words), stacklevel counted from the
    caller; the time course keeps its moved rows in course.moved."""
    if len(course.moved) == 0:
        return
    w = ModelWarning(text, 0, 0, "the time course", "rows from the first moved one on are not at the times asked for; "
                     "simulate(grid=\"requested\") keeps them", (), file)
    warnings.warn(w, stacklevel=stacklevel + 1)
