"""Model.to_sbml: the document enzolt-export writes, over the model with its
changes."""

import os
import subprocess
import unittest

import enzolt
from enzolt import _engine

import support

EXPORT = os.environ.get("ENZOLT_EXPORT", "")


@unittest.skipUnless(hasattr(_engine.Context, "to_sbml"), "built without the SBML export")
class ToSbml(unittest.TestCase):
    @unittest.skipUnless(EXPORT, "enzolt-export is not built")
    def test_every_example_gives_the_document_of_the_command(self):
        for name in sorted(os.listdir(support.EXAMPLES)):
            if not name.endswith(".sim"):
                continue
            with self.subTest(name):
                path = support.example(name)
                cli = subprocess.run([EXPORT, path], capture_output=True, check=True).stdout
                self.assertEqual(enzolt.load(path).to_sbml().encode("utf-8"), cli)

    def test_the_changes_are_in_the_document(self):
        m = enzolt.load(support.example("two-step.sim"))
        m.constants["removal"]["k"] = 0.75
        m.concentrations["A"] = 0.125
        text = m.to_sbml()
        self.assertIn('<localParameter id="k" name="k" value="0.75"/>', text)
        self.assertIn('initialConcentration="0.125"', text)

    def test_a_unit_without_an_sbml_unit_is_a_warning(self):
        text = support.read_bytes(support.example("two-step.sim")).replace(b"\nmM s\n", b"\nmol/l s\n")
        with self.assertWarnsRegex(UserWarning, "the unit 'mol/l' maps to no SBML unit"):
            enzolt.loads(text).to_sbml()

    def test_a_sidecar_that_is_none_is_refused(self):
        with self.assertRaisesRegex(RuntimeError, "the sidecar is not one the importer writes"):
            enzolt.load(support.example("two-step.sim")).to_sbml(support.example("two-step.sim"))


if __name__ == "__main__":
    unittest.main()
