"""Stability at the steady state: the reduced Jacobian of the independent
metabolites (the engine's derivatives; conserved moieties followed through the
link matrix), its eigenvalues against the analytic ones, and the stability
verdict on both sides of a Hopf bifurcation."""

import cmath
import math
import unittest

import numpy as np

import enzolt


def chain(k1, k2):
    """Supply 1 -> A -> B -> out by first-order steps: J = [[-k1, 0], [k1, -k2]]."""
    b = enzolt.ModelBuilder("chain").metabolite("A", 0.0).metabolite("B", 0.0).metabolite("Z", 0.0, external=True)
    b.step("supply", "-> A", law="constant rate", k=1.0)
    b.step("ab", "A -> B", law="mass action", k=k1)
    b.step("out", "B -> Z", law="mass action", k=k2)
    return b.build()


def selkov(a, b):
    """The glycolytic oscillator dx/dt = -x + a y + x^2 y, dy/dt = b - a y - x^2 y,
    started at its steady state x = b, y = b/(a + b^2)."""
    m = enzolt.ModelBuilder("oscillator").metabolite("X", b).metabolite("Y", b / (a + b * b))
    m.metabolite("Z", 0.0, external=True)
    m.step("supply", "-> Y", law="constant rate", k=b)
    m.step("conversion", "Y -> X", law="mass action", k=a)
    m.step("autocatalysis", "2 X + Y -> 3 X", law="mass action", k=1.0)
    m.step("removal", "X -> Z", law="mass action", k=1.0)
    return m.options(end_time=0.01, points=1).build()


def selkov_eigenvalues(a, b):
    s = a + b * b
    trace = -1.0 + 2.0 * b * b / s - s
    root = cmath.sqrt(trace * trace / 4.0 - s)
    return sorted([trace / 2.0 - root, trace / 2.0 + root], key=lambda z: (z.real, z.imag))


class StabilityTest(unittest.TestCase):
    def test_stable_node_has_the_engines_jacobian(self):
        ss = chain(2.0, 0.5).steady_state()
        self.assertEqual((ss.jacobian.rows, ss.jacobian.columns), (("A", "B"), ("A", "B")))
        self.assertEqual(ss.jacobian.values.tolist(), [[-2.0, 0.0], [2.0, -0.5]])
        np.testing.assert_allclose(ss.eigenvalues, [-2.0, -0.5], rtol=1e-14)
        self.assertTrue(ss.stable)

    def test_conserved_moiety_follows_through_the_link_matrix(self):
        # A <-> B closed: A + B stays; the one independent metabolite relaxes
        # at k1 + k2 (without the link matrix it would be k1 alone).
        b = enzolt.ModelBuilder("closed").metabolite("A", 1.0).metabolite("B", 0.0)
        m = b.step("f", "A -> B", law="mass action", k=3.0).step("r", "B -> A", law="mass action", k=0.25).build()
        ss = m.steady_state()
        self.assertEqual(m.nindep, 1)
        self.assertEqual(ss.jacobian.values.tolist(), [[-3.25]])
        self.assertTrue(ss.stable)

    def test_either_side_of_the_hopf_bifurcation(self):
        # For a = 0.08 the steady state loses its stability between
        # b^2 = 0.12 and b^2 = 0.72 (the trace of J changes sign).
        for b, stable in ((0.2, True), (0.6, False), (0.95, True)):
            with self.subTest(b=b):
                ss = selkov(0.08, b).steady_state()
                self.assertTrue(ss.converged)
                expected = selkov_eigenvalues(0.08, b)
                np.testing.assert_allclose(ss.eigenvalues, expected, rtol=1e-9, atol=1e-12)
                self.assertEqual(ss.stable, stable)
                self.assertTrue(all(abs(z.imag) > 0 for z in ss.eigenvalues))  # a focus: it spirals

    def test_no_steady_state_no_jacobian(self):
        b = enzolt.ModelBuilder("runaway").metabolite("A", 0.0).metabolite("Z", 0.0, external=True)
        ss = b.step("in", "-> A", law="constant rate", k=1.0).step("out", "A -> Z", law=3, k=0.0).build().steady_state()
        self.assertFalse(ss.converged)
        self.assertIsNone(ss.jacobian)
        self.assertIsNone(ss.eigenvalues)
        self.assertIsNone(ss.stable)

    def test_tolerance_makes_a_zero_real_part_not_stable(self):
        from enzolt._stability import is_stable

        self.assertFalse(is_stable(np.array([-1.0, 1e-12j - 1e-13])))
        self.assertTrue(is_stable(np.array([-1.0, -1e-6 + 3j])))
        self.assertEqual(enzolt.STABILITY_TOLERANCE, 1e-9)
        self.assertTrue(math.isclose(selkov_eigenvalues(0.08, math.sqrt(0.12))[1].real, 0.0, abs_tol=1e-15))


if __name__ == "__main__":
    unittest.main()
