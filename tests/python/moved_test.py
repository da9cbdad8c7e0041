"""Output times the driver moves: the module's time course has them where
the program's file has them, lists their rows in moved and says so with a
ModelWarning in the program's words; grid="requested" keeps every row at
the time asked for."""

import math
import os
import subprocess
import tempfile
import unittest
import warnings

import numpy as np

import enzolt
from support import EXE, numbers, rewrite, run_program, same_bits

# Predator and prey at rtol 1e-10 over one output interval of 100: the first
# integrator call spends its 1000 steps before t = 44, the next its 2000
# before 137.
OSCILLATOR = (
    "version 2.05\nPredator and prey\n3 3\n1 -1 0\n0 1 -1\n0 0 1\n7 0 grow\n13 0 prey\n3 0 die\n"
    "-1 1 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n-1 -2 2 2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
    "-2 3 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n0 0 0\n0 0 0\n0 0 0\n1 A\n1 B\n0 Z\n"
    "grow 1.0\nprey 1.0\ndie 1.0\n2.0\n0.5\n0.0\nmM s\n0 1 1 100.0 1e-10 1e-14 1e-9 12 5 0\n"
    "0 0 0 0 0 0 0\n0 0 12 0 0 0 0 0 0\nout.dat\n0 0 0 0 0\n"
).encode()


def invariant(a, b):
    return a - math.log(a) + b - math.log(b)


class MovedTimesTest(unittest.TestCase):
    def test_rows_and_warning_equal_the_programs(self):
        m = enzolt.loads(OSCILLATOR, name="model.sim")
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            tc = m.simulate()
        self.assertEqual(list(tc.moved), [1, 2])
        (w,) = [c.message for c in caught]
        self.assertIsInstance(w, enzolt.ModelWarning)
        _out, dyn, _dat = run_program(rewrite(OSCILLATOR, m, columns=[(2, "A")]), name="model")
        with tempfile.TemporaryDirectory() as d:
            with open(os.path.join(d, "model.sim"), "wb") as f:
                f.write(OSCILLATOR)
            err = subprocess.run([EXE, "model.sim"], cwd=d, capture_output=True, timeout=60).stderr.decode()
        self.assertEqual(err.split("\n")[0], str(w))
        self.assertEqual(str(w), "model.sim: output time 100 moved to 44.0137: more than 1000 integrator steps "
                                 "were needed; later times follow from there")
        rows = [r for r in numbers(dyn) if r is not None]
        self.assertEqual(len(rows), 3)
        self.assertTrue(same_bits(tc.t, [r[0] for r in rows]))

    def test_requested_grid_keeps_the_times(self):
        m = enzolt.loads(OSCILLATOR)
        with warnings.catch_warnings():
            warnings.filterwarnings("error", category=enzolt.ModelWarning)
            tc = m.simulate(grid="requested")
        self.assertTrue(same_bits(tc.t, [0.0, 100.0, 200.0]))
        self.assertEqual(len(tc.moved), 0)
        h0 = invariant(2.0, 0.5)
        for a, b in tc.x[:, :2]:
            self.assertAlmostEqual(invariant(a, b), h0, delta=1e-6)
        # The same state as a time course of small intervals, which needs no move.
        fine = m.simulate(points=400, end_time=200.0)
        self.assertEqual(len(fine.moved), 0)
        at = {float(t): x for t, x in zip(fine.t, fine.x)}
        np.testing.assert_allclose(tc.x[1], at[100.0], rtol=1e-6)
        with self.assertRaises(ValueError):
            m.simulate(grid="scipy")


if __name__ == "__main__":
    unittest.main()
