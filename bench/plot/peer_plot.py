#!/usr/bin/python3
"""The peer of velorin-plot's drawing: the usual data-frame reader and plotting
library drawing the same rows on a ternary triangle to a PNG.

    peer_plot.py WORKBOOK SHEET APEX LEFT RIGHT SERIES OUT.png WIDTHxHEIGHT

Reads the sheet once with pandas (openpyxl), then prints "ready" and, for each
line read on standard input, draws the diagram once in a child process forked
for it and prints the child's drawing time in milliseconds on a line of its
own. Each draw is thus the first of a process that has imported the libraries
and read the sheet, as each velorin-plot run is; only the drawing and the PNG
written are timed, not the imports nor the reading.

What is drawn, at 100 pixels per inch on the Agg backend: the triangle, a grid
every 0.1 with thinner minor lines, ticks and labels every 0.2 along the
edges, the three axis titles at the corners, each series as filled circles of
40 square points in the next colour of the ten-colour cycle, and a legend.

Exits with status 3 and one line on standard error when python3, pandas,
openpyxl or matplotlib is missing.
"""
import os
import sys
import time

try:
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    import numpy as np
    import pandas as pd
    import openpyxl  # noqa: F401  (the reader pandas uses for .xlsx)
except ImportError as missing:
    print(f"peer_plot: {missing}", file=sys.stderr)
    sys.exit(3)

SQRT3_HALF = 3 ** 0.5 / 2
DPI = 100
MARKER_SIZE = 40  # square points, as velorin-plot's default


def plane(t, r):
    """The apex component t and the right-base component r as plane coordinates
    of the triangle with its base from (0, 0) to (1, 0)."""
    return r + t / 2, t * SQRT3_HALF


def draw(df, apex, left, right, series, out, width, height):
    fig = plt.figure(figsize=(width / DPI, height / DPI), dpi=DPI)
    ax = fig.add_axes([0, 0, 1, 1])  # the triangle about as large as velorin-plot's
    ax.set_xlim(-0.06, 1.06)
    ax.set_ylim(-0.12, 0.98)
    ax.set_aspect("equal")
    ax.axis("off")
    for v in np.arange(1, 10) / 10:
        major = round(v * 10) % 2 == 0
        lw = 0.8 if major else 0.5
        for (ta, ra), (tb, rb) in (
            ((v, 0), (v, 1 - v)),  # the apex component v
            ((0, 1 - v), (1 - v, 0)),  # the left-base component v
            ((0, v), (1 - v, v)),  # the right-base component v
        ):
            xa, ya = plane(ta, ra)
            xb, yb = plane(tb, rb)
            ax.plot([xa, xb], [ya, yb], color="#b0b0b0", lw=lw, alpha=0.6, zorder=0)
    ax.plot([0, 1, 0.5, 0], [0, 0, SQRT3_HALF, 0], color="black", lw=0.8, zorder=3)
    for v in (0.2, 0.4, 0.6, 0.8):
        x, y = plane(v, 0)
        ax.text(x - 0.03, y, f"{v:.1f}", ha="right", va="center", fontsize=10)
        x, y = plane(0, 1 - v)
        ax.text(x, y - 0.03, f"{v:.1f}", ha="center", va="top", fontsize=10)
        x, y = plane(1 - v, v)
        ax.text(x + 0.03, y, f"{v:.1f}", ha="left", va="center", fontsize=10)
    ax.text(0.5, SQRT3_HALF + 0.03, apex, ha="center", va="bottom", fontsize=12)
    ax.text(-0.03, -0.05, left, ha="right", va="top", fontsize=12)
    ax.text(1.03, -0.05, right, ha="left", va="top", fontsize=12)
    for name, rows in df.groupby(series, sort=False):
        x, y = plane(rows[apex].to_numpy(float), rows[right].to_numpy(float))
        ax.scatter(x, y, s=MARKER_SIZE, label=str(name), zorder=2)
    ax.legend(loc="upper left", ncol=3, fontsize=10)
    fig.savefig(out, dpi=DPI)
    plt.close(fig)


def main():
    if len(sys.argv) != 9:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        sys.exit(1)
    workbook, sheet, apex, left, right, series, out, size = sys.argv[1:]
    width, height = (int(n) for n in size.split("x"))
    df = pd.read_excel(workbook, sheet_name=sheet, usecols=[apex, left, right, series])
    print("ready", flush=True)
    for _ in sys.stdin:
        pid = os.fork()
        if pid == 0:
            start = time.perf_counter()
            draw(df, apex, left, right, series, out, width, height)
            print(f"{(time.perf_counter() - start) * 1000:.1f}", flush=True)
            os._exit(0)
        _, status = os.waitpid(pid, 0)
        if status != 0:
            sys.exit(1)


if __name__ == "__main__":
    main()
