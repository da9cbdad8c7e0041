#!/usr/bin/env python3
"""Reference values of the R250 shift-register generator (lags 250 and 103).

Written from the published algorithm: a table of 250 16-bit words filled by
the linear congruential generator x := 22695477 x + 1 (mod 2^32), taking bits
16..30 of each new x; bit 15 set in word k when a further draw exceeds 16384;
then the words 11j+3 (j = 0..15) made linearly independent by keeping bits
below 15-j, forcing bit 15-j and clearing the bits above it. Each output is
w[n] = w[n-250] XOR w[n-147], i.e. the table as a circular buffer.

Writes, for each seed, the first 600 outputs as decimal numbers, 20 a line:
    seed <s>
    <v0> <v1> ... <v19>
    ...
Usage: r250.py > ../data/r250_reference.txt
"""
import sys

SEEDS = [0, 1, 2, 4660, 43690, 65535]
COUNT = 600


def lcg_stream(seed):
    x = seed
    while True:
        x = (x * 22695477 + 1) % (1 << 32)
        yield (x >> 16) % (1 << 15)


def initial_table(seed):
    draws = lcg_stream(seed)
    table = [next(draws) for _ in range(250)]
    table = [w | (1 << 15) if next(draws) > 16384 else w for w in table]
    for j in range(16):
        bit = 15 - j
        k = 11 * j + 3
        below = table[k] % (1 << bit)
        table[k] = below + (1 << bit)
    return table


def outputs(seed, count):
    history = list(initial_table(seed))
    produced = []
    for n in range(250, 250 + count):
        w = history[n - 250] ^ history[n - 147]
        history.append(w)
        produced.append(w)
    return produced


def main():
    out = sys.stdout
    for seed in SEEDS:
        out.write("seed %d\n" % seed)
        values = outputs(seed, COUNT)
        for row in range(0, COUNT, 20):
            out.write(" ".join(str(v) for v in values[row:row + 20]) + "\n")


if __name__ == "__main__":
    main()
