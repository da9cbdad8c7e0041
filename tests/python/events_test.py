"""Events through the module: the section kept by loads, text and save, the
events described, the executions of a time course, and a scan whose points
each start afresh."""

import math
import os
import tempfile
import unittest

import enzolt

DOSE = """version 2.05
Dose on first-order decay
1 2
-1
1
4 0 removal
-1 2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
0 0
1 A
0 Z
removal 0.5 2.5
1.0
0.0
mM s
0 1 20 10 1e-11 1e-15 1e-9 12 5 0
0 0 0 0 0 0 0
0 0 12 0 0 0 0 0 0
d.dat
0 0 0 0 0
[events 1]
event dose priority 2 delay 0.5 at-execution
  when time >= removal:k2
  set A = A + 1
end
"""


class Events(unittest.TestCase):
    def test_described_and_carried_by_text_and_save(self):
        m = enzolt.loads(DOSE)
        self.assertEqual(
            m.events,
            [{"name": "dose", "when": "time >= removal:k2", "set": [("A", "A + 1")], "priority": 2.0,
              "delay": 0.5, "at_execution": True, "transient": False, "fire_at_start": False}])
        self.assertTrue(m.text.endswith(b"  set A = A + 1\nend\n"))
        m.constants["removal"]["k1"] = 0.25
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "m.sim")
            m.save(path)
            again = enzolt.load(path)
        self.assertEqual(again.events, m.events)
        self.assertEqual(again.constants["removal"]["k1"], 0.25)
        self.assertEqual(enzolt.loads(DOSE.split("[events 1]")[0]).events, [])

    def test_executions_of_a_time_course(self):
        tc = enzolt.loads(DOSE).simulate()
        self.assertEqual(len(tc.events), 1)
        t, name = tc.events[0]
        self.assertEqual(name, "dose")
        self.assertAlmostEqual(t, 3.0, places=12)  # triggered at 2.5, executed 0.5 later
        a = tc.concentration("A")
        row = list(tc.t).index(3.0)
        self.assertAlmostEqual(a[row], math.exp(-1.5) + 1.0, places=8)

    def test_event_constants_set_and_scanned_by_name(self):
        m = enzolt.loads(DOSE)
        m.constants["removal"]["k2"] = 1.0
        self.assertAlmostEqual(m.simulate().events[0][0], 1.5, places=12)
        # Each point starts afresh, events included: one dose at k2 + 0.5,
        # A at the last output time 10.5.
        s = m.scan({"removal:k2": (1.0, 2.0, 1)}, quantities=["A"])
        for k2, a in zip(s.values[:, 0], s["A"]):
            td = k2 + 0.5
            self.assertAlmostEqual(a, (math.exp(-0.5 * td) + 1.0) * math.exp(-0.5 * (10.5 - td)), places=8)


if __name__ == "__main__":
    unittest.main()
