"""Results as a notebook shows them: short reprs, HTML tables cut to a size,
DataFrames holding exactly the arrays (pandas imported only when asked for),
and quick plots with the model's units (matplotlib likewise)."""

import re
import sys
import unittest
from unittest import mock

import numpy as np

import enzolt
from support import example, fixture, same_bits



def available(name):
    try:
        __import__(name)
        return True
    except ImportError:
        return False


HAVE_PANDAS = available("pandas")
HAVE_MATPLOTLIB = available("matplotlib")


def linear():
    return enzolt.load(example("linear-pathway.sim"))


class ReprTest(unittest.TestCase):
    def test_each_result_names_its_shape_names_and_state(self):
        m = linear()
        tc, ss, c = m.simulate(), m.steady_state(), m.control()
        r = m.scan({"E1:Vf": (1.0, 10.0, 3)}, quantities=["S1", "flux:E1"])
        cases = [
            (tc, ["TimeCourse", "52 times", "t 0..51", "5 metabolites", "S1, S2, S3, X0, X4", "4 steps"]),
            (ss, ["SteadyState converged", "residual norm", "5 metabolites", "4 steps"]),
            (c, ["Control", "4 steps x 5 metabolites", "invertible"]),
            (r, ["ScanResult", "4 runs over E1:Vf", "2 quantities (S1, flux:E1)", "4 of 4", "0 floating-point errors"]),
            (c.scaled_fcc, ["Labelled 4 x 4", "E1", "0.221744"]),
        ]
        for result, parts in cases:
            text = repr(result)
            for part in parts:
                self.assertIn(part, text, type(result).__name__)
        self.assertNotIn(" at 0x", repr(tc))

    def test_failed_search_says_so(self):
        # A removal that never balances the supply: no steady state.
        m = enzolt.loads(fixture(removal_type=2, removal_constants="0.5"))
        self.assertRegex(repr(m.steady_state()), r"<SteadyState (stuck in local minimum|no convergence|singular jacobian): code [123];")


class HtmlTest(unittest.TestCase):
    def test_tables_are_cut_beyond_the_limits_and_escape_names(self):
        big = enzolt.Labelled(np.arange(50 * 20.0).reshape(50, 20), [f"r<{i}>" for i in range(50)], [f"c{j}" for j in range(20)])
        page = big._repr_html_()
        rows = re.findall(r"<tr>", page)
        # header, 10 first rows, the ellipsis row, 10 last rows
        self.assertEqual(len(rows), 22)
        self.assertIn("<th>r&lt;0&gt;</th>", page)
        self.assertNotIn("r<0>", page)
        self.assertIn("<th>r&lt;49&gt;</th>", page)
        self.assertNotIn("r&lt;25&gt;", page)
        self.assertIn("<th>c19</th>", page)
        self.assertNotIn("<th>c10</th>", page)
        self.assertIn("...", page)
        self.assertIn("...", repr(big))

        small = enzolt.Labelled(np.eye(2), ["a", "b"], ["x", "y"])
        self.assertEqual(len(re.findall(r"<tr>", small._repr_html_())), 3)
        self.assertNotIn("...", small._repr_html_())

    def test_notebook_tables_of_steady_state_control_and_scan(self):
        m = linear()
        ss, c = m.steady_state(), m.control()
        page = ss._repr_html_()
        for name in m.metabolites + m.steps:
            self.assertIn(f"<th>{name}</th>", page)
        self.assertIn(f"{ss.flux[0]:.6g}", page)
        self.assertIn("scaled flux control coefficients", c._repr_html_())
        r = m.scan({"E1:Vf": (1.0, 10.0, 99)}, quantities=["S1"])
        page = r._repr_html_()
        self.assertIn("<th>99</th>", page)
        self.assertNotIn("<th>50</th>", page)


@unittest.skipUnless(HAVE_PANDAS, "pandas is not installed")
class FrameTest(unittest.TestCase):
    def test_frames_hold_the_results_arrays(self):
        m = linear()
        tc = m.simulate()
        f = tc.to_frame()
        self.assertEqual(f.index.name, "time")
        self.assertTrue(same_bits(f.index.to_numpy(), tc.t))
        self.assertEqual(list(f.columns), list(m.metabolites) + [f"flux:{s}" for s in m.steps])
        self.assertTrue(same_bits(f[list(m.metabolites)].to_numpy(), tc.x))
        self.assertTrue(same_bits(f[[f"flux:{s}" for s in m.steps]].to_numpy(), tc.flux))

        ss = m.steady_state()
        f = ss.to_frame()
        self.assertEqual(list(f.index), list(m.metabolites))
        self.assertTrue(same_bits(f["concentration"].to_numpy(), ss.x))
        self.assertTrue(same_bits(f["transition_time"].to_numpy(), ss.transition_times))
        self.assertTrue(same_bits(f["rate_of_change"].to_numpy()[: m.nint], ss.residual))
        self.assertEqual(list(f["internal"]), list(m.internal))
        self.assertTrue(same_bits(ss.to_frame("steps")["flux"].to_numpy(), ss.flux))
        with self.assertRaisesRegex(ValueError, "'metabolites' or 'steps'"):
            ss.to_frame("fluxes")

        fcc = m.control().scaled_fcc
        f = fcc.to_frame()
        self.assertEqual(f.loc["E1", "E2"], fcc["E1", "E2"])
        self.assertTrue(same_bits(f.to_numpy(), fcc.values))

    def test_scan_frame_has_parameters_quantities_and_codes(self):
        # Two runs of the fixture's removal constant, one of them 0: a
        # steady state cannot be reached there.
        m = enzolt.loads(fixture(options_a="0 1 10 10.0 1e-6 1e-12 1e-9 12 5 1"))
        r = m.scan({"removal:k": (0.0, 1.0, 1)}, quantities=["A", "flux:removal"])
        f = r.to_frame()
        self.assertEqual(list(f.columns), ["removal:k", "A", "flux:removal", "newton", "fp_error"])
        self.assertTrue(same_bits(f[["A", "flux:removal"]].to_numpy(), r.data))
        self.assertEqual(list(f["newton"]), list(r.newton))
        self.assertEqual(list(f["fp_error"]), list(r.fp_errors))
        self.assertNotEqual(f["newton"][0], 0)
        self.assertEqual(f["newton"][1], 0)


class MissingOptionalPackagesTest(unittest.TestCase):
    def test_frames_and_plots_name_the_package_they_need(self):
        m = enzolt.loads(fixture())
        tc = m.simulate()
        r = m.scan({"removal:k": (0.5, 1.0, 1)})
        with mock.patch.dict(sys.modules, {"pandas": None}):
            for call in (tc.to_frame, m.steady_state().to_frame, r.to_frame, m.stoichiometry.to_frame):
                with self.assertRaisesRegex(ImportError, "needs pandas, which is not installed"):
                    call()
        with mock.patch.dict(sys.modules, {"matplotlib": None, "matplotlib.pyplot": None}):
            with self.assertRaisesRegex(ImportError, "needs matplotlib, which is not installed"):
                tc.plot()
            with self.assertRaisesRegex(ImportError, "needs matplotlib"):
                r.plot("removal:k", "A")


@unittest.skipUnless(HAVE_MATPLOTLIB, "matplotlib is not installed")
class PlotTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        import matplotlib

        matplotlib.use("Agg")
        import matplotlib.pyplot as plt

        cls.plt = plt

    def tearDown(self):
        self.plt.close("all")

    def test_time_course_axes_carry_units_and_names(self):
        m = linear()
        tc = m.simulate()
        ax = tc.plot()
        self.assertEqual(ax.get_xlabel(), "time (s)")
        self.assertEqual(ax.get_ylabel(), "concentration (mM)")
        self.assertEqual([t.get_text() for t in ax.get_legend().get_texts()], ["S1", "S2", "S3"])
        self.assertTrue(same_bits(ax.lines[1].get_ydata(), tc.concentration("S2")))
        ax = tc.plot(["E2"], fluxes=True)
        self.assertEqual(ax.get_ylabel(), "rate (mM/s)")
        self.assertTrue(same_bits(ax.lines[0].get_ydata(), tc.rate("E2")))
        with self.assertRaisesRegex(KeyError, "no metabolite 'E1'; the metabolites are S1, S2, S3, X0, X4"):
            tc.plot("E1")

    def test_scan_lines_per_outer_value_and_log_axis(self):
        m = linear()
        r = m.scan({"E1:Vf": (1.0, 100.0, 4, True), "X0": (1.0, 5.0, 2)}, quantities=["flux:E1"])
        ax = r.plot("E1:Vf", "flux:E1")
        self.assertEqual(ax.get_xscale(), "log")
        self.assertEqual(ax.get_xlabel(), "E1:Vf")
        self.assertEqual(ax.get_ylabel(), "flux:E1 (mM/s)")
        self.assertEqual(len(ax.lines), 3)
        self.assertEqual(ax.lines[2].get_label(), "flux:E1 (X0 = 5)")
        self.assertTrue(same_bits(ax.lines[2].get_ydata(), r["flux:E1"][10:]))
        ax = r.plot("X0", "flux:E1")
        self.assertEqual((ax.get_xscale(), ax.get_xlabel(), len(ax.lines)), ("linear", "X0 (mM)", 5))
        random = m.scan({"E1:Vf": (1.0, 100.0, True)}, samples=5, seed=1, quantities=["S1"])
        ax = random.plot("E1:Vf", ["S1"])
        self.assertEqual((len(ax.lines), ax.lines[0].get_linestyle()), (1, "None"))
        with self.assertRaisesRegex(KeyError, "no column 'S9'"):
            r.plot("X0", "S9")
