#!/usr/bin/env python3
"""Random single changes to the records of sliced runs, each followed by a
merge: a merge that ends with status 0 must leave exactly the whole run's
files, and one that refuses must change nothing.

Usage: record_campaign.py ENZOLT [TRIALS] [SEED]

The batch is the slices' test batch (a single run, a grid scan and a random
scan sharing one appended data file), run whole once and in 3 slices once.
Each trial copies the sliced folder, makes one change to one record and
merges. The changes: one field of one line (every field of every line can be
drawn) set to another value (a neighbour number, 0, 2^64-1, 2^64, a sign,
leading zeros, another word, another name, nothing); one line deleted,
doubled, or swapped with another. Half the trials then make the record's
checksum fit the change again, as a record damaged and re-sealed would be:
those test the merge's own checks of form, counts, names and pieces.

Prints the counts and exits 1 when any merge ended with status 0 and wrong
files, or refused after changing a file.
"""
import filecmp
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile


def sim_text(title, append, scan, npoints="2"):
    return ("version 2.05\n" + title +
            "\n2 2\n1 -1\n0 1\n1 0 supply\n21 0 removal\n"
            "1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n-1 2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
            "0 0\n0 0\n1 A\n0 Z\nsupply 1.0\nremoval 1.0 1.0\n0.0\n0.0\nmM s\n0 1 " + npoints +
            " 1.0 1e-6 1e-12 1e-9 12 5 1\n1 0 0 1 1 1 1\n1 0 12 0 0 0 5 " + append +
            " 0\nshared.dat\n2 A\n5 J(removal)\n11 e\n19 C\n21 tend\n" + scan)


def write_batch(d):
    files = {
        "single.sim": sim_text("single run", "0", "0 0 0 0 0\n"),
        "grid.sim": sim_text("grid scan", "1", "1 0 0 2 1\n0 0.0 1.0 2 0\n3 2.0 0.0 2 0\n4 2 1 1.5\n"),
        "random.sim": sim_text("random scan", "1", "2 12 0 2 1\n2 0.5 2.0 0 0\n3 0.0 1.0 0 0\n4 2 1 1.5\n"),
        "b.lst": "single\ngrid\nrandom\n",
        "shared.dat": "earlier run\n",
    }
    for name, text in files.items():
        with open(os.path.join(d, name), "w") as f:
            f.write(text)


DATE = re.compile(rb"[A-Z][a-z][a-z] [A-Z][a-z][a-z] [ 0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9] [0-9]{4}")


def snapshot(d, masked):
    out = {}
    for name in sorted(os.listdir(d)):
        with open(os.path.join(d, name), "rb") as f:
            data = f.read()
        out[name] = DATE.sub(b"DATE", data) if masked else data
    return out


def fnv(data):
    h = 14695981039346656037
    for b in data:
        h = ((h ^ b) * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return h


def reseal(text):
    lines = text.split("\n")
    body = [l for l in lines if l != ""]
    keep = [l for l in body if not l.startswith("end ")]
    head = "".join(l + "\n" for l in keep)
    return head + "end %016x\n" % fnv(head.encode())


VALUES = ["0", "1", "2", "-1", "+1", "01", "18446744073709551615", "18446744073709551616",
          "4294967296", "x", "", "a", "w", "r", "victim.txt", "shared.dat", "grid.txt", "grid.dyn",
          "single.txt", "../outside.txt", "none", "0000000000000000", "ffffffffffffffff"]


def change_field(lines, rnd):
    i = rnd.randrange(len(lines))
    fields = lines[i].split(" ")
    j = rnd.randrange(len(fields))
    old = fields[j]
    choices = list(VALUES)
    if old.isdigit():
        v = int(old)
        choices += [str(v + 1), str(max(v - 1, 0)), str(v * 2), str(v + 65)]
    if re.fullmatch(r"[0-9a-f]{16}", old):
        choices.append("%016x" % (int(old, 16) ^ (1 << rnd.randrange(64))))
    fields[j] = rnd.choice([c for c in choices if c != old] or ["?"])
    lines[i] = " ".join(fields)
    return "field %d of line %d" % (j + 1, i + 1)


def change_lines(lines, rnd):
    kind = rnd.choice(["delete", "double", "swap"])
    i = rnd.randrange(len(lines))
    if kind == "delete":
        del lines[i]
    elif kind == "double":
        lines.insert(i, lines[i])
    else:
        j = rnd.randrange(len(lines))
        lines[i], lines[j] = lines[j], lines[i]
    return "%s line %d" % (kind, i + 1)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    enzolt = os.path.abspath(sys.argv[1])
    trials = int(sys.argv[2]) if len(sys.argv) > 2 else 2000
    rnd = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 24)
    root = tempfile.mkdtemp(prefix="enzolt-campaign-")
    try:
        whole = os.path.join(root, "whole")
        sliced = os.path.join(root, "sliced")
        for d in (whole, sliced):
            os.mkdir(d)
            write_batch(d)
        def run(args, cwd):
            return subprocess.run([enzolt] + args, cwd=cwd, capture_output=True, env=dict(os.environ, TZ="UTC0"))
        assert run(["--seed", "3", "b.lst"], whole).returncode == 0
        for k in (1, 2, 3):
            assert run(["--seed", "3", "--slice", "%d/3" % k, "b.lst"], sliced).returncode == 0
        with open(os.path.join(sliced, "victim.txt"), "w") as f:
            f.write("keep\n")
        expected = {n: v for n, v in snapshot(whole, True).items() if not (n.endswith(".sim") or n == "b.lst")}
        expected["victim.txt"] = b"keep\n"
        counts = {"merged right": 0, "merged wrong": 0, "refused, nothing changed": 0,
                  "refused after a change": 0}
        resealed_counts = dict(counts)
        wrong = []
        for t in range(trials):
            d = os.path.join(root, "trial")
            shutil.rmtree(d, ignore_errors=True)
            shutil.copytree(sliced, d)
            k = rnd.randrange(1, 4)
            record = os.path.join(d, "b.lst.%d-of-3.slice" % k)
            with open(record) as f:
                lines = f.read().split("\n")[:-1]
            what = change_field(lines, rnd) if rnd.random() < 0.7 else change_lines(lines, rnd)
            text = "".join(l + "\n" for l in lines)
            resealed = rnd.random() < 0.5
            if resealed:
                text = reseal(text)
            with open(record, "w") as f:
                f.write(text)
            before = snapshot(d, False)
            r = run(["--merge", "3", "b.lst"], d)
            tally = resealed_counts if resealed else counts
            if r.returncode == 0:
                now = snapshot(d, True)
                for name in list(now):
                    if name.endswith(".sim") or name == "b.lst":
                        del now[name]
                if now == expected:
                    tally["merged right"] += 1
                else:
                    tally["merged wrong"] += 1
                    wrong.append("slice %d, %s%s" % (k, what, " (resealed)" if resealed else ""))
            else:
                if snapshot(d, False) == before:
                    tally["refused, nothing changed"] += 1
                else:
                    tally["refused after a change"] += 1
                    wrong.append("refused after a change: slice %d, %s" % (k, what))
        print("trials: %d" % trials)
        print("checksum left as damaged: %s" % counts)
        print("checksum made to fit:     %s" % resealed_counts)
        for w in wrong[:20]:
            print("  " + w)
        bad = counts["merged wrong"] + counts["refused after a change"] + \
            resealed_counts["merged wrong"] + resealed_counts["refused after a change"]
        return 1 if bad else 0
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
