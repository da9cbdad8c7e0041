# Per-call time of steady_state() on the example pathway. Usage: PYTHONPATH=BUILD/python python3 bench/python_call.py SRC
import sys, time, statistics, enzolt
m = enzolt.load(sys.argv[1] + "/examples/linear-pathway.sim")
m.steady_state()
runs = []
for _ in range(7):
    n = 2000; t = time.perf_counter()
    for _ in range(n): m.steady_state()
    runs.append((time.perf_counter() - t) / n * 1e6)
print("steady_state() per call: median %.1f us (runs %s)" % (statistics.median(runs), " ".join("%.1f" % r for r in runs)))
