#!/usr/bin/env python3
"""Draws the smoothing between face records as a PNG: for each case of face_smoothing_bench, the
recording (grey), the latest record as the frames show it without smoothing (red) and the smoothed
curve (blue), on the 30 fps frame clock, over a window of the take.

Reads the curves that face_smoothing_bench writes with TAVO_FACE_CURVES=DIR (DIR/<case>.csv: time,
recording, latest, smoothed). Python's standard library only (the drawing of plot_seated.py).

usage: plot_face_smoothing.py CURVES_DIR OUT_PNG
"""
import csv
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plot_seated  # noqa: E402
from plot_seated import Canvas  # noqa: E402

plot_seated.FONT.update({
    "j": ["00010", "00000", "00110", "00010", "00010", "10010", "01100"],
    "b": ["10000", "10000", "10110", "11001", "10001", "10001", "11110"],
    "g": ["00000", "01111", "10001", "10001", "01111", "00001", "01110"],
    "k": ["10000", "10000", "10010", "10100", "11000", "10100", "10010"],
    "x": ["00000", "00000", "10001", "01010", "00100", "01010", "10001"],
    "z": ["00000", "00000", "11111", "00010", "00100", "01000", "11111"],
    "H": ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    "+": ["00000", "00100", "00100", "11111", "00100", "00100", "00000"],
    "-": ["00000", "00000", "00000", "11111", "00000", "00000", "00000"],
    ":": ["00000", "01100", "01100", "00000", "01100", "01100", "00000"],
})

# (file, title, first second, last second)
CASES = [
    ("s88-jawopen-15hz", "S88 jawOpen: 15 Hz", 8.0, 12.0),
    ("s88-jawopen-30hz-jitter", "S88 jawOpen: 30 Hz +-8 ms", 8.0, 12.0),
    ("llv-yaw-15hz", "LLV head yaw: 15 Hz", 0.0, 3.0),
    ("llv-yaw-30hz-jitter", "LLV head yaw: 30 Hz +-8 ms", 0.0, 3.0),
]
GREY, RED, BLUE, INK, RULE = (170, 170, 170), (215, 60, 50), (40, 100, 220), (40, 40, 40), (230, 230, 230)
W, PANEL, TOP = 1000, 230, 60


def read(path, t0, t1):
    with open(path, newline="", encoding="utf-8") as f:
        rows = [tuple(float(v) for v in r.values()) for r in csv.DictReader(f)]
    return [r for r in rows if t0 <= r[0] <= t1]


def main():
    src, out = sys.argv[1], sys.argv[2]
    c = Canvas(W, TOP + PANEL * len(CASES))
    c.text(20, 14, "recording", GREY)
    c.text(170, 14, "latest record", RED)
    c.text(370, 14, "smoothed", BLUE)
    c.text(520, 14, "frames at 30 fps", INK)
    for n, (name, title, t0, t1) in enumerate(CASES):
        rows = read(os.path.join(src, name + ".csv"), t0, t1)
        y0 = TOP + n * PANEL
        lo = min(min(r[1:]) for r in rows)
        hi = max(max(r[1:]) for r in rows)
        span = (hi - lo) or 1.0
        x_of = lambda t: 20 + int((t - t0) / (t1 - t0) * (W - 40))  # noqa: E731
        y_of = lambda v: y0 + PANEL - 20 - int((v - lo) / span * (PANEL - 60))  # noqa: E731
        c.rect(20, y0 + 30, W - 20, y0 + 30, RULE)
        c.rect(20, y0 + PANEL - 20, W - 20, y0 + PANEL - 20, RULE)
        c.text(20, y0 + 6, title, INK)
        for k, colour, width in ((1, GREY, 3), (2, RED, 2), (3, BLUE, 2)):
            prev = None
            for r in rows:
                p = (x_of(r[0]), y_of(r[k]))
                if prev is not None:
                    if k == 2:  # the latest record holds between frames: steps
                        c.line(prev[0], prev[1], p[0], prev[1], colour, width)
                        c.line(p[0], prev[1], p[0], p[1], colour, width)
                    else:
                        c.line(prev[0], prev[1], p[0], p[1], colour, width)
                prev = p
    with open(out, "wb") as f:
        f.write(c.png())


if __name__ == "__main__":
    main()
