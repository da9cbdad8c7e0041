"""The module in a process's life: a child forked while another thread
computes has an engine it can use, and Ctrl-C stops a long scan between two
points with KeyboardInterrupt."""

import os
import signal
import threading
import time
import unittest

import numpy as np

import enzolt
from support import fixture

# Grids of a quarter of a million and of a million points: long enough
# (seconds) to be caught computing.
LONG_GRID = {"removal:k": (0.1, 1.0, 499), "A": (0.0, 1.0, 499)}
LONGER_GRID = {"removal:k": (0.1, 1.0, 999), "A": (0.0, 1.0, 999)}


def wait_child(pid, seconds):
    """The child's exit status, or None when it has not ended in time (it is
    then killed)."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        done, status = os.waitpid(pid, os.WNOHANG)
        if done == pid:
            return os.waitstatus_to_exitcode(status)
        time.sleep(0.02)
    os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)
    return None


class ForkTest(unittest.TestCase):
    def test_a_child_forked_during_a_computation_computes(self):
        m = enzolt.loads(fixture())
        expected = m.simulate().x
        busy = threading.Event()

        def compute():
            busy.set()
            try:
                m.scan(LONG_GRID)
            except Exception:
                pass

        t = threading.Thread(target=compute)
        t.start()
        busy.wait()
        time.sleep(0.3)  # inside the engine, its locks held
        pid = os.fork()
        if pid == 0:
            code = 1
            try:
                same = np.array_equal(m.simulate().x, expected)
                fresh = np.array_equal(enzolt.loads(fixture()).simulate().x, expected)
                code = 0 if same and fresh else 2
            finally:
                os._exit(code)
        status = wait_child(pid, 60)
        t.join()
        self.assertEqual(status, 0, "the child hung (None) or computed wrongly")


class InterruptTest(unittest.TestCase):
    def setUp(self):
        # A process started in the background by a shell without job control
        # begins with SIGINT ignored, and the interpreter then leaves it so; a
        # Ctrl-C reaches the interpreter's own handler in an interactive
        # session, which is the case tested here.
        self.addCleanup(signal.signal, signal.SIGINT, signal.signal(signal.SIGINT, signal.default_int_handler))

    def test_ctrl_c_stops_a_long_scan_between_points(self):
        m = enzolt.loads(fixture())
        timer = threading.Timer(0.3, lambda: os.kill(os.getpid(), signal.SIGINT))
        start = time.monotonic()
        timer.start()
        with self.assertRaises(KeyboardInterrupt):
            m.scan(LONGER_GRID)
        timer.join()
        self.assertLess(time.monotonic() - start, 3.0)  # the whole scan takes over 10 s
        # the engine goes on as before
        self.assertTrue(np.array_equal(m.simulate().x, enzolt.loads(fixture()).simulate().x))
        self.assertEqual(len(m.scan({"removal:k": (0.1, 1.0, 3)})), 4)


if __name__ == "__main__":
    unittest.main()
