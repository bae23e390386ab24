#!/usr/bin/env python3
"""Draws the chat room's frame cost against the number of seated avatars (0..6) as a PNG.

Reads the chatroom_bench JSON that scripts/bench.sh writes (the runs BM_SeatedFrame/0 .. /6, medians
when repeated) and draws CPU time per frame in microseconds, one point per count, with a line through
them. Python's standard library only: the PNG is written with zlib, the digits and labels with a small
built-in 5 x 7 pixel font.

usage: plot_seated.py CHATROOM_BENCH_JSON OUT_PNG
"""
import json
import struct
import sys
import zlib

UNITS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}

# 5 x 7 glyphs, one string of five bits per row.
FONT = {
    "0": ["01110", "10001", "10011", "10101", "11001", "10001", "01110"],
    "1": ["00100", "01100", "00100", "00100", "00100", "00100", "01110"],
    "2": ["01110", "10001", "00001", "00010", "00100", "01000", "11111"],
    "3": ["11110", "00001", "00001", "01110", "00001", "00001", "11110"],
    "4": ["00010", "00110", "01010", "10010", "11111", "00010", "00010"],
    "5": ["11111", "10000", "11110", "00001", "00001", "10001", "01110"],
    "6": ["00110", "01000", "10000", "11110", "10001", "10001", "01110"],
    "7": ["11111", "00001", "00010", "00100", "01000", "01000", "01000"],
    "8": ["01110", "10001", "10001", "01110", "10001", "10001", "01110"],
    "9": ["01110", "10001", "10001", "01111", "00001", "00010", "01100"],
    ".": ["00000", "00000", "00000", "00000", "00000", "01100", "01100"],
    " ": ["00000"] * 7,
    "(": ["00010", "00100", "01000", "01000", "01000", "00100", "00010"],
    ")": ["01000", "00100", "00010", "00010", "00010", "00100", "01000"],
    "/": ["00001", "00010", "00010", "00100", "01000", "01000", "10000"],
    "a": ["00000", "00000", "01110", "00001", "01111", "10001", "01111"],
    "c": ["00000", "00000", "01110", "10000", "10000", "10001", "01110"],
    "d": ["00001", "00001", "01101", "10011", "10001", "10001", "01111"],
    "e": ["00000", "00000", "01110", "10001", "11111", "10000", "01110"],
    "f": ["00110", "01001", "01000", "11100", "01000", "01000", "01000"],
    "h": ["10000", "10000", "10110", "11001", "10001", "10001", "10001"],
    "i": ["00100", "00000", "01100", "00100", "00100", "00100", "01110"],
    "l": ["01100", "00100", "00100", "00100", "00100", "00100", "01110"],
    "m": ["00000", "00000", "11010", "10101", "10101", "10001", "10001"],
    "n": ["00000", "00000", "10110", "11001", "10001", "10001", "10001"],
    "o": ["00000", "00000", "01110", "10001", "10001", "10001", "01110"],
    "p": ["00000", "00000", "11110", "10001", "11110", "10000", "10000"],
    "r": ["00000", "00000", "10110", "11001", "10000", "10000", "10000"],
    "s": ["00000", "00000", "01111", "10000", "01110", "00001", "11110"],
    "t": ["01000", "01000", "11100", "01000", "01000", "01001", "00110"],
    "u": ["00000", "00000", "10001", "10001", "10001", "10011", "01101"],
    "v": ["00000", "00000", "10001", "10001", "10001", "01010", "00100"],
    "w": ["00000", "00000", "10001", "10001", "10101", "10101", "01010"],
    "y": ["00000", "00000", "10001", "10001", "01111", "00001", "01110"],
    "C": ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
}


class Canvas:
    def __init__(self, width, height):
        self.w, self.h = width, height
        self.px = bytearray(b"\xff" * (width * height * 3))

    def set(self, x, y, color):
        if 0 <= x < self.w and 0 <= y < self.h:
            i = (y * self.w + x) * 3
            self.px[i:i + 3] = bytes(color)

    def rect(self, x0, y0, x1, y1, color):
        for y in range(min(y0, y1), max(y0, y1) + 1):
            for x in range(min(x0, x1), max(x0, x1) + 1):
                self.set(x, y, color)

    def line(self, x0, y0, x1, y1, color, width=2):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for s in range(steps + 1):
            x = round(x0 + (x1 - x0) * s / steps)
            y = round(y0 + (y1 - y0) * s / steps)
            self.rect(x - width // 2, y - width // 2, x + (width - 1) // 2, y + (width - 1) // 2, color)

    def text(self, x, y, s, color, scale=2, align="left"):
        width = len(s) * 6 * scale - scale
        if align == "center":
            x -= width // 2
        elif align == "right":
            x -= width
        for ch in s:
            for row, bits in enumerate(FONT.get(ch, FONT[" "])):
                for col, bit in enumerate(bits):
                    if bit == "1":
                        self.rect(x + col * scale, y + row * scale, x + col * scale + scale - 1,
                                  y + row * scale + scale - 1, color)
            x += 6 * scale

    def text_up(self, x, y, s, color, scale=2):
        """Text turned a quarter left, centred on (x, y)."""
        height = len(s) * 6 * scale - scale
        y += height // 2
        for ch in s:
            for row, bits in enumerate(FONT.get(ch, FONT[" "])):
                for col, bit in enumerate(bits):
                    if bit == "1":
                        px, py = x + row * scale, y - col * scale
                        self.rect(px, py - scale + 1, px + scale - 1, py, color)
            y -= 6 * scale

    def png(self):
        raw = b"".join(b"\x00" + bytes(self.px[y * self.w * 3:(y + 1) * self.w * 3]) for y in range(self.h))

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def seated_costs(path):
    with open(path, encoding="utf-8") as f:
        doc = json.load(f)
    costs = {}
    for b in doc["benchmarks"]:
        name = b.get("run_name", b["name"])
        if not name.startswith("BM_SeatedFrame/") or b.get("error_occurred"):
            continue
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        costs[int(name.split("/")[1])] = b["cpu_time"] * UNITS[b.get("time_unit", "ns")] * 1e6
    return [costs[n] for n in sorted(costs)]


def nice_step(top):
    for step in (1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000, 50000):
        if top / step <= 8:
            return step
    return 100000


def draw(costs, out):
    ink, grid, line, point = (40, 40, 48), (225, 225, 232), (36, 99, 200), (200, 60, 40)
    c = Canvas(720, 440)
    left, right, top, bottom = 100, 690, 50, 370
    step = nice_step(max(costs) * 1.1)
    ymax = step * (int(max(costs) * 1.1 / step) + 1)
    xs = [left + (right - left) * n // (len(costs) - 1) for n in range(len(costs))]
    to_y = lambda v: round(bottom - (bottom - top) * v / ymax)
    for v in range(0, ymax + 1, step):
        c.line(left, to_y(v), right, to_y(v), grid, 1)
        c.text(left - 10, to_y(v) - 7, str(v), ink, align="right")
    c.line(left, top, left, bottom, ink, 2)
    c.line(left, bottom, right, bottom, ink, 2)
    for n, x in enumerate(xs):
        c.line(x, bottom, x, bottom + 6, ink, 2)
        c.text(x, bottom + 14, str(n), ink, align="center")
    for (x0, v0), (x1, v1) in zip(zip(xs, costs), zip(xs[1:], costs[1:])):
        c.line(x0, to_y(v0), x1, to_y(v1), line, 3)
    for n, (x, v) in enumerate(zip(xs, costs)):
        c.rect(x - 4, to_y(v) - 4, x + 4, to_y(v) + 4, point)
        # The first label clear of the axis, the others centred above their point.
        c.text(x + 8 if n == 0 else x, to_y(v) - 26, f"{v:.0f}", point, align="left" if n == 0 else "center")
    c.text((left + right) // 2, 405, "seated avatars", ink, align="center")
    c.text_up(24, (top + bottom) // 2, "CPU us per frame", ink)
    c.text((left + right) // 2, 14, "chat room frame cost (null renderer)", ink, align="center")
    with open(out, "wb") as f:
        f.write(c.png())


def main():
    costs = seated_costs(sys.argv[1])
    if len(costs) < 2:
        print(f"{sys.argv[1]}: no BM_SeatedFrame runs to plot", file=sys.stderr)
        return 1
    draw(costs, sys.argv[2])
    print(f"{sys.argv[2]}: " + ", ".join(f"{n}: {v:.0f} us" for n, v in enumerate(costs)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
