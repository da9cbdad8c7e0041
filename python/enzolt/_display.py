"""How the results show themselves: short reprs (shape, names, status, counts)
and, for notebooks, HTML tables cut to a size a screen can hold."""

import html

import numpy as np

# A table shows at most this many rows and columns; beyond, its first and last
# EDGE_ROWS rows (EDGE_COLUMNS columns) around an ellipsis.
MAX_ROWS = 30
EDGE_ROWS = 10
MAX_COLUMNS = 12
EDGE_COLUMNS = 5
# Names listed in a one-line repr before "...".
MAX_NAMES = 6


def number(v):
    """A value as a table cell: 6 significant digits; integers as they are."""
    if isinstance(v, (int, np.integer)):
        return str(int(v))
    return f"{float(v):.6g}"


def names(seq):
    seq = list(seq)
    shown = ", ".join(seq[:MAX_NAMES])
    return shown + (", ..." if len(seq) > MAX_NAMES else "")


def plural(n, word, words=None):
    return f"{n} " + (word if n == 1 else words or word + "s")


def _shown(n, limit, edge):
    """Indices of the rows (or columns) shown of n, None where the ellipsis goes."""
    if n <= limit:
        return list(range(n))
    return list(range(edge)) + [None] + list(range(n - edge, n))


class Table:
    """A table of cells by position: cell(i, j) gives the text of row i,
    column j; rows and columns are the labels."""

    def __init__(self, rows, columns, cell, corner=""):
        self.rows = [str(r) for r in rows]
        self.columns = [str(c) for c in columns]
        self.cell = cell
        self.corner = corner

    @classmethod
    def of(cls, values, rows, columns, corner=""):
        values = np.asarray(values)
        return cls(rows, columns, lambda i, j: number(values[i, j]), corner)

    def _grid(self):
        rows = _shown(len(self.rows), MAX_ROWS, EDGE_ROWS)
        columns = _shown(len(self.columns), MAX_COLUMNS, EDGE_COLUMNS)
        head = [self.corner] + ["..." if j is None else self.columns[j] for j in columns]
        body = []
        for i in rows:
            if i is None:
                body.append(["..."] * len(head))
            else:
                body.append([self.rows[i]] + ["..." if j is None else self.cell(i, j) for j in columns])
        return head, body

    def text(self):
        head, body = self._grid()
        widths = [max(len(line[k]) for line in [head] + body) for k in range(len(head))]
        lines = []
        for line in [head] + body:
            cells = [line[0].ljust(widths[0])] + [c.rjust(w) for c, w in zip(line[1:], widths[1:])]
            lines.append("  ".join(cells).rstrip())
        return "\n".join(lines)

    def html(self, caption=None):
        head, body = self._grid()
        e = html.escape
        out = ["<table>"]
        if caption:
            out.append(f"<caption>{e(caption)}</caption>")
        out.append("<thead><tr>" + "".join(f"<th>{e(c)}</th>" for c in head) + "</tr></thead><tbody>")
        for line in body:
            out.append(f"<tr><th>{e(line[0])}</th>" + "".join(f"<td>{e(c)}</td>" for c in line[1:]) + "</tr>")
        out.append("</tbody></table>")
        return "".join(out)


def labelled_repr(m):
    shape = " x ".join(str(n) for n in m.values.shape)
    return f"<Labelled {shape}>\n" + Table.of(m.values, m.rows, m.columns).text()


def labelled_html(m):
    return Table.of(m.values, m.rows, m.columns).html()


def time_course_repr(tc):
    t = tc.t
    span = f"t {number(t[0])}..{number(t[-1])}" if len(t) else "no times"
    method = {1: "Adams", 2: "BDF"}.get(tc.stats.get("method"), "no method")
    return (
        f"<TimeCourse: {plural(len(t), 'time')}, {span}; {plural(len(tc.metabolites), 'metabolite')} "
        f"({names(tc.metabolites)}), {plural(len(tc.steps), 'step')}; "
        f"{number(tc.stats.get('steps', 0))} integration steps, last {method}>"
    )


def steady_state_repr(ss):
    detail = f"residual norm {ss.residual_norm:.3g}" if ss.converged else f"code {ss.code}"
    return (
        f"<SteadyState {ss.status}: {detail}; {plural(len(ss.metabolites), 'metabolite')}, "
        f"{plural(len(ss.steps), 'step')}>"
    )


def _steady_tables(ss):
    rate = ss.rates_of_change
    mets = Table(
        ss.metabolites,
        ["concentration", "transition time", "rate of change"],
        lambda i, j: number((ss.x, ss.transition_times, rate)[j][i]),
        "metabolite",
    )
    steps = Table(ss.steps, ["flux"], lambda i, j: number(ss.flux[i]), "step")
    return mets, steps


def steady_state_html(ss):
    mets, steps = _steady_tables(ss)
    e = html.escape
    return f"<p>steady state: <b>{e(ss.status)}</b> ({e(steady_state_repr(ss)[1:-1])})</p>" + mets.html() + steps.html()


def control_repr(c):
    state = "invertible" if c.invertible else "reduced Jacobian not invertible: coefficients NaN"
    return (
        f"<Control: {plural(len(c.fcc.rows), 'step')} x {plural(len(c.ccc.rows), 'metabolite')}, {state}; "
        "elasticities, ccc, fcc and their scaled_ forms>"
    )


def control_html(c):
    e = html.escape
    return (
        f"<p>{e(control_repr(c)[1:-1])}</p>"
        + Table.of(c.scaled_fcc.values, c.scaled_fcc.rows, c.scaled_fcc.columns, "flux \\ step").html(
            "scaled flux control coefficients"
        )
        + Table.of(c.scaled_ccc.values, c.scaled_ccc.rows, c.scaled_ccc.columns, "metabolite \\ step").html(
            "scaled concentration control coefficients"
        )
        + Table.of(
            c.scaled_elasticities.values, c.scaled_elasticities.rows, c.scaled_elasticities.columns, "step"
        ).html("scaled elasticities")
    )


def scan_repr(r):
    converged = int(np.count_nonzero(r.newton == 0))
    searched = int(np.count_nonzero(r.newton >= 0))
    over = names(r.parameters) if r.parameters else "no parameter"
    return (
        f"<ScanResult: {plural(len(r), 'run')} over {over}; {plural(len(r.quantities), 'quantity', 'quantities')} "
        f"({names(r.quantities)}); steady state found in {converged} of {searched} searched; "
        f"{plural(r.fp_error_count, 'floating-point error')}>"
    )


def scan_table(r):
    columns = list(r.parameters) + list(r.quantities) + ["newton", "fp_error"]
    np_ = len(r.parameters)
    nq = len(r.quantities)

    def cell(i, j):
        if j < np_:
            return number(r.values[i, j])
        if j < np_ + nq:
            return number(r.data[i, j - np_])
        return number((r.newton, r.fp_errors)[j - np_ - nq][i])

    return Table(range(len(r)), columns, cell, "run")


def scan_html(r):
    return f"<p>{html.escape(scan_repr(r)[1:-1])}</p>" + scan_table(r).html()
