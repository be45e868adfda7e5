#!/usr/bin/python3
"""Writes dense_provenance.csv: many point counts of three made-up basins, for
trying Show Density and Copy Field Summary on a QFL diagram.

Each basin is a round Gaussian cloud in the plane of the drawn triangle, one
against the quartz corner; points that fall outside the triangle are drawn
again. Fractions are written in ten-thousandths that add up to exactly 1.
Needs only the standard library:
    /usr/bin/python3 examples/make_dense.py
"""
import csv
import math
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
SEED = 20240925
HEIGHT = math.sqrt(3) / 2

# Basin, centre (Q, F, L), spread in units of the triangle's side, samples.
BASINS = [
    ("Ardle Basin", (0.60, 0.15, 0.25), 0.07, 1500),
    ("Brisk Trough", (0.22, 0.45, 0.33), 0.06, 1000),
    ("Corrie Shelf", (0.93, 0.04, 0.03), 0.05, 600),
]


def main():
    rng = random.Random(SEED)
    rows = []
    for name, (q, f, l), spread, count in BASINS:
        cx, cy = l + q / 2, q * HEIGHT  # Q at the apex, F left, L right
        made = 0
        while made < count:
            x, y = rng.gauss(cx, spread), rng.gauss(cy, spread)
            tq = round(y / HEIGHT * 10000)
            tl = round((x - y / HEIGHT / 2) * 10000)
            tf = 10000 - tq - tl
            if min(tq, tl, tf) < 0:
                continue
            made += 1
            rows.append((name, tq, tf, tl))
    rng.shuffle(rows)
    with open(os.path.join(HERE, "dense_provenance.csv"), "w", newline="") as out:
        writer = csv.writer(out, lineterminator="\n")
        writer.writerow(["Sample", "Basin", "Q", "F", "L"])
        for k, (name, tq, tf, tl) in enumerate(rows, 1):
            writer.writerow([f"DP-{k:04d}", name, tq / 10000, tf / 10000, tl / 10000])


if __name__ == "__main__":
    main()
