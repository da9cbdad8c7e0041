"""SBML into Python: import_sbml gives the model of the file enzolt-import
writes (byte for byte) and its sidecar as a dict, the importer's notes as
ModelWarnings, every problem of a refused document in one SbmlImportError,
and options by the importer's names with its checks."""

import json
import os
import subprocess
import tempfile
import unittest
import warnings

import enzolt
from support import SOURCE_DIR, read_bytes

TWO_STEP = os.path.join(SOURCE_DIR, "tests", "import", "data", "two-step.xml")


def with_rules(rules, parameters):
    """two-step.xml with parameters (ids, not constant) and rules added."""
    with open(TWO_STEP, encoding="utf-8") as f:
        doc = f.read()
    declared = "".join(f'      <parameter id="{p}" value="0" constant="false"/>\n' for p in parameters)
    doc = doc.replace("    </listOfParameters>", declared + "    </listOfParameters>")
    return doc.replace("    <listOfReactions>", f"    <listOfRules>\n{rules}    </listOfRules>\n    <listOfReactions>")


def rule(kind, variable, formula):
    target = f' variable="{variable}"' if variable else ""
    return (f'      <{kind}{target}><math xmlns="http://www.w3.org/1998/Math/MathML">{formula}</math></{kind}>\n')


TIMES_2A = "<apply><times/><cn>2</cn><ci> A </ci></apply>"
UNREAD = with_rules(rule("assignmentRule", "y", TIMES_2A), ["y"])
REFUSED = with_rules(
    rule("algebraicRule", "", "<apply><minus/><ci> y </ci><ci> A </ci></apply>")
    + rule("algebraicRule", "", "<apply><minus/><ci> w </ci><ci> A </ci></apply>"),
    ["y", "w"],
)


@unittest.skipUnless(enzolt.HAVE_SBML_IMPORT, f"no SBML importer: {enzolt._engine.SBML_IMPORTER}")
class ImportSbmlTest(unittest.TestCase):
    @unittest.skipUnless(os.environ.get("ENZOLT_IMPORT"), "ENZOLT_IMPORT (enzolt-import) not given")
    def test_the_model_is_the_programs_file_and_info_its_sidecar(self):
        with tempfile.TemporaryDirectory() as d:
            out = os.path.join(d, "two-step.sim")
            subprocess.run([os.environ["ENZOLT_IMPORT"], TWO_STEP, "-o", out, "--end", "5", "--points", "20",
                            "--data", "two-step.dat", "--keep-laws"], check=True, capture_output=True, timeout=60)
            sim, sidecar = read_bytes(out), read_bytes(os.path.join(d, "two-step.import.json"))
        for source in (TWO_STEP, read_bytes(TWO_STEP), read_bytes(TWO_STEP).decode()):
            with self.subTest(source=type(source).__name__):
                m, info = enzolt.import_sbml(source, end=5, points=20, data="two-step.dat", keep_laws=True)
                self.assertEqual(m.text, sim)
                self.assertEqual(info, json.loads(sidecar))
        self.assertEqual((m.end_time, m.points, m.kinetic_codes), (5.0, 20, (35, 36, 37)))
        # 1 = 0.5 A + 0.5 A / (1 + A) at the steady state: A = sqrt(2)
        self.assertAlmostEqual(m.steady_state().concentration("A"), 2**0.5, places=9)

    def test_notes_are_model_warnings(self):
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            m, info = enzolt.import_sbml(UNREAD)
        notes = [w.message for w in caught if w.category is enzolt.ModelWarning]
        self.assertEqual([n.text for n in notes], ["not simulated, since nothing reads them (assignment rules): 'y'"])
        self.assertEqual(caught[0].filename, __file__)
        self.assertIn(notes[0].text, info["notes"])
        self.assertEqual(m.title, "Two-step example")

    def test_a_refusal_lists_every_problem(self):
        with self.assertRaises(enzolt.SbmlImportError) as caught:
            enzolt.import_sbml(REFUSED)
        e = caught.exception
        self.assertFalse(e.unreadable)
        self.assertEqual(len(e.problems), 2)
        self.assertEqual(str(e).count("algebraic rules are not supported"), 2)
        with self.assertRaises(enzolt.SbmlImportError) as caught:
            enzolt.import_sbml("<sbml this is not")
        self.assertTrue(caught.exception.unreadable)

    def test_options_are_checked(self):
        with self.assertRaisesRegex(ValueError, "--end needs a positive number; --colwidth needs a width from 8 to 60"):
            enzolt.import_sbml(TWO_STEP, end=-1.0, colwidth=70)
        cases = [
            ({"ending": 3}, "no option 'ending'; did you mean 'end'"),
            ({"points": 2.5}, "import_sbml: points needs an integer"),
            ({"units": "mM"}, "import_sbml: units needs \\(concentration unit, time unit\\)"),
            ({"dyn": "no"}, "import_sbml: dyn needs True or False"),
        ]
        for options, message in cases:
            with self.subTest(options=options):
                with self.assertRaisesRegex(TypeError, message):
                    enzolt.import_sbml(TWO_STEP, **options)
        m, _ = enzolt.import_sbml(TWO_STEP, units=("mM", "min"), title="renamed", dyn=False)
        self.assertEqual((m.units, m.title), (("mM", "min"), "renamed"))
        with self.assertRaisesRegex(FileNotFoundError, "no SBML file"):
            enzolt.import_sbml(os.path.join(SOURCE_DIR, "no-such.xml"))
        with self.assertRaisesRegex(TypeError, "takes a path or the document's text"):
            enzolt.import_sbml(42)


@unittest.skipIf(enzolt.HAVE_SBML_IMPORT, "the module has the SBML importer")
class WithoutImporterTest(unittest.TestCase):
    def test_import_says_why_it_is_missing(self):
        with self.assertRaisesRegex(RuntimeError, "import_sbml is not available in this build of the module: the SBML importer"):
            enzolt.import_sbml(TWO_STEP)


if __name__ == "__main__":
    unittest.main()
