"""The code of docs/python.md runs as written: its Python blocks in order, as
one session, in a folder holding a copy of the examples; the PNGs it draws
are written."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import enzolt
from support import SOURCE_DIR


def available(name):
    try:
        __import__(name)
        return True
    except ImportError:
        return False


@unittest.skipUnless(available("matplotlib") and available("pandas"), "the guide's session needs matplotlib and pandas")
class GuideTest(unittest.TestCase):
    def test_guides_code_runs_and_writes_its_pngs(self):
        with open(os.path.join(SOURCE_DIR, "docs", "python.md"), encoding="utf-8") as f:
            doc = f.read()
        blocks = re.findall(r"```python\n(.*?)```", doc, re.S)
        self.assertGreaterEqual(len(blocks), 3)
        with tempfile.TemporaryDirectory() as d:
            shutil.copytree(os.path.join(SOURCE_DIR, "examples"), os.path.join(d, "examples"))
            shutil.copy(os.path.join(SOURCE_DIR, "tests", "import", "data", "two-step.xml"), d)
            env = dict(os.environ, MPLBACKEND="Agg")
            session = "\n".join(blocks)
            proc = subprocess.run([sys.executable, "-c", session], cwd=d, capture_output=True, env=env, timeout=300)
            self.assertEqual(proc.returncode, 0, proc.stderr.decode())
            for png in re.findall(r'savefig\("([^"]+\.png)"\)', session):
                with open(os.path.join(d, png), "rb") as f:
                    self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n", png)
            self.assertTrue(os.path.exists(os.path.join(d, "inhibition.sim")))
            if enzolt.HAVE_SBML_IMPORT:
                self.assertIn(b"1.41421356", proc.stdout)


if __name__ == "__main__":
    unittest.main()
