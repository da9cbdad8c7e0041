"""The module traps where the program traps: a scan whose points run into
floating-point errors gives, point for point, the program's trapped points,
newton results and data lines, on a grid and on a seeded random scan; single
computations raise the program's code in each phase of a run."""

import os
import unittest

import numpy as np

import enzolt
from support import fixture, numbers, read_bytes, rewrite, run_program, same_bits, undefined_as_nan

DATA = os.path.join(os.path.dirname(__file__), "data")

# A user-defined Hill law with ATP inhibition over a grid of V(PFK) and
# [ATP]0. Without a steady state the data file's scaling of the control
# coefficients runs on those the last found steady state left, scaled again
# at every such point, until it overflows.
GRID = os.path.join(DATA, "trap-grid.sim")

# The file's data columns, as quantity numbers and as the module names them.
COLUMNS = [(22, "PFK:V"), (5, "x0:ATP"), (14, "flux:PFK"), (7, "x:F6P"), (58, "scaled_ccc:F6P:PFK"),
           (84, "scaled_fcc:PFK:HK hexokinase")]


def expected_lines(result, block):
    """The data file the program writes for result's runs: a run with a
    steady state gives its line, a trapped run an empty line (None), a run
    without a steady state nothing; an empty line after every block points."""
    lines = []
    for i in range(len(result)):
        if result.fp_errors[i] != 0:
            lines.append(None)
        elif result.newton[i] == 0:
            lines.append(list(result.data[i]))
        if block and (i + 1) % block == 0:
            lines.append(None)
    return lines


def same_lines(test, program, module):
    test.assertEqual(len(program), len(module))
    for k, (p, m) in enumerate(zip(program, module)):
        if p is None or m is None:
            test.assertEqual((k, p), (k, m))
        else:
            test.assertTrue(same_bits(undefined_as_nan(p), m), f"data line {k + 1}: {p} != {m}")


class ScanTrapTest(unittest.TestCase):
    def setUp(self):
        self.text = read_bytes(GRID)
        self.model = enzolt.loads(self.text)
        self.quantities = [name for _q, name in COLUMNS]
        self.columns = [(q, f"q{q}") for q, _name in COLUMNS]

    def test_grid_traps_and_lines_equal_the_programs(self):
        result = self.model.scan(quantities=self.quantities)
        self.assertEqual(len(result), 31 * 21)
        out, _dyn, dat = run_program(rewrite(self.text, self.model, columns=self.columns, unscaled=0, when=1,
                                             scan_mode=1))
        self.assertEqual(out.count("\n  * Floating point overflow: (132)\n"), 122)
        self.assertEqual(result.fp_error_count, 122)
        self.assertTrue(np.all(result.fp_errors[result.fp_errors != 0] == 132))
        same_lines(self, numbers(dat), expected_lines(result, 31))

    def test_seeded_random_scan_traps_and_lines_equal_the_programs(self):
        text = self.text.replace(b"\n1 0 0 2 0\n12 2.5 50 30 1\n5 0 4 20 0\n", b"\n2 300 0 2 0\n12 2.5 50 0 1\n5 0 4 0 0\n")
        self.assertNotEqual(text, self.text)
        model = enzolt.loads(text)
        result = model.scan(seed=2024, quantities=self.quantities)
        self.assertEqual(len(result), 300)
        out, _dyn, dat = run_program(rewrite(text, model, columns=self.columns, unscaled=0, when=1, scan_mode=2),
                                     options=("--seed", "2024"))
        self.assertGreater(result.fp_error_count, 0)
        self.assertEqual(out.count("\n  * Floating point overflow: (132)\n"), result.fp_error_count)
        same_lines(self, numbers(dat), expected_lines(result, 0))


def divide_by_zero(options):
    # Kms = 0 with A = 1: the reversible Michaelis-Menten law divides by zero
    # at the first evaluation.
    return fixture(removal_type=22, removal_constants="0.0 1.0 1.0 0.0", a0="1.0", options_a=options)


# A supply and a removal of 1e-310 with the resolution 0.1: Newton stops at
# once at A = 1, and the transition time 1 / 1e-310 overflows in the control
# analysis.
ANALYSIS_TRAP = fixture(removal_constants="1e-310", options_a="0 0 10 10.0 1e-6 1e-12 0.1 12 5 1").replace(
    b"supply 1.0", b"supply 1e-310")


class PhaseTrapTest(unittest.TestCase):
    # (phase, text, the program's message, the calls that run that phase)
    CASES = [
        ("time course", divide_by_zero("0 1 10 10.0 1e-6 1e-12 1e-9 12 5 1"), "Floating point divide by zero: (131)",
         ("simulate", "steady_state", "control")),
        ("steady state", divide_by_zero("0 0 10 10.0 1e-6 1e-12 1e-9 12 5 1"), "Floating point divide by zero: (131)",
         ("steady_state", "control")),
        ("control analysis", ANALYSIS_TRAP, "Floating point overflow: (132)", ("steady_state", "control")),
    ]

    def test_each_call_raises_the_programs_code(self):
        for phase, text, message, calls in self.CASES:
            out, _dyn, _dat = run_program(text)
            self.assertIn(f"\n  * {message}\n", out, phase)
            m = enzolt.loads(text)
            for call in calls:
                with self.subTest(phase=phase, call=call):
                    with self.assertRaises(enzolt.FloatingPointError) as caught:
                        getattr(m, call)()
                    e = caught.exception
                    self.assertEqual(f"{e.text}: ({e.code})", message)


if __name__ == "__main__":
    unittest.main()
