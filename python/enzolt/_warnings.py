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
