"""The worked example of docs/python.md runs as written and draws its PNG."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

from support import SOURCE_DIR


class WorkedExampleTest(unittest.TestCase):
    def test_example_runs_and_writes_its_png(self):
        with open(os.path.join(SOURCE_DIR, "docs", "python.md"), encoding="utf-8") as f:
            doc = f.read()
        blocks = re.findall(r"```python\n(.*?)```", doc, re.S)
        self.assertTrue(blocks)
        with tempfile.TemporaryDirectory() as d:
            shutil.copytree(os.path.join(SOURCE_DIR, "examples"), os.path.join(d, "examples"))
            env = dict(os.environ, MPLBACKEND="Agg")
            proc = subprocess.run([sys.executable, "-c", blocks[0]], cwd=d, capture_output=True, env=env, timeout=300)
            self.assertEqual(proc.returncode, 0, proc.stderr.decode())
            png = os.path.join(d, "control.png")
            self.assertTrue(os.path.exists(png))
            with open(png, "rb") as f:
                self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")


if __name__ == "__main__":
    unittest.main()
