"""Models built by name: hand-written example files rebuilt with the builder
load to the same model (the same analysed tables; the program writes the same
time courses, data files and reports; the module's numbers are bit for bit the
same), reactions and laws mean what they say, and every bad argument raises
naming the step and the argument."""

import math
import os
import re
import subprocess
import tempfile
import unittest
import warnings

import numpy as np

import enzolt
from support import example, program_files, read_bytes, same_bits

RMM = "Reversible Michaelis-Menten"


def linear_pathway():
    b = enzolt.ModelBuilder("Linear pathway X0 -> S1 -> S2 -> S3 -> X4, reversible Michaelis-Menten steps")
    for name in ("S1", "S2", "S3"):
        b.metabolite(name, 0.0)
    b.metabolite("X0", 5.0, external=True).metabolite("X4", 0.0, external=True)
    b.step("E1", "X0 -> S1", law=RMM, Kms=0.5, Kmp=1.0, Vf=10.0, Vr=2.0)
    b.step("E2", "S1 -> S2", law=RMM, Kms=1.0, Kmp=1.0, Vf=8.0, Vr=1.0)
    b.step("E3", "S2 -> S3", law=RMM, Kms=2.0, Kmp=1.0, Vf=12.0, Vr=1.0)
    b.step("E4", "S3 -> X4", law=RMM, Kms=1.0, Kmp=1.0, Vf=6.0, Vr=0.5)
    return b.options(
        points=50,
        end_time=50.0,
        report_structure=True,
        report_log_elasticities=True,
        report_elasticities=True,
        report_scaled=True,
        report_unscaled=True,
        data_file="linear.dat",
    )


def feedback():
    b = enzolt.ModelBuilder("Feedback inhibition: S3 inhibits the first step allosterically (n = 4)")
    for name in ("S1", "S2", "S3"):
        b.metabolite(name, 0.0)
    b.metabolite("X0", 5.0, external=True).metabolite("X4", 0.0, external=True)
    b.step("E1 feedback", "X0 -> S1", law="Allosteric inhibition", modifiers=["S3"],
           Kms=1.0, Kmp=1.0, Vf=10.0, Vr=1.0, Ki=1.0, n=4.0)
    b.step("E2", "S1 -> S2", law="Michaelis-Menten", Km=1.0, V=5.0)
    b.step("E3", "S2 -> S3", law=21, Km=1.0, V=5.0)
    b.step("E4", "S3 -> X4", law="michaelis-menten", Km=1.0, V=3.0)
    return b.options(points=200, end_time=50.0, report_log_elasticities=True, report_scaled=True,
                     data_file="feedback.dat")


def udf():
    b = enzolt.ModelBuilder("User-defined rate law: substrate inhibition v = V*S/(Km + S + S^2/Ki)")
    b.metabolite("S", 0.0).metabolite("P", 0.0, external=True)
    b.step("supply", "-> S", law="constant rate", k=1.0)
    inhibited = enzolt.Rate("V*S/(Km + S + S^2/Ki)", name="substrate-inhibition", substrates=["S"], products=["P"])
    b.step("uptake", "S -> P", law=inhibited, V=4.0, Km=1.0, Ki=2.0)
    return b.options(points=40, end_time=20.0, report_log_elasticities=True, report_elasticities=True,
                     report_scaled=True, data_file="udf.dat")


def stiff():
    b = enzolt.ModelBuilder("Stiff chemical kinetics (Robertson): A -> B, 2B -> B + C, B + C -> A + C",
                            units=("mol/l", "s"))
    b.metabolite("A", 1.0).metabolite("B", 0.0).metabolite("C", 0.0)
    b.step("A to B", "A -> B", law="mass action", k=0.04)
    b.step("B+B to B+C", "2 B -> C + B", law="mass action", k=3.0e7)
    b.step("B+C to A+C", "B + C -> A + C", law="mass action", k=1.0e4)
    return b.options(trace=True, points=20, end_time=1000.0, atol=1e-10, steady_state=False,
                     report_structure=True, data_file="stiff.dat")


def linear_scan_options(b, data_file, columns):
    b.options(time_course=False, report=False, separator="comma", data_when="steady state", quote=True,
              data_file=data_file)
    return b.data_columns(columns)


def grid_scan():
    b = linear_pathway()
    b.title = "Grid scan of the linear pathway: source X0 (linear) and E1 Vf (logarithmic), E1 Vr linked"
    b.options(report_structure=False, report_log_elasticities=False, report_elasticities=False,
              report_scaled=False, report_unscaled=False)
    linear_scan_options(b, "grid-scan.csv", [("[X0]0", "X0"), ("Vf(E1)", "E1 Vf"), ("[S1]", "S1"), ("[S2]", "S2"),
                                             ("[S3]", "S3"), ("J(E1)", "J"), ("CJ(E1,E1)", "CJ E1"),
                                             ("CJ(E1,E2)", "CJ E2"), ("CJ(E1,E4)", "CJ E4")])
    return b.scan({"X0": (1.0, 5.0, 4), "E1:Vf": (1.0, 100.0, 2, True)}).link("E1:Vr", "E1:Vf", 0.2)


def random_scan():
    b = enzolt.ModelBuilder("Random scan of the two branch capacities of the branched pathway")
    b.metabolite("A", 0.0).metabolite("B", 0.0)
    b.metabolite("X0", 2.0, external=True).metabolite("Y1", 0.0, external=True).metabolite("Y2", 0.0, external=True)
    b.step("supply", "X0 -> A", law=RMM, Kms=1.0, Kmp=1.0, Vf=10.0, Vr=1.0)
    b.step("branch1", "A -> B", law=RMM, Kms=1.0, Kmp=1.0, Vf=5.0, Vr=1.0)
    b.step("exit1", "B -> Y1", law="Michaelis-Menten", Km=0.5, V=4.0)
    b.step("branch2", "A -> Y2", law="Michaelis-Menten", Km=2.0, V=6.0)
    b.options(points=40, end_time=20.0, report=False)
    linear_scan_options(b, "random-scan.csv", [("V(exit1)", "V exit1"), ("V(branch2)", "V branch2"),
                                               ("J(supply)", "J supply"), ("J(branch1)", "J branch1"),
                                               ("J(branch2)", "J branch2"), ("CJ(supply,supply)", "CJs supply"),
                                               ("CJ(supply,exit1)", "CJs exit1"),
                                               ("CJ(supply,branch2)", "CJs branch2")])
    return b.scan({"exit1:V": (1.0, 10.0, True), "branch2:V": (1.0, 10.0, True)}, samples=50)


REBUILT = {
    "linear-pathway.sim": linear_pathway,
    "feedback.sim": feedback,
    "udf.sim": udf,
    "stiff.sim": stiff,
    "grid-scan.sim": grid_scan,
    "random-scan.sim": random_scan,
}


def run_program(text, name):
    """The files the program writes for text run as NAME.sim (random scans
    seeded alike)."""
    return program_files(text, name, ["--seed", "7"])[1]


def without_date(files):
    """The report's fourth line is the date of the run."""
    return {n: b"\n".join(v.split(b"\n")[:3] + v.split(b"\n")[4:]) if n.endswith(".txt") else v
            for n, v in files.items()}


def comparable(model):
    d = dict(model._desc)
    d.pop("param_spans")  # where the numbers stand in the text
    return d


def equal_descriptions(a, b):
    if a.keys() != b.keys():
        return False
    return all(same_bits(a[k], b[k]) if isinstance(a[k], np.ndarray) else a[k] == b[k] for k in a)


class RebuiltExamplesTest(unittest.TestCase):
    def test_rebuilt_examples_are_the_same_models(self):
        for name, build in REBUILT.items():
            with self.subTest(example=name):
                hand = enzolt.load(example(name))
                built = build().build()
                self.assertTrue(equal_descriptions(comparable(hand), comparable(built)))
                stem = name[:-4]
                files = without_date(run_program(hand.text, stem))
                self.assertTrue(files)
                self.assertEqual(without_date(run_program(built.text, stem)), files)
                if hand._desc["scan_mode"] == 0:
                    a, b = hand.simulate(), built.simulate()
                    self.assertTrue(same_bits(a.x, b.x) and same_bits(a.flux, b.flux))
                if hand._desc["steady_state"]:
                    a, b = hand.steady_state(), built.steady_state()
                    self.assertTrue(same_bits(a.x, b.x) and same_bits(a.flux, b.flux))

    def test_udf_block_is_the_compilers_and_the_guides(self):
        built = udf().text()
        hand = read_bytes(example("udf.sim")).decode()
        block = hand[hand.index("\f") : hand.index("supply 1.0")]
        self.assertIn(block, built)

    def test_saved_file_is_the_text_and_loads(self):
        b = feedback()
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "feedback.sim")
            b.save(path)
            self.assertEqual(read_bytes(path).decode(), b.text())
            self.assertEqual(enzolt.load(path).kinetic_codes, (34, 21, 21, 21))

    @unittest.skipUnless(os.environ.get("ENZOLT_CHECK"), "ENZOLT_CHECK (enzolt-check) not given")
    def test_quantity_names_are_the_doctors(self):
        from enzolt._builder import quantity_names

        out = subprocess.run([os.environ["ENZOLT_CHECK"], "--quantities", example("feedback.sim")],
                             capture_output=True, text=True, timeout=60).stdout
        doctor = [m.group(1) for m in re.finditer(r"^ *\d+  (.*?)  +\S", out, re.M)]
        self.assertEqual(quantity_names(enzolt.load(example("feedback.sim"))), doctor)


def one_metabolite_pair():
    return enzolt.ModelBuilder("t").metabolite("A", 2.0).metabolite("B", 3.0).metabolite("Z", 0.0, external=True)


class MeaningTest(unittest.TestCase):
    def test_laws_by_name_take_the_type_that_fits(self):
        cases = [
            ("-> A", "constant rate", {"k": 1.0}, 1),
            ("A ->", "constant rate", {"k": 1.0}, 2),
            ("A -> B", "mass action", {"k": 1.0}, 3),
            ("A <-> B", "mass action", {"k1": 1.0, "k2": 0.5}, 4),
            ("A + B -> Z", "mass action", {"k": 1.0}, 5),
            ("2 A -> Z", "mass action", {"k": 1.0}, 5),
            ("A -> B + 2 Z", "Mass Action", {"k1": 1.0, "k2": 0.5}, 12),
            ("A -> B", 30, {"Km": 1.0, "V": 2.0, "nh": 2.0}, 30),
        ]
        for reaction, law, constants, code in cases:
            with self.subTest(reaction=reaction, law=law):
                b = one_metabolite_pair().step("s", reaction, law=law, **constants)
                if code in (1, 2):  # a step of A alone: add one so that B stays in the model
                    b.step("t", "B -> Z", law=3, k=1.0)
                self.assertEqual(b.build().kinetic_codes[0], code)

    def test_coefficients_and_primed_constants_mean_what_they_say(self):
        # 2 A -> Z by mass action runs at k A^2 and takes 2 A per step.
        m = one_metabolite_pair().step("s", "2 A -> Z", law="mass action", k=0.5).step("t", "B -> Z", law=3, k=1.0).build()
        self.assertEqual(m.stoichiometry["A", "s"], -2.0)
        self.assertEqual(m.simulate().flux[0, 0], 0.5 * 2.0 * 2.0)
        # Ki_ for Ki': mixed inhibition by B; the rate at t = 0 as written in the guide.
        b = one_metabolite_pair().step("mixed", "A -> Z", law="Mixed inhibition", modifiers=["B"],
                                       Kms=1.0, Kmp=1.0, Vf=3.0, Vr=1.0, Ki=2.0, Ki_=4.0)
        m = b.build()
        self.assertEqual(m.constants["mixed"]["Ki'"], 4.0)
        a, i = 2.0, 3.0
        expected = (3.0 * a / 1.0 - 0.0) / (1 + i / 2.0 + (a / 1.0 + 0.0) * (1 + i / 4.0))
        self.assertAlmostEqual(m.simulate().flux[0, 0], expected, places=14)

    def test_the_loaders_warnings_are_said_where_the_model_is_built(self):
        b = one_metabolite_pair().step("s", "A -> Z", law=3, k=1.0)  # B takes part in no step
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            m = b.build()
        self.assertEqual([(w.category, w.filename) for w in caught], [(enzolt.ModelWarning, __file__)])
        self.assertIn('"B" is internal but takes part in no step', str(caught[0].message))
        self.assertEqual(len(m.warnings), 1)

    def test_every_number_reads_back_to_the_same_double(self):
        for v in (-0.0, 0.1, 1 / 3, 3e7, 123456789.0, 1e16, 2.5e-310, 1.7976931348623157e308, -4.9e-324):
            with self.subTest(v=v):
                m = one_metabolite_pair().step("s", "A -> B", law=3, k=v).metabolite("C", v).build()
                self.assertTrue(same_bits(m.constants["s"]["k"], v) and same_bits(m.concentrations["C"], v))

    def test_names_and_numbers_follow_the_analysed_order(self):
        # Externals declared first and a conserved pair: the analysis moves
        # the metabolites; data columns and scans still name the right ones.
        b = enzolt.ModelBuilder("order")
        b.metabolite("X", 1.0, external=True).metabolite("A", 1.0).metabolite("B", 0.0)
        b.step("ab", "A + X -> B + X", law="mass action", k1=2.0, k2=1.0)
        b.step("ba", "B -> A", law="mass action", k=0.5)
        b.options(time_course=False, report=False, data_when="steady state", column_width=24)
        b.data_columns(["[B]", "k(ba)", "J(ab)"]).scan({"ba:k": (0.5, 1.0, 1)})
        m = b.build()
        self.assertEqual(m.metabolites[-1], "X")
        files = run_program(m.text, "order")
        rows = [[float(v) for v in line.split()] for line in files["model.dat"].decode().split("\n")[1:] if line.strip()]
        for (b_end, k, j), kba in zip(rows, (0.5, 1.0)):
            # at the steady state 2 A - B = kba B with A + B = 1
            self.assertEqual(k, kba)
            self.assertAlmostEqual(b_end, 2.0 / (3.0 + kba), places=12)
            self.assertAlmostEqual(j, 2.0 * (1 - b_end) - b_end, places=12)


class BadArgumentTest(unittest.TestCase):
    def test_each_bad_argument_names_its_step_and_argument(self):
        rate = enzolt.Rate("V*A/(Km + A)", substrates=["A"], products=["B"])
        base = one_metabolite_pair
        cases = [
            (lambda b: b.step("s", "A -> -> B", law=3, k=1.0), ValueError, "step 's': reaction: 'A -> -> B' needs one arrow"),
            (lambda b: b.step("s", "A B -> Z", law=3, k=1.0), ValueError, "step 's': reaction: 'A B' is not a term"),
            (lambda b: b.step("s", "A + -> B", law=3, k=1.0), ValueError, "step 's': reaction: an empty term"),
            (lambda b: b.step("s", "A + B", law=3, k=1.0), ValueError, "step 's': reaction: 'A + B' needs one arrow"),
            (lambda b: b.step("s", "A -> Q", law=3, k=1.0), KeyError, "step 's': reaction: no metabolite 'Q' (the metabolites: A, B, Z)"),
            (lambda b: b.step("s", "A+B -> Z", law=3, k=1.0), KeyError, "no metabolite 'A+B'"),
            (lambda b: b.step("s", "0 A -> Z", law=3, k=1.0), ValueError, "step 's': reaction: the coefficient of A must be 1..20"),
            (lambda b: b.step("s", "->", law=3, k=1.0), ValueError, "step 's': reaction: '->' names no metabolite"),
            (lambda b: b.step("s", 5, law=3, k=1.0), TypeError, "step 's': reaction: a reaction string is needed"),
            (lambda b: b.step("s", "20 A -> B", law=3, k=1.0), ValueError, "step 's': reaction: a step has at most 20 participants"),
            (lambda b: b.step("s", "A -> B", law="Michaelis", Km=1.0), KeyError, "step 's': law: no kinetic type 'Michaelis'; did you mean 'Michaelis-Menten'"),
            (lambda b: b.step("s", "A -> B", law=33, k=1.0), ValueError, "step 's': law: no built-in kinetic type 33"),
            (lambda b: b.step("s", "A -> B", law=2.5, k=1.0), TypeError, "step 's': law: a kinetic type's name or code"),
            (lambda b: b.step("s", "A -> B", law=5, k=1.0), ValueError, "step 's': law: type 5 (2 substrates, 1 product; constants k) does not fit a reaction of 1 substrate and 1 product"),
            (lambda b: b.step("s", "2 A + 2 B -> Z", law="mass action", k=1.0), ValueError, "step 's': law: no type named 'mass action' fits a reaction of 4 substrates and 1 product"),
            (lambda b: b.step("s", "A ->", law="Michaelis-Menten", Km=1.0, V=1.0), ValueError, "re:does not fit|fits a reaction of 1 substrate and 0 products"),
            (lambda b: b.step("s", "A -> B", law="mass action", k1=1.0), ValueError, "step 's': law: 'mass action' with these constants is one of several types; give its code: 3 (1 substrate, 1 product; constants k); 4"),
            (lambda b: b.step("s", "A -> B", law=RMM, Kms=1.0, Kmp=1.0, Vf=1.0), ValueError, "step 's': constants: missing Vr; the law's constants are Kms, Kmp, Vf, Vr"),
            (lambda b: b.step("s", "A -> B", law=21, Km=1.0, V=1.0, Vmax=2.0), KeyError, "step 's': constants: no constant 'Vmax' (the constants: Km, V)"),
            (lambda b: b.step("s", "A -> B", law=21, Km="1", V=1.0), TypeError, "step 's': constant Km: a number is needed, not str"),
            (lambda b: b.step("s", "A -> B", law=21, Km=math.nan, V=1.0), ValueError, "step 's': constant Km: must be a finite number"),
            (lambda b: b.step("s", "A -> B", law=34, Kms=1, Kmp=1, Vf=1, Vr=1, Ki=1, n=1), ValueError, "step 's': modifiers: type 34 (1 substrate, 1 product, 1 modifier; constants Kms, Kmp, Vf, Vr, Ki, n) takes 1 modifier, not 0"),
            (lambda b: b.step("s", "A -> B", law=21, modifiers=["Q"], Km=1, V=1), KeyError, "step 's': modifiers: no metabolite 'Q'"),
            (lambda b: b.step("s", "A -> B", law=21, Km=1, V=1).step("s", "B -> Z", law=3, k=1), ValueError, "step 's': name: is used by another step"),
            (lambda b: b.step("a name of 21 letters.", "A -> B", law=3, k=1), ValueError, "name: 'a name of 21 letters.' must be one line of at most 20 characters"),
            (lambda b: b.step("s", "A -> B", law=enzolt.Rate("V*A/(Km + ", substrates=["A"]), V=1, Km=1), ValueError, "re:step 's': law: .*\n  V\\*A/\\(Km \\+\n  +\\^"),
            (lambda b: b.step("s", "A -> B", law=enzolt.Rate("V*A/(Km + Q)", substrates=["A"]), V=1, Km=1), ValueError, "re:step 's': law: .*'Q'"),
            (lambda b: b.step("s", "-> B", law=rate, V=1, Km=1), ValueError, "step 's': law: the rate takes 1 substrate and 1 product; the reaction has 0 and 1"),
            (lambda b: b.step("s", "A -> B", law=rate, V=1, Km=1).step("t", "B -> Z", law=enzolt.Rate("k*B", substrates=["B"], name="s"), k=1), ValueError, "step 't': law: another rate law is named 's'"),
            (lambda b: b.metabolite("A", 1.0), ValueError, "metabolite 'A': name: is declared twice"),
            (lambda b: b.metabolite("C D", 1.0), ValueError, "metabolite 'C D': name: 'C D' is not one word"),
            (lambda b: b.metabolite("C", math.inf), ValueError, "metabolite 'C': initial: must be a finite number"),
            (lambda b: b.metabolite("2", 1.0), ValueError, "metabolite '2': name: a number"),
            (lambda b: b.options(npoints=3), KeyError, "options: no option 'npoints'; did you mean 'points'?"),
            (lambda b: b.options(points=0), ValueError, "options: points: must be 1..10000000, not 0"),
            (lambda b: b.options(end_time=-1.0), ValueError, "options: end_time: must be above 0"),
            (lambda b: b.options(separator=";"), ValueError, "options: separator: ';' is not one of 'blank', 'comma', 'tab'"),
            (lambda b: b.options(trace=2), TypeError, "options: trace: True or False is needed"),
            (lambda b: b.options(data_file="a b"), ValueError, "options: data_file: 'a b' is not one word"),
            (lambda b: b.data_columns(["J(s)"]), ValueError, "data_columns: the model has no step yet"),
            (lambda b: b.step("s", "A -> B", law=3, k=1).data_columns(["[A]", "J(x)"]), KeyError, "data_columns: column 2: no quantity 'J(x)'; did you mean 'J(s)'?"),
            (lambda b: b.step("s", "A -> B", law=3, k=1).scan({"s:K": (1, 2, 3)}), KeyError, "scan: no parameter 's:K'"),
            (lambda b: b.step("s", "A -> B", law=3, k=1).scan({"s:k": (-1, 2, 3, True)}), ValueError, "scan: s:k: a logarithmic scan needs both bounds above 0"),
            (lambda b: b.step("s", "A -> B", law=3, k=1).scan({"s:k": (1, 2)}, samples=-1), ValueError, "scan: samples: must be 0..32767"),
            (lambda b: b.step("s", "A -> B", law=3, k=1).link("s:k", "B:k", 2.0), KeyError, "link: master: no parameter 'B:k'"),
            (lambda b: b.step("z", "A + Z -> A + Z", law=13, k=1), ValueError, "step 'z': reaction: changes no internal metabolite"),
        ]
        for call, error, message in cases:
            with self.subTest(message=message):
                with self.assertRaises(error) as caught:
                    call(base())
                text = caught.exception.args[0]
                if message.startswith("re:"):
                    self.assertRegex(text, message[3:])
                else:
                    self.assertIn(message, text)
        with self.assertRaisesRegex(ValueError, "ModelBuilder: title: .* must be one line"):
            enzolt.ModelBuilder("two\nlines")
        with self.assertRaisesRegex(TypeError, "ModelBuilder: units: \\(concentration unit, time unit\\) is needed"):
            enzolt.ModelBuilder("t", units="mM")
        with self.assertRaisesRegex(ValueError, "Rate: expression: '#' has no meaning"):
            enzolt.Rate("k*A # comment", substrates=["A"])


if __name__ == "__main__":
    unittest.main()
