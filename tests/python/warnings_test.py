"""The loader's warnings through the module: each as an enzolt.ModelWarning
when the file is loaded, with the program's words and place, kept as
m.warnings; none for the example gallery."""

import glob
import os
import unittest
import warnings

import enzolt
from support import EXAMPLES, fixture

# "0,5" is read as 0: the decimal comma of a newcomer.
COMMA = fixture(removal_constants="0,5")


class ModelWarningTest(unittest.TestCase):
    def test_issued_at_load_with_the_programs_words_and_place(self):
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            m = enzolt.loads(COMMA)
        self.assertEqual([w.category for w in caught], [enzolt.ModelWarning])
        self.assertEqual(caught[0].filename, __file__)  # said at the caller's load
        (w,) = m.warnings
        self.assertIsInstance(w, UserWarning)
        self.assertEqual((w.line, w.column, w.item), (15, 9, 'the number "0,5"'))
        self.assertEqual(w.text, '"0,5" is read as 0: the characters after the number are not part of it')
        self.assertIn("decimals with a point", w.hint)
        self.assertEqual(str(w), "<text>:15:9: " + w.text)
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            self.assertEqual(enzolt.loads(COMMA).constants["removal"]["k"], 0.0)

    def test_the_program_says_the_same(self):
        import subprocess
        import tempfile

        from support import EXE

        with tempfile.TemporaryDirectory() as d:
            with open(os.path.join(d, "model.sim"), "wb") as f:
                f.write(COMMA)
            err = subprocess.run([EXE, "model.sim"], cwd=d, capture_output=True, timeout=60).stderr.decode()
            with warnings.catch_warnings():
                warnings.simplefilter("ignore")
                (w,) = enzolt.load(os.path.join(d, "model.sim")).warnings
        self.assertIn(f"model.sim:{w.line}:{w.column}: warning: {w.text}\n", err)

    def test_filter_turns_them_into_errors(self):
        with warnings.catch_warnings():
            warnings.filterwarnings("error", category=enzolt.ModelWarning)
            with self.assertRaises(enzolt.ModelWarning):
                enzolt.loads(COMMA)

    def test_gallery_loads_without_warnings(self):
        for path in sorted(glob.glob(os.path.join(EXAMPLES, "*.sim"))):
            with self.subTest(path=os.path.basename(path)):
                with warnings.catch_warnings():
                    warnings.filterwarnings("error", category=enzolt.ModelWarning)
                    self.assertEqual(enzolt.load(path).warnings, ())


if __name__ == "__main__":
    unittest.main()
