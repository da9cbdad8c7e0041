"""The module's numbers are the program's: time courses, steady states and
control coefficients of example models compared bit for bit with the
program's time-course and data files of the same model (column width 24, so
that every digit is written); a changed parameter changes exactly what the
edited file changes; scans give the program's data lines."""

import os
import tempfile
import unittest

import numpy as np

import enzolt
from support import (
    example,
    option_lines,
    fixture,
    numbers,
    quantity_numbers,
    read_bytes,
    rewrite,
    run_program,
    same_bits,
    undefined_as_nan,
)

EXAMPLES = [
    "two-step.sim",
    "linear-pathway.sim",
    "branched.sim",
    "feedback.sim",
    "cofactor-cycle.sim",
    "two-cycles.sim",
    "stiff.sim",
    "udf.sim",
]


def program_time_course(text, model):
    """The program's time course of text: t, internal concentrations, rates."""
    _out, dyn, _dat = run_program(rewrite(text, model, dyn=True, ss=False))
    rows = np.array(numbers(dyn))
    n = model.nint
    return rows[:, 0], rows[:, 1 : 1 + n], rows[:, 1 + n :]


def program_steady_state(text, model, unscaled):
    """The program's data line after the steady state: every concentration,
    flux, elasticity and control coefficient, the end time and the
    integrator's statistics; None when it wrote no line."""
    q = quantity_numbers(model)
    groups = [q["x"], q["flux"], q["elast"].ravel(), q["ccc"].ravel(), q["fcc"].ravel(), q["tail"][:5]]
    cols = [(int(n), f"q{n}") for g in groups for n in g]
    _out, _dyn, dat = run_program(rewrite(text, model, ss=True, columns=cols, unscaled=unscaled, when=1))
    rows = numbers(dat)
    if not rows:
        return None
    line = np.array(rows[0])
    M, S = len(model.metabolites), len(model.steps)
    parts, k = {}, 0
    for name, size in [("x", M), ("flux", S), ("elast", S * M), ("ccc", M * S), ("fcc", S * S), ("tail", 5)]:
        parts[name] = line[k : k + size]
        k += size
    parts["elast"] = parts["elast"].reshape(S, M)
    parts["ccc"] = parts["ccc"].reshape(M, S)
    parts["fcc"] = parts["fcc"].reshape(S, S)
    return parts


class TimeCourseTest(unittest.TestCase):
    def test_examples_equal_the_time_course_file(self):
        for name in EXAMPLES:
            with self.subTest(model=name):
                text = read_bytes(example(name))
                m = enzolt.loads(text)
                t, x, flux = program_time_course(text, m)
                tc = m.simulate()
                self.assertTrue(same_bits(tc.t, t))
                self.assertTrue(same_bits(tc.x[:, : m.nint], x))
                self.assertTrue(same_bits(tc.flux, flux))
                # One output interval past the end time, as the file has it.
                self.assertGreater(tc.t[-1], m.end_time)
                self.assertLessEqual(tc.t[-2], m.end_time)
                # The external metabolites stay at their initial values.
                for k in range(m.nint, len(m.metabolites)):
                    self.assertTrue(np.all(tc.x[:, k] == m.concentrations[m.metabolites[k]]))

    def test_end_time_and_points_of_one_call(self):
        text = read_bytes(example("linear-pathway.sim"))
        m = enzolt.loads(text)
        tc = m.simulate(end_time=7.0, points=14)
        self.assertEqual(len(tc.t), 16)  # 0, 0.5, ..., 7 and 7.5
        self.assertEqual(tc.t[-1], 7.5)
        self.assertEqual(m.end_time, 50.0)  # the model keeps its own
        m.end_time = 7.0
        edited = enzolt.loads(text)
        edited.end_time = 7.0
        with tempfile.TemporaryDirectory() as d:
            m.save(os.path.join(d, "m.sim"))
            saved = read_bytes(os.path.join(d, "m.sim"))
        opts = saved.split(b"\n")
        self.assertTrue(any(line.startswith(b"0 1 50 7.0 ") for line in opts))
        t, x, _flux = program_time_course(saved.replace(b"0 1 50 7.0 ", b"0 1 14 7.0 "), m)
        self.assertTrue(same_bits(tc.t, t))
        self.assertTrue(same_bits(tc.x[:, : m.nint], x))


class SteadyStateTest(unittest.TestCase):
    def check(self, text):
        m = enzolt.loads(text)
        ss = m.steady_state()
        unscaled = program_steady_state(text, m, unscaled=1)
        if unscaled is None:
            self.assertFalse(ss.converged)
            return m, ss
        self.assertTrue(ss.converged)
        c = m.control()
        self.assertTrue(same_bits(ss.x, unscaled["x"]))
        self.assertTrue(same_bits(ss.flux, unscaled["flux"]))
        self.assertTrue(same_bits(c.elasticities.values, unscaled["elast"]))
        self.assertTrue(same_bits(c.ccc.values, unscaled["ccc"]))
        self.assertTrue(same_bits(c.fcc.values, unscaled["fcc"]))
        tail = unscaled["tail"]
        self.assertEqual(ss.end_time, tail[0])
        st = ss.stats
        self.assertEqual((st["steps"], st["rhs_evaluations"], st["jacobian_evaluations"], st["last_step"]),
                         tuple(tail[1:5]))
        scaled = program_steady_state(text, m, unscaled=0)
        self.assertTrue(same_bits(c.scaled_elasticities.values, undefined_as_nan(scaled["elast"])))
        self.assertTrue(same_bits(c.scaled_ccc.values, undefined_as_nan(scaled["ccc"])))
        self.assertTrue(same_bits(c.scaled_fcc.values, undefined_as_nan(scaled["fcc"])))
        return m, ss

    def test_examples_equal_the_data_file(self):
        for name in EXAMPLES:
            with self.subTest(model=name):
                self.check(read_bytes(example(name)))

    def test_without_time_course_the_search_starts_from_the_resolution(self):
        text = read_bytes(example("linear-pathway.sim"))
        m = enzolt.loads(text)
        no_tc = rewrite(text, m, dyn=False, ss=True)
        self.check(no_tc)

    def test_search_that_needs_the_fall_back_integration(self):
        # A short time course and a resolution that Newton cannot meet from
        # where it ends: the run integrates to 1e10 and searches again.
        m = enzolt.load(example("two-cycles.sim"))
        m.ss_tolerance = 1e-13
        m.end_time = 0.1
        with tempfile.TemporaryDirectory() as d:
            m.save(os.path.join(d, "m.sim"))
            text = read_bytes(os.path.join(d, "m.sim"))
        _m, ss = self.check(text)
        self.assertTrue(ss.converged)
        self.assertEqual(ss.end_time, 1e10)

    def test_control_coefficients_obey_the_summation_theorems(self):
        m = enzolt.load(example("linear-pathway.sim"))
        c = m.control()
        np.testing.assert_allclose(c.scaled_fcc.values.sum(axis=1), 1.0, rtol=1e-9)
        internal = c.scaled_ccc.values[: m.nint]
        np.testing.assert_allclose(internal.sum(axis=1), 0.0, atol=1e-9)
        self.assertEqual(c.scaled_fcc["E1", "E2"], c.scaled_fcc.values[0, 1])
        # The external X4 is 0: its scaled coefficients are not defined.
        self.assertTrue(np.all(np.isnan(c.scaled_ccc.row("X4"))))


class ChangedModelTest(unittest.TestCase):
    def test_a_change_does_what_the_edited_file_does(self):
        text = read_bytes(example("linear-pathway.sim"))
        m = enzolt.loads(text)
        before_tc, before_ss = m.simulate(), m.steady_state()
        m.constants["E2"]["Vf"] = 3.25
        m.concentrations["X0"] = 7.5
        m.ss_tolerance = 1e-10
        self.assertEqual(m.constants["E2"]["Vf"], 3.25)
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "edited.sim")
            m.save(path)
            edited = read_bytes(path)
            reloaded = enzolt.load(path)
        # Only the three numbers differ from the file as loaded.
        self.assertNotEqual(edited, text)
        self.assertEqual(len(edited.split(b"\n")), len(text.split(b"\n")))
        changed = [(a, b) for a, b in zip(text.split(b"\n"), edited.split(b"\n")) if a != b]
        self.assertEqual(len(changed), 3)
        self.assertEqual(reloaded.constants["E2"]["Vf"], 3.25)
        self.assertEqual(reloaded.concentrations["X0"], 7.5)
        self.assertEqual(reloaded.ss_tolerance, 1e-10)

        em = enzolt.loads(edited)
        t, x, flux = program_time_course(edited, em)
        tc = m.simulate()
        self.assertTrue(same_bits(tc.t, t) and same_bits(tc.x[:, : m.nint], x) and same_bits(tc.flux, flux))
        self.assertFalse(same_bits(tc.x, before_tc.x))
        data = program_steady_state(edited, em, unscaled=1)
        ss = m.steady_state()
        self.assertTrue(same_bits(ss.x, data["x"]) and same_bits(ss.flux, data["flux"]))
        self.assertTrue(same_bits(m.control().fcc.values, data["fcc"]))
        self.assertFalse(same_bits(ss.x, before_ss.x))
        # The reloaded file computes the same as the changed model.
        self.assertTrue(same_bits(reloaded.steady_state().x, ss.x))

    def test_saved_unchanged_model_is_the_file(self):
        text = read_bytes(example("udf.sim"))
        m = enzolt.loads(text)
        with tempfile.TemporaryDirectory() as d:
            m.save(os.path.join(d, "same.sim"))
            self.assertEqual(read_bytes(os.path.join(d, "same.sim")), text)


class ScanTest(unittest.TestCase):
    def test_grid_scan_equals_the_programs_data_lines(self):
        text = read_bytes(example("linear-pathway.sim"))
        m = enzolt.loads(text)
        q = quantity_numbers(m)
        result = m.scan({"E1:Vf": (2.0, 20.0, 3, True), "X0": (1.0, 6.0, 2)},
                        quantities=["S1", "S2", "flux:E1", "fcc:E1:E3"])
        self.assertEqual(len(result), 12)
        self.assertEqual(result.parameters, ("E1:Vf", "X0"))
        # The first parameter varies fastest.
        self.assertTrue(same_bits(result["X0"], np.repeat([1.0, 3.5, 6.0], 4)))
        # The same scan written into the file, run by the program.
        p_vf, p_x0 = m._param("E1:Vf"), m._param("X0")
        scans = f"{p_vf} 2.0 20.0 3 1\n{p_x0} 1.0 6.0 2 0\n".encode()
        _start, _a, _b, _c, _datfile, _cols, rest = option_lines(text, m)
        header = rest.split(b"\n")[0].split()
        self.assertEqual(header[3:], [b"0", b"0"])
        scanned = text[: len(text) - len(rest)] + b"1 0 0 2 0\n" + scans
        columns = [(int(q["x"][0]), "S1"), (int(q["x"][1]), "S2"), (int(q["flux"][0]), "J1"),
                   (int(q["fcc"][0, 2]), "C13")]
        _out, _dyn, dat = run_program(rewrite(scanned, m, ss=True, columns=columns, when=1, scan_mode=1))
        rows = [r for r in numbers(dat) if r is not None]
        self.assertTrue(same_bits(result.data, np.array(rows)))

    def test_random_scan_is_seeded(self):
        m = enzolt.load(example("branched.sim"))
        one = m.scan({"branch2:V": (1.0, 10.0)}, samples=5, seed=1234, quantities=["flux:branch2"])
        two = m.scan({"branch2:V": (1.0, 10.0)}, samples=5, seed=1234, quantities=["flux:branch2"])
        self.assertTrue(same_bits(one.data, two.data) and same_bits(one.values, two.values))
        self.assertEqual(len(set(one["branch2:V"])), 5)
        self.assertTrue(np.all((one["branch2:V"] >= 1.0) & (one["branch2:V"] < 10.0)))

    def test_seeded_random_scan_equals_the_programs_with_that_seed(self):
        text = read_bytes(example("random-scan.sim"))
        m = enzolt.loads(text)
        q = quantity_numbers(m)
        result = m.scan(seed=4321, quantities=["flux:supply", "ccc:A:branch2"])
        self.assertEqual(len(result), 50)
        columns = [(int(q["flux"][0]), "J"), (int(q["ccc"][m.metabolites.index("A"), m.steps.index("branch2")]), "C")]
        _out, _dyn, dat = run_program(rewrite(text, m, ss=True, columns=columns, when=1, scan_mode=2),
                                      options=("--seed", "4321"))
        rows = [r for r in numbers(dat) if r is not None]
        self.assertTrue(same_bits(result.data, np.array(rows)))

    def test_the_files_own_scan(self):
        m = enzolt.load(example("grid-scan.sim"))
        result = m.scan()
        self.assertEqual(result.parameters, ("X0", "E1:Vf"))
        self.assertEqual(len(result), 5 * 3)
        self.assertEqual(result.fp_error_count, 0)

    def test_scan_of_a_trap_fixture_matches_the_programs_empty_lines(self):
        # Kms = 0 with A = 1 divides by zero; the other points run.
        text = fixture(removal_type=22, removal_constants="0.0 1.0 1.0 0.0", a0="1.0",
                       options_a="0 1 10 10.0 1e-6 1e-12 1e-9 12 5 0")
        m = enzolt.loads(text)
        result = m.scan({"removal:Kms": (0.0, 1.0, 2)}, quantities=["A", "flux:removal"])
        self.assertEqual(result.fp_error_count, 1)
        self.assertEqual(list(result.fp_errors), [131, 0, 0])
        self.assertTrue(np.all(np.isnan(result.data[0])))
        self.assertTrue(np.all(np.isfinite(result.data[1:])))
        scanned = fixture(removal_type=22, removal_constants="0.0 1.0 1.0 0.0", a0="1.0",
                          options_a="0 1 10 10.0 1e-6 1e-12 1e-9 12 5 0", scan_mode="1 0",
                          scans=[f"{m._param('removal:Kms')} 0.0 1.0 2 0"])
        _out, _dyn, dat = run_program(rewrite(scanned, m, columns=[(2, "A"), (5, "J")], when=0, scan_mode=1))
        rows = numbers(dat)
        self.assertIsNone(rows[0])  # the trapped point's empty line
        self.assertTrue(same_bits(result.data[1:], np.array(rows[1:])))


if __name__ == "__main__":
    unittest.main()
