"""Helpers of the Python module's tests: the program run on a simulation file
whose options are rewritten so that its time-course and data files carry
every digit, and readers of those files."""

import os
import subprocess
import tempfile

import numpy as np

import enzolt

SOURCE_DIR = os.environ.get("ENZOLT_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
EXE = os.environ.get("ENZOLT_EXE", "enzolt")
EXAMPLES = os.path.join(SOURCE_DIR, "examples")
SCALE_UNDEFINED = 3.4028234663852886e38

# Column width of the rewritten files: precision 16, so every double is
# written with 17 significant digits and reads back exactly.
WIDTH = 24


def example(name):
    return os.path.join(EXAMPLES, name)


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def option_lines(text, model):
    """The parameter section's task lines of text: (start of option line A,
    the lines A, B, C, the data file line, the data column lines, and the
    scan header with everything after it)."""
    p = model._desc["param_spans"][model._param("end_time")][0]
    start = text.rfind(b"\n", 0, p) + 1
    lines = text[start:].split(b"\n")
    a, b, c, datfile = lines[0], lines[1], lines[2], lines[3]
    ndatcol = int(c.split()[6])
    columns = lines[4 : 4 + ndatcol]
    rest = b"\n".join(lines[4 + ndatcol :])
    return start, a, b, c, datfile, columns, rest


def rewrite(text, model, *, dyn=None, ss=None, columns=(), unscaled=1, when=1, scan_mode=0):
    """text with the report off, tracing off, the data file out.dat with the
    given (quantity number, title) columns at width WIDTH, no titles, the time
    course and steady state switched as asked (None keeps the file's), and the
    scan header's mode set to scan_mode (its scan and link lines kept)."""
    start, a, _b, _c, _datfile, _cols, rest = option_lines(text, model)
    fa = a.split()
    fa[0] = b"0"
    if dyn is not None:
        fa[1] = b"1" if dyn else b"0"
    if ss is not None:
        fa[9] = b"1" if ss else b"0"
    dat = 1 if columns else 0
    c = f"{dat} 0 {WIDTH} 2 {unscaled} {when} {len(columns)} 0 0".encode()
    cols = b"".join(f"{q} {title}\n".encode() for q, title in columns)
    header, _, after = rest.partition(b"\n")
    fh = header.split()
    fh[0] = str(scan_mode).encode()
    return (
        text[:start]
        + b" ".join(fa)
        + b"\n0 0 0 0 0 0 0\n"
        + c
        + b"\nout.dat\n"
        + cols
        + b" ".join(fh)
        + b"\n"
        + after
    )


def program_files(text, name="model", options=()):
    """Runs the program on text as NAME.sim in a fresh folder; returns its
    standard output and every file it wrote ({name: bytes})."""
    with tempfile.TemporaryDirectory() as d:
        with open(os.path.join(d, name + ".sim"), "wb") as f:
            f.write(text)
        with open(os.path.join(d, "list.lst"), "w") as f:
            f.write(name + "\n")
        env = dict(os.environ, TERM="dumb")
        proc = subprocess.run([EXE, *options, "list.lst"], cwd=d, capture_output=True, env=env, timeout=300)
        written = {n: read_bytes(os.path.join(d, n)) for n in os.listdir(d) if n not in (name + ".sim", "list.lst")}
        return proc.stdout.decode("latin-1"), written


def run_program(text, name="model", options=()):
    """Runs the program on text as NAME.sim in a fresh folder; returns its
    standard output, the time-course file and the data file (bytes, b"" when
    not written)."""
    stdout, written = program_files(text, name, options)
    return stdout, written.get(name + ".dyn", b""), written.get("out.dat", b"")


def numbers(block):
    """The lines of a column file as rows of floats; an empty line is None."""
    rows = []
    for line in block.decode("ascii").split("\n")[:-1]:
        rows.append([float(v) for v in line.split()] if line.strip() else None)
    return rows


def quantity_numbers(model):
    """Quantity numbers of the model: a dict of the groups x, flux, elast,
    ccc, fcc (arrays of numbers in the quantity table) and the tail."""
    M, S, NC = len(model.metabolites), len(model.steps), model._nconst
    base = 2 * M + S + NC
    return {
        "x": np.arange(M, 2 * M),
        "flux": np.arange(2 * M, 2 * M + S),
        "elast": np.arange(base, base + S * M).reshape(S, M),
        "ccc": np.arange(base + S * M, base + 2 * S * M).reshape(M, S),
        "fcc": np.arange(base + 2 * S * M, base + 2 * S * M + S * S).reshape(S, S),
        "tail": np.arange(base + 2 * S * M + S * S, base + 2 * S * M + S * S + 8),
    }


def same_bits(a, b):
    """Equal arrays, NaN matching NaN, 0.0 and -0.0 told apart."""
    a, b = np.asarray(a, dtype=float), np.asarray(b, dtype=float)
    return a.shape == b.shape and a.tobytes() == b.tobytes()


def undefined_as_nan(a):
    a = np.array(a, dtype=float)
    a[a == SCALE_UNDEFINED] = np.nan
    return a


def fixture(removal_type=3, removal_constants="0.5", a0="0.0", options_a="0 1 10 10.0 1e-6 1e-12 1e-9 12 5 0",
            scans=(), scan_mode="0 0"):
    """A constant supply of A and its removal to the external Z, as text."""
    lines = [
        "version 2.05",
        "python fixture",
        "2 2",
        "1 -1",
        "0 1",
        "1 0 supply",
        f"{removal_type} 0 removal",
        "1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0",
        "-1 2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0",
        "0 0",
        "0 0",
        "1 A",
        "0 Z",
        "supply 1.0",
        f"removal {removal_constants}",
        a0,
        "0.0",
        "mM s",
        options_a,
        "0 0 0 0 0 0 0",
        "0 0 12 0 0 0 0 0 0",
        "out.dat",
        f"{scan_mode} 0 {len(scans)} 0",
    ]
    lines += list(scans)
    return ("\n".join(lines) + "\n").encode()


def load_text(text):
    return enzolt.loads(text)
