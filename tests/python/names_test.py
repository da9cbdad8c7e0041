"""Lookups by name: a step's label finds its constants as the file's constant
line does; a name that fails says what exists (the closest names, all of them
when they are few, the module's name for a quantity written as the model
doctor names it); a missing file is a FileNotFoundError too."""

import os
import tempfile
import unittest

import enzolt

GRID = os.path.join(os.path.dirname(__file__), "data", "trap-grid.sim")


class NamesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.m = enzolt.load(GRID)  # steps "HK hexokinase", "PGI", "PFK", "ALD aldolase"

    def test_a_steps_label_finds_its_constants(self):
        self.assertEqual(list(self.m.constants["HK"].keys()), ["Km", "V"])
        self.assertEqual(self.m.constants["HK"]["V"], self.m.constants["HK hexokinase"]["V"])
        self.m.constants["HK"]["V"] = 3.0
        self.assertEqual(self.m.constants["HK hexokinase"]["V"], 3.0)

    def test_failed_lookups_say_what_exists(self):
        m = self.m
        cases = [
            (lambda: m.constants["HKK"], KeyError,
             "no step 'HKK' (the steps: HK hexokinase, PGI, PFK, ALD aldolase)"),
            (lambda: m.constants["PFK"]["Kx"], KeyError, "no constant 'Kx'; did you mean 'K'? (the constants: V, K, h, Ki, n)"),
            (lambda: m.scan(quantities=["J(PFK)"]), KeyError, "no quantity 'J(PFK)'; as scan() names it: 'flux:PFK'"),
            (lambda: m.scan(quantities=["CJ(PFK,PGI)"]), KeyError,
             "no quantity 'CJ(PFK,PGI)'; as scan() names it: 'fcc:PFK:PGI' or 'scaled_fcc:PFK:PGI'"),
            (lambda: m.scan(quantities=["flux:PFQ"]), KeyError,
             "no quantity 'flux:PFQ'; did you mean 'flux:PFK' or 'flux:PGI'? (of 180 quantities)"),
            (lambda: m.stoichiometry["F6Q", "PFK"], ValueError,
             "no row 'F6Q'; did you mean 'F6P'? (the rows: G6P, F6P, FBP, GLC, TRI, ATP)"),
            (lambda: m.scan({"PFK:W": (1.0, 2.0, 2)}), KeyError, "no parameter 'PFK:W'; did you mean"),
            (lambda: m.concentrations["ATPP"], KeyError, "no metabolite 'ATPP'; did you mean 'ATP'?"),
        ]
        for call, error, message in cases:
            with self.subTest(message=message):
                with self.assertRaises(error) as caught:
                    call()
                text = caught.exception.args[0]
                self.assertTrue(text.startswith(message), text)

    def test_missing_file_is_a_file_not_found_error(self):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "absent.sim")
            with self.assertRaises(FileNotFoundError) as caught:
                enzolt.load(path)
            e = caught.exception
            self.assertIsInstance(e, enzolt.LoadError)
            self.assertEqual((e.code, e.filename), (9, path))
            with self.assertRaises(enzolt.LoadError) as folder:
                enzolt.load(d)
            self.assertNotIsInstance(folder.exception, FileNotFoundError)


if __name__ == "__main__":
    unittest.main()
