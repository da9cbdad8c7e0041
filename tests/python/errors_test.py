"""Failures through the module: load errors with the program's code, message
and location; floating-point traps as enzolt.FloatingPointError with the
program's code and text, the next computation unaffected and the caller's
floating-point environment left as it was."""

import ctypes
import os
import unittest

import numpy as np

import enzolt
from enzolt import _engine
from support import example, fixture, numbers, read_bytes, rewrite, run_program, same_bits

LIBC = ctypes.CDLL(None)
FE_DIVBYZERO = 0x04

# Kms = 0 with A = 1: the reversible Michaelis-Menten law divides by zero at
# the first evaluation.
TRAP = fixture(removal_type=22, removal_constants="0.0 1.0 1.0 0.0", a0="1.0",
               options_a="0 1 10 10.0 1e-6 1e-12 1e-9 12 5 1")


class LoadErrorTest(unittest.TestCase):
    # (case, the file's text, code, line, column)
    CASES = [
        ("step count", fixture().replace(b"\n2 2\n", b"\n0 2\n"), 15, 3, 1),
        ("concentration", fixture().replace(b"removal 0.5\n0.0\n", b"removal 0.5\nabc\n"), 21, 16, 1),
        ("kinetic constant", fixture().replace(b"removal 0.5\n", b"removal\n"), 22, 18, 4),
        ("option", fixture(options_a="0 1 x 10.0 1e-6 1e-12 1e-9 12 5 0"), 26, 19, 5),
    ]

    def test_codes_messages_and_locations(self):
        for case, text, code, line, column in self.CASES:
            with self.subTest(case=case):
                with self.assertRaises(enzolt.LoadError) as caught:
                    enzolt.loads(text)
                e = caught.exception
                self.assertEqual((e.code, e.line, e.column), (code, line, column))
                self.assertTrue(e.item)
                # The message is the program's, as it prints it before aborting.
                out, _dyn, _dat = run_program(text)
                self.assertIn("\n" + e.message + "\n", out)
                self.assertTrue(e.message.startswith("  * "))
                self.assertIn(e.message.strip(), str(e))

    def test_unreadable_file(self):
        with self.assertRaises(enzolt.LoadError) as caught:
            enzolt.load(os.path.join(os.path.dirname(__file__), "no-such-model.sim"))
        self.assertEqual(caught.exception.code, 9)
        self.assertEqual(caught.exception.message, "  * Error in file I/O: unable to load.")

    def test_text_and_file_load_alike(self):
        a = enzolt.load(example("udf.sim"))
        b = enzolt.loads(read_bytes(example("udf.sim")).decode("ascii"))
        self.assertEqual((a.metabolites, a.steps, a.kinetic_types), (b.metabolites, b.steps, b.kinetic_types))


class TrapTest(unittest.TestCase):
    def assert_environment_untouched(self, before):
        self.assertEqual(LIBC.fegetexcept(), before)
        self.assertEqual(_engine.enabled_traps(), before)
        # Division by zero in numpy still gives inf with a warning, no signal.
        with np.errstate(divide="ignore"):
            self.assertEqual(np.float64(1.0) / np.float64(0.0), np.inf)

    def test_trap_raises_with_the_programs_code_and_text(self):
        m = enzolt.loads(TRAP)
        before = LIBC.fegetexcept()
        for compute in (m.simulate, m.steady_state, m.control):
            with self.subTest(call=compute.__name__):
                with self.assertRaises(enzolt.FloatingPointError) as caught:
                    compute()
                e = caught.exception
                self.assertIsInstance(e, FloatingPointError)  # the built-in one
                self.assertEqual((e.code, e.text), (131, "Floating point divide by zero"))
                self.assert_environment_untouched(before)
        out, _dyn, _dat = run_program(TRAP)
        self.assertIn(f"\n  * {e.text}: ({e.code})\n", out)

    def test_next_computation_runs(self):
        good_text = fixture(removal_type=22, removal_constants="0.5 1.0 1.0 0.0", a0="1.0")
        reference = enzolt.loads(good_text).simulate()
        trap = enzolt.loads(TRAP)
        with self.assertRaises(enzolt.FloatingPointError):
            trap.simulate()
        again = enzolt.loads(good_text).simulate()
        self.assertTrue(same_bits(again.x, reference.x) and same_bits(again.flux, reference.flux))
        # The trapping model itself runs once its constant is mended.
        trap.constants["removal"]["Kms"] = 0.5
        self.assertTrue(same_bits(trap.simulate().x, reference.x))

    def test_traps_the_caller_armed_stay_armed(self):
        # The engine puts back the environment it found, traps included.
        m = enzolt.load(example("two-step.sim"))
        reference = m.steady_state().x
        LIBC.feenableexcept(FE_DIVBYZERO)
        try:
            self.assertEqual(LIBC.fegetexcept(), FE_DIVBYZERO)
            with self.assertRaises(enzolt.FloatingPointError):
                enzolt.loads(TRAP).simulate()
            self.assertEqual(LIBC.fegetexcept(), FE_DIVBYZERO)
            self.assertTrue(same_bits(m.steady_state().x, reference))
            self.assertEqual(LIBC.fegetexcept(), FE_DIVBYZERO)
        finally:
            LIBC.fedisableexcept(FE_DIVBYZERO)
        self.assertEqual(LIBC.fegetexcept(), 0)

    def test_scan_counts_trapped_points_and_never_raises(self):
        m = enzolt.loads(TRAP)
        result = m.scan({"removal:Kms": (0.0, 2.0, 4)}, quantities=["A", "flux:removal", "scaled_fcc:removal:supply"])
        self.assertEqual(len(result), 5)
        self.assertEqual(result.fp_error_count, 1)
        self.assertEqual(list(result.fp_errors), [131, 0, 0, 0, 0])
        self.assertTrue(np.all(np.isnan(result.data[0])))
        self.assertTrue(np.all(np.isfinite(result.data[1:])))
        self.assertEqual(list(result.newton), [-1, 0, 0, 0, 0])
        # At the steady state the supply sets the flux: 1.0.
        np.testing.assert_allclose(result["flux:removal"][1:], 1.0, rtol=1e-6)

    def test_steady_state_not_found(self):
        # A resolution of 0 that no residual can get below: both searches
        # fail, the second after the integration to 1e10.
        text = fixture(options_a="0 1 10 10.0 1e-6 1e-12 0.0 12 5 1")
        m = enzolt.loads(text)
        ss = m.steady_state()
        self.assertFalse(ss.converged)
        self.assertEqual((ss.status, ss.code), ("no convergence", 2))
        self.assertEqual(ss.end_time, 1e10)
        with self.assertRaises(enzolt.SteadyStateError) as caught:
            m.control()
        self.assertEqual(caught.exception.code, ss.code)
        # The program writes no data line after the failed search.
        cols = [(2, "A")]
        _out, _dyn, dat = run_program(rewrite(text, m, ss=True, columns=cols, when=1))
        self.assertEqual(numbers(dat), [])
        # In a scan the steady-state quantities of such a point are NaN.
        result = m.scan({"ss_tolerance": (0.0, 1e-9, 1)}, quantities=["A", "ss_tolerance"])
        self.assertEqual(list(result["ss_tolerance"]), [0.0, 1e-9])
        self.assertEqual(list(result.newton), [2, 0])
        self.assertTrue(np.isnan(result["A"][0]))
        self.assertEqual(result["A"][1], 2.0)


class RefusedValuesTest(unittest.TestCase):
    """Values no computation can use are refused before the engine runs,
    and calls that would run or allocate without a useful bound too."""

    def setUp(self):
        self.m = enzolt.loads(fixture())

    def test_values_that_cannot_work(self):
        m = self.m
        nan, inf = float("nan"), float("inf")
        cases = [
            ("constant NaN", lambda: m.constants["removal"].__setitem__("k", nan)),
            ("constant inf", lambda: m.constants["removal"].__setitem__("k", -inf)),
            ("concentration NaN", lambda: m.concentrations.__setitem__("A", nan)),
            ("option NaN", lambda: setattr(m, "end_time", nan)),
            ("end_time NaN", lambda: m.simulate(end_time=nan)),
            ("end_time inf", lambda: m.simulate(end_time=inf)),
            ("end_time negative", lambda: m.simulate(end_time=-1.0)),
            ("end_time 0", lambda: m.simulate(end_time=0.0)),
            ("points 0", lambda: m.simulate(points=0)),
            ("points past the bound", lambda: m.simulate(points=enzolt.MAX_POINTS + 1)),
            ("points past 32 bits", lambda: m.simulate(points=2**31)),
            ("grid NaN bound", lambda: m.scan({"removal:k": (nan, 1.0, 3)})),
            ("random inf bound", lambda: m.scan({"removal:k": (0.0, inf)}, samples=3)),
            ("grid past the bound", lambda: m.scan({"removal:k": (1, 2, 32767), "A": (1, 2, 32767)})),
            ("rtol negative", lambda: setattr(m, "rtol", -1.0)),
            ("atol 0", lambda: setattr(m, "atol", 0.0)),
            ("atol negative", lambda: setattr(m, "atol", -1e-9)),
            ("end_time set to 0", lambda: setattr(m, "end_time", 0.0)),
            ("the file's end time 0", lambda: enzolt.loads(fixture(options_a="0 1 10 0.0 1e-6 1e-12 1e-9 12 5 0"))
             .simulate()),
            ("the file's rtol negative",
             lambda: enzolt.loads(fixture(options_a="0 1 10 10.0 -1 1e-12 1e-9 12 5 0")).simulate()),
            ("the file's atol 0", lambda: enzolt.loads(fixture(options_a="0 1 10 10.0 1e-6 0 1e-9 12 5 0"))
             .simulate()),
            ("a scan of rtol below 0", lambda: m.scan({"rtol": (-1.0, 1e-6, 3)})),
            ("a scan of end_time from 0", lambda: m.scan({"end_time": (0.0, 5.0)}, samples=3)),
            ("one constant scanned under two names",
             lambda: m.scan({"removal:k": (0.1, 1.0, 2), ("removal", "k"): (0.1, 1.0, 2)})),
        ]
        for case, call in cases:
            with self.subTest(case), self.assertRaises(ValueError):
                call()
        # nothing refused was kept
        self.assertEqual(m.constants["removal"]["k"], 0.5)
        self.assertEqual(len(m.simulate().t), len(enzolt.loads(fixture()).simulate().t))

    def test_the_core_refuses_a_parameter_scanned_twice_or_out_of_range(self):
        m = self.m
        k = m._param("removal:k")
        for case, dims in [("twice", [(k, 0.1, 1.0, 2, False), (k, 0.1, 1.0, 2, False)]),
                           ("past 16 bits", [(k + 65536, 0.1, 1.0, 2, False)]),
                           ("intervals past 16 bits", [(k, 0.1, 1.0, 65538, False)]),
                           ("more dimensions than parameters", [(p, 0.1, 1.0, 1, False) for p in range(200)])]:
            with self.subTest(case):
                problem = m._ctx.check_scan(m._text, m._change_list(), dims)
                self.assertTrue(isinstance(problem, (str, bytes)) and len(problem) > 0, problem)

    def test_loads_takes_text_only(self):
        for wrong in (5, 10**9, None, 1.5):
            with self.subTest(wrong), self.assertRaises(TypeError):
                enzolt.loads(wrong)
        self.assertEqual(enzolt.loads(bytearray(fixture())).steps, self.m.steps)


if __name__ == "__main__":
    unittest.main()
