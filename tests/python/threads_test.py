"""Models on several threads: each Model computes on its own engine, in
parallel with the others, and gives what it gives alone, bit for bit; a
Model changed by numbers only computes as one loaded with those numbers."""

import os
import threading
import unittest

import enzolt

from support import SOURCE_DIR, example


def steady_bits(ss):
    return (ss.x.tobytes(), ss.flux.tobytes(), ss.transition_times.tobytes(), ss.residual.tobytes(), ss.status)


class ThreadsTest(unittest.TestCase):
    def test_models_on_threads_give_their_serial_results_bit_for_bit(self):
        with open(os.path.join(SOURCE_DIR, "bench", "pipeline45.sim")) as f:
            pipeline = f.read()
        texts = [pipeline, open(example("linear-pathway.sim")).read(), pipeline, open(example("branched.sim")).read()]
        calls = 40
        models = [enzolt.loads(t) for t in texts]
        # Each thread changes a number of its own model before every call, so
        # that the calls also put the loaded state back and change it in place.
        first = [m.constants[m.steps[0]] for m in models]
        names = [next(iter(c.keys())) for c in first]
        base = [c[n] for c, n in zip(first, names)]

        def work(i, out):
            m = models[i]
            for k in range(calls):
                m.constants[m.steps[0]][names[i]] = base[i] * (1.0 + 0.01 * k)
                out.append(steady_bits(m.steady_state()))

        serial = []
        for i in range(len(models)):
            serial.append([])
            work(i, serial[-1])
        parallel = [[] for _ in models]
        threads = [threading.Thread(target=work, args=(i, parallel[i])) for i in range(len(models))]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        for i in range(len(models)):
            self.assertEqual(len(parallel[i]), calls)
            self.assertTrue(parallel[i] == serial[i], f"model {i} differs on a thread")
        # A fresh model with the last numbers loaded from its text computes the same.
        for i, m in enumerate(models):
            fresh = enzolt.loads(texts[i])
            fresh.constants[fresh.steps[0]][names[i]] = base[i] * (1.0 + 0.01 * (calls - 1))
            self.assertTrue(steady_bits(fresh.steady_state()) == serial[i][-1], f"model {i}")


if __name__ == "__main__":
    unittest.main()
