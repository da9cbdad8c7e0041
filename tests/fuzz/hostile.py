#!/usr/bin/python3
"""Mutation campaign over the program and its companions, bounded in time.

Takes the loader corpus and the example gallery, mutates them (byte flips,
truncation, NUL, tab and CR insertion, huge numbers, long lines, repeated
lines) and runs each mutant through

  enzolt-check FILE            exit 0 or 1, nothing else
  enzolt FILE                  exit 0 or 1; a load error gives the same
                               message as enzolt-check quotes for the file
  enzolt-plot --model FILE D   exit 0, 1 or 2 on a fixed data file

and hostile data files through enzolt-plot. Any death by a signal, any
sanitizer report, any other exit status or a run past the time limit is
a finding: the input is kept under OUT/findings with a note of the command.

  tests/fuzz/hostile.py --build build-san --minutes 10 --out /tmp/hostile

Rerun a finding with the command in its .txt file.
"""

import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

SANITIZER_MARKS = (b"ERROR: AddressSanitizer", b"runtime error:", b"ERROR: LeakSanitizer",
                   b"UndefinedBehaviorSanitizer")


def seeds():
    texts = []
    for folder in (os.path.join(ROOT, "tests", "fuzz", "corpus"), os.path.join(ROOT, "examples")):
        for name in sorted(os.listdir(folder)):
            path = os.path.join(folder, name)
            if os.path.isfile(path) and (folder.endswith("corpus") or name.endswith(".sim")):
                with open(path, "rb") as f:
                    texts.append(f.read())
    return texts


HUGE = [b"1e308", b"-1e308", b"1e999", b"99999999999999999999", b"-2147483649", b"2147483648", b"nan",
        b"inf", b"-0", b"4294967296", b"1e-320", b"0x10", b"2,5", b"4mM"]


def mutate(rng, data):
    data = bytearray(data)
    for _ in range(rng.randint(1, 4)):
        kind = rng.randrange(9)
        at = rng.randrange(len(data) + 1)
        if kind == 0 and data:
            data[min(at, len(data) - 1)] = rng.randrange(256)
        elif kind == 1:
            del data[at:]
        elif kind == 2:
            data[at:at] = rng.choice([b"\0", b"\t", b"\r", b"\r\n", b"\n", b" "])
        elif kind == 3:
            # replace the number that stands at or after at
            m = re.compile(rb"-?[0-9][0-9.eE+-]*").search(bytes(data), at)
            if m:
                data[m.start():m.end()] = rng.choice(HUGE)
        elif kind == 4:
            data[at:at] = b"x" * rng.choice([300, 5000, 70000])
        elif kind == 5 and len(data) < 100000:
            lines = bytes(data).split(b"\n")
            if lines:
                k = rng.randrange(len(lines))
                lines[k:k] = [lines[k]] * rng.choice([2, 50, 3000])
                data = bytearray(b"\n".join(lines))
        elif kind == 6:
            lines = bytes(data).split(b"\n")
            if len(lines) > 1:
                k = rng.randrange(len(lines))
                del lines[k]
                data = bytearray(b"\n".join(lines))
        elif kind == 7 and data:
            n = rng.randint(1, 16)
            del data[at:at + n]
        else:
            data[at:at] = rng.choice(HUGE) + b" "
    return bytes(data)


class Campaign:
    def __init__(self, build, out, timeout):
        self.build = os.path.abspath(build)
        self.out = out
        self.timeout = timeout
        self.runs = {}
        self.findings = 0
        os.makedirs(os.path.join(out, "findings"), exist_ok=True)
        self.work = os.path.join(out, "work")
        os.makedirs(self.work, exist_ok=True)

    def tool(self, name):
        return {"enzolt": os.path.join(self.build, "enzolt"),
                "check": os.path.join(self.build, "tools", "check", "enzolt-check"),
                "plot": os.path.join(self.build, "tools", "plot", "enzolt-plot")}[name]

    def run(self, label, argv, allowed, data, suffix):
        self.runs[label] = self.runs.get(label, 0) + 1
        env = dict(os.environ, ASAN_OPTIONS="detect_leaks=1:abort_on_error=0",
                   UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1")
        try:
            p = subprocess.run(argv, cwd=self.work, stdin=subprocess.DEVNULL, capture_output=True,
                               timeout=self.timeout, env=env)
        except subprocess.TimeoutExpired:
            return self.keep(label, argv, data, suffix, "timeout after %g s" % self.timeout), None
        bad = None
        if p.returncode < 0:
            bad = "killed by signal %d" % -p.returncode
        elif any(m in p.stderr for m in SANITIZER_MARKS):
            bad = "sanitizer report"
        elif p.returncode not in allowed:
            bad = "exit status %d" % p.returncode
        if bad:
            self.keep(label, argv, data, suffix, bad + "\n" + p.stderr[-3000:].decode("utf-8", "replace"))
        return bad, p

    def keep(self, label, argv, data, suffix, why):
        self.findings += 1
        base = os.path.join(self.out, "findings", "%s-%04d" % (label, self.findings))
        with open(base + suffix, "wb") as f:
            f.write(data)
        with open(base + ".txt", "w") as f:
            f.write(" ".join(argv) + "\n" + why + "\n")
        print("finding:", label, why.splitlines()[0], base + suffix, flush=True)
        return why

    def model_case(self, data):
        sim = os.path.join(self.work, "m.sim")
        with open(sim, "wb") as f:
            f.write(data)
        _, chk = self.run("check", [self.tool("check"), sim], (0, 1), data, ".sim")
        _, prg = self.run("enzolt", [self.tool("enzolt"), "--fallback-steps", "20000", sim], (0, 1), data, ".sim")
        if chk is not None and prg is not None:
            said = re.search(rb'the program says: "(.*)" \(code (\d+)\)', chk.stdout)
            failed = re.search(rb"processing [^\n]*: \n  \* (.*)\n", prg.stdout)
            if said and (not failed or failed.group(1).strip() != said.group(1).strip()):
                self.keep("differ", [self.tool("check"), sim], data, ".sim",
                          "enzolt-check quotes %r, enzolt printed %r" %
                          (said.group(1), failed.group(1) if failed else None))
        dat = os.path.join(self.work, "plain.dyn")
        with open(dat, "w") as f:
            f.write('"time"  "[A]"\n0 1\n1 2\n')
        self.run("plot-model", [self.tool("plot"), "--model", sim, "-o", "-", dat], (0, 1, 2), data, ".sim")
        for name in os.listdir(self.work):
            path = os.path.join(self.work, name)
            if name not in ("m.sim", "plain.dyn"):
                if os.path.isdir(path):
                    shutil.rmtree(path, ignore_errors=True)
                else:
                    os.remove(path)

    def data_case(self, rng):
        shape = rng.randrange(6)
        if shape == 0:
            text = b'"time"  "[A]"\n' * rng.choice([1, 1000])
        elif shape == 1:
            text = b" ".join(b"1" for _ in range(rng.choice([10000, 1000000]))) + b"\n"
        elif shape == 2:
            text = b'"t"  "A"\n0 ' + b"9" * rng.choice([400, 100000]) + b"\n"
        elif shape == 3:
            text = b'"time"  "[A]"\r\n0 1\r\n1 2\n2 3\r\n'
        elif shape == 4:
            cols = rng.randint(1, 40)
            text = (b" ".join(b'"c%d"' % i for i in range(cols)) + b"\n" +
                    b"".join(b" ".join(b"%g" % rng.uniform(-1e300, 1e300) for _ in range(cols)) + b"\n"
                             for _ in range(rng.randint(0, 50))))
        else:
            text = b'"time"  "[A]"\n0 1\n\n"time"  "[A]"\n0 1\n'
        text = mutate(rng, text) if rng.random() < 0.7 else text
        path = os.path.join(self.work, "d.dyn")
        with open(path, "wb") as f:
            f.write(text)
        self.run("plot-data", [self.tool("plot"), "-o", "-", path], (0, 1, 2), text, ".dyn")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--minutes", type=float, default=5)
    ap.add_argument("--out", default="/tmp/enzolt-hostile")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--timeout", type=float, default=60)
    ap.add_argument("--surfaces", default="model,data")
    a = ap.parse_args()
    rng = random.Random(a.seed)
    camp = Campaign(a.build, a.out, a.timeout)
    texts = seeds()
    surfaces = a.surfaces.split(",")
    end = time.time() + a.minutes * 60
    while time.time() < end:
        if "model" in surfaces:
            camp.model_case(mutate(rng, rng.choice(texts)))
        if "data" in surfaces:
            camp.data_case(rng)
    print("runs:", ", ".join("%s %d" % kv for kv in sorted(camp.runs.items())), "findings:", camp.findings)
    return 1 if camp.findings else 0


if __name__ == "__main__":
    sys.exit(main())
