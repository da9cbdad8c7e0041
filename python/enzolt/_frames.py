"""Results as pandas DataFrames. pandas is imported only here, when a frame is
asked for; the package itself needs numpy only."""


def pandas():
    try:
        import pandas
    except ImportError:
        raise ImportError(
            "to_frame() needs pandas, which is not installed for this Python "
            "(Debian: apt install python3-pandas; otherwise: pip install pandas)"
        ) from None
    return pandas


def labelled_frame(m):
    """rows as the index, columns as the columns."""
    return pandas().DataFrame(m.values.copy(), index=list(m.rows), columns=list(m.columns))


def time_course_frame(tc):
    """Index time; a column per metabolite (its name) and per step ("flux:step")."""
    pd = pandas()
    columns = {name: tc.x[:, k] for k, name in enumerate(tc.metabolites)}
    columns.update({f"flux:{name}": tc.flux[:, k] for k, name in enumerate(tc.steps)})
    return pd.DataFrame(columns, index=pd.Index(tc.t, name="time"))


def steady_state_frame(ss, what="metabolites"):
    """what="metabolites": a row per metabolite with its concentration,
    transition time, rate of change and whether it is internal;
    what="steps": a row per step with its flux."""
    pd = pandas()
    if what == "metabolites":
        return pd.DataFrame(
            {
                "concentration": ss.x,
                "transition_time": ss.transition_times,
                "rate_of_change": ss.rates_of_change,
                "internal": [i < len(ss.residual) for i in range(len(ss.metabolites))],
            },
            index=pd.Index(ss.metabolites, name="metabolite"),
        )
    if what == "steps":
        return pd.DataFrame({"flux": ss.flux}, index=pd.Index(ss.steps, name="step"))
    raise ValueError(f"SteadyState.to_frame(what={what!r}): what is 'metabolites' or 'steps'")


def scan_frame(r):
    """A row per run: the scanned parameters, the quantities, newton's code
    (-1 when no search ended) and the floating-point error code (0 when none)."""
    pd = pandas()
    frame = pd.DataFrame(r.values.copy(), columns=list(r.parameters))
    for k, name in enumerate(r.quantities):
        frame[name] = r.data[:, k]
    frame["newton"] = r.newton
    frame["fp_error"] = r.fp_errors
    frame.index.name = "run"
    return frame
