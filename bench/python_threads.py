# 4 threads x 200 steady_state() calls, each thread its own Model of bench/pipeline45.sim,
# against one thread doing all 800. Usage: PYTHONPATH=BUILD/python python3 bench/python_threads.py SRC [CALLS_PER_THREAD]
import sys, time, threading, enzolt, numpy as np
text = open(sys.argv[1] + "/bench/pipeline45.sim").read()
N, T = (int(sys.argv[2]) if len(sys.argv) > 2 else 200), 4
def work(m, out):
    for _ in range(N):
        out.append(m.steady_state().x.tobytes())
models = [enzolt.loads(text) for _ in range(T)]
serial = []
t0 = time.perf_counter()
for m in models: work(m, serial)
ts = time.perf_counter() - t0
outs = [[] for _ in range(T)]
th = [threading.Thread(target=work, args=(models[i], outs[i])) for i in range(T)]
t0 = time.perf_counter()
for t in th: t.start()
for t in th: t.join()
tp = time.perf_counter() - t0
same = all(o == serial[:N] for o in outs) and len(set(serial)) == 1
print("serial %d calls: %.3f s; %d threads x %d: %.3f s; speed-up %.2f; bit-identical: %s" % (N * T, ts, T, N, tp, ts / tp, same))
