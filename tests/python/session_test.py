"""Several models side by side, calls from several threads, a module that
prints nothing unless asked, and the model's attributes."""

import os
import subprocess
import sys
import threading
import unittest

import numpy as np

import enzolt
from support import example, same_bits

QUIET_SCRIPT = r"""
import enzolt
from support import example, fixture
m = enzolt.load(example("linear-pathway.sim"))
m.simulate(); m.steady_state(); m.control()
m.scan({"E1:Vf": (1.0, 10.0, 2)})
m.scan({"E1:Vf": (1.0, 10.0)}, samples=2, seed=3)
try:
    enzolt.loads(fixture(removal_type=22, removal_constants="0.0 1.0 1.0 0.0", a0="1.0")).simulate()
except enzolt.FloatingPointError:
    pass
try:
    enzolt.loads(b"version 2.05\nt\n0 2\n")
except enzolt.LoadError:
    pass
"""


def run_script(script):
    env = dict(os.environ, PYTHONPATH=os.pathsep.join([os.environ.get("PYTHONPATH", ""), os.path.dirname(__file__)]))
    return subprocess.run([sys.executable, "-c", script], capture_output=True, env=env, timeout=300)


class SessionTest(unittest.TestCase):
    def test_models_side_by_side(self):
        a = enzolt.load(example("linear-pathway.sim"))
        b = enzolt.load(example("two-cycles.sim"))
        ra = a.steady_state().x
        rb = b.steady_state().x
        a.constants["E1"]["Vf"] = 20.0
        changed = a.steady_state().x
        self.assertTrue(same_bits(b.steady_state().x, rb))
        a.constants["E1"]["Vf"] = 10.0
        self.assertTrue(same_bits(a.steady_state().x, ra))
        self.assertFalse(same_bits(changed, ra))
        fresh = enzolt.load(example("linear-pathway.sim"))
        self.assertTrue(same_bits(fresh.control().fcc.values, a.control().fcc.values))

    def test_calls_from_threads_are_serialised(self):
        models = [enzolt.load(example(n)) for n in ("linear-pathway.sim", "two-cycles.sim", "feedback.sim")]
        expected = [(m.simulate().x, m.control().scaled_fcc.values) for m in models]
        failures = []
        start = threading.Barrier(6)

        def work(k):
            m = models[k % 3]
            start.wait()
            for _ in range(15):
                x = m.simulate().x
                fcc = m.control().scaled_fcc.values
                if not (same_bits(x, expected[k % 3][0]) and same_bits(fcc, expected[k % 3][1])):
                    failures.append(k)

        threads = [threading.Thread(target=work, args=(k,)) for k in range(6)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.assertEqual(failures, [])

    def test_prints_nothing_unless_asked(self):
        quiet = run_script(QUIET_SCRIPT)
        self.assertEqual(quiet.returncode, 0, quiet.stderr)
        self.assertEqual((quiet.stdout, quiet.stderr), (b"", b""))
        loud = run_script("import enzolt\nenzolt.set_verbose(True)\n" + QUIET_SCRIPT)
        self.assertEqual(loud.returncode, 0, loud.stderr)
        self.assertIn(b"integration completed in", loud.stdout)
        self.assertIn(b"* Floating point divide by zero: (131)", loud.stdout)

    def test_attributes(self):
        m = enzolt.load(example("cofactor-cycle.sim"))
        self.assertEqual(len(m.metabolites), len(m.internal))
        self.assertEqual(m.nindep, m.nint - 1)
        matrix, totals = m.conservation
        self.assertEqual(matrix.shape, (1, m.nint))
        # ATP + ADP: the row holds 1 for both, and the total is their sum.
        atp, adp = m.metabolites.index("ATP"), m.metabolites.index("ADP")
        self.assertEqual((matrix.values[0, atp], matrix.values[0, adp]), (1.0, 1.0))
        self.assertEqual(totals[0], m.concentrations["ATP"] + m.concentrations["ADP"])
        m.concentrations["ATP"] = 4.0
        self.assertEqual(m.conservation[1][0], 4.0 + m.concentrations["ADP"])
        ss = m.steady_state()
        self.assertAlmostEqual(ss.concentration("ATP") + ss.concentration("ADP"), m.conservation[1][0], places=9)
        n = m.stoichiometry.values
        # N = L N_R on the internal rows.
        np.testing.assert_allclose(n[: m.nint], m.link_matrix.values @ m.reduced_stoichiometry.values, atol=1e-6)
        self.assertEqual(m.units, ("mM", "min"))
        with self.assertRaises(KeyError):
            m.constants[m.steps[0]]["no such constant"] = 1.0

    def test_scan_argument_errors(self):
        m = enzolt.load(example("linear-pathway.sim"))
        with self.assertRaises(ValueError):
            m.scan({"E1:Vf": (0.0, 10.0, 2, True)})
        with self.assertRaises(KeyError):
            m.scan({"nothing": (1.0, 2.0, 1)})
        with self.assertRaises(KeyError):
            m.scan({"E1:Vf": (1.0, 2.0, 1)}, quantities=["ccc:E1:S1"])


if __name__ == "__main__":
    unittest.main()
