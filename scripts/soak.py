#!/usr/bin/env python3
"""Soak run of the module in tavo-host: random but valid host message
sequences for many frames (scene switches, rosters, speaking, poses, face data
by message and from two host threads all along, clothes changes,
screenshots, the host leaving to the app with 1007 now and then), memory and
record counts sampled.

  soak.py --host TAVO_HOST --content DIR --out DIR [--frames N] [--seed S]
          [--baseline-frame F] [--max-growth PCT] [--plot PNG]

The script (soak.jsonl), the samples (memory.csv every 500 frames, quits.csv
300 frames after each 1007, with a state dump quits/FRAME.json), the module's log and a summary (summary.json) go
to --out. The run fails (exit 1) when tavo-host fails, when a bundle or
resource is still held 300 frames after any 1007 (the last one ends the run),
or when the resident memory 300 frames after the final 1007 is more than
--max-growth percent above what it was 300 frames after the first 1007 at or
past --baseline-frame (default 10,000). Both are taken in the same state,
everything released, so that what a random sequence happens to have loaded
at one instant does not decide. The levels while running (the median of the
samples over the 5,000 frames from --baseline-frame and over the last 5,000
frames) are reported beside it.
--plot writes the memory curve as a PNG picture (plain Python, no packages),
with the 1007s marked.
"""
import argparse
import csv
import json
import pathlib
import random
import struct
import subprocess
import sys
import zlib

AVATARS = ["m01", "m02", "m03", "f01", "f02", "f03"]
MATERIALS = ["", "cloth_sunset", "cloth_denim"]
SAMPLE_EVERY = 500
QUIT_FRAMES = 300
# Per frame of a scene: the host leaves to the app (1007), about every 1,200 frames.
QUIT_CHANCE = 0.0008
# The memory level: the median of the samples over this many frames.
LEVEL_FRAMES = 5000


def player(avatar, seat, material="", decoration=""):
    return {"seatID": seat, "id": "user_" + avatar, "name": avatar.upper(), "gender": 2 if avatar[0] == "f" else 1,
            "assetURLs": ["${content}avatars/%s/%s/" % (avatar, part) for part in ("base", "hair", "face")],
            "material": material, "decorationURL": decoration}


def envelope(code, content=None):
    message = {"messageType": code}
    if content is not None:
        message["content"] = content
    return message


def scene_message(rng):
    """One of the module's scenes, with the messages that go with it."""
    options = {"barcodeURL": "", "interfaceStyle": rng.choice(["dark", "light"]), "width": 720, "height": 1280,
               "deviceLevel": rng.randint(0, 2)}
    kind = rng.choice(["garden", "chatroom", "Sapsule", "avatarplayer", "chatplayer"])
    before, after = [], []
    if kind == "garden":
        msg = {"scene": "chatroom", "url": "${content}scenes/garden/", "path": "", "options": options}
    elif kind == "chatroom":
        msg = {"scene": "chatroom", "url": "", "path": "", "options": options}
    else:
        msg = {"scene": kind, "url": "", "path": "", "options": options}
        me = player(rng.choice(AVATARS), 0)
        if kind == "Sapsule":
            after.append(envelope(1005, me))
        else:
            before.append(envelope(1005, me))
    return kind, before + [envelope(1000, msg)] + after


def roster(rng):
    chosen = rng.sample(AVATARS, rng.randint(1, len(AVATARS)))
    seats = rng.sample(range(1, 7), len(chosen))
    users = [player(a, s, rng.choice(MATERIALS)) for a, s in zip(chosen, seats)]
    if rng.random() < 0.3:
        users[0]["material"] = "cloth_gold"
        users[0]["decorationURL"] = "${content}decorations/gold/"
    return [u["id"] for u in users], envelope(1003, {"roomID": "soak", "users": users})


def generate(frames, seed, out_dir):
    """The script lines: (frame, action) pairs, frames 1-based."""
    rng = random.Random(seed)
    lines = [(1, {"faceStream": {"users": ["user_m01", "user_f01"], "periodMs": 2}})]
    kind, seated = None, []
    next_switch = 1
    for frame in range(1, frames + 1):
        sends = []
        if kind is not None and frame < frames - QUIT_FRAMES and rng.random() < QUIT_CHANCE:
            # The host leaves to its own screens for a while: nothing may stay held.
            sends.append(envelope(1007))
            kind, seated = None, []
            next_switch = frame + QUIT_FRAMES + 1
            lines.append((frame + QUIT_FRAMES, {"memory": "quits.csv"}))
            lines.append((frame + QUIT_FRAMES, {"dump": "quits/%d.json" % (frame + QUIT_FRAMES)}))
        elif frame == next_switch:
            kind, messages = scene_message(rng)
            sends += messages
            seated = []
            next_switch = frame + rng.randint(150, 600)
        elif kind in ("garden", "chatroom"):
            if not seated or rng.random() < 0.004:
                seated, message = roster(rng)
                sends.append(message)
            if rng.random() < 0.07:
                users = [{"id": u, "volume": "%.2f" % rng.random()} for u in rng.sample(seated, rng.randint(0, len(seated)))]
                sends.append(envelope(1004, {"roomID": "soak", "users": users}))
            if rng.random() < 0.006:
                sends.append(envelope(1008, {"userIDs": rng.sample(seated, rng.randint(1, len(seated)))}))
            if rng.random() < 0.004:
                sends.append(envelope(1009))
            if rng.random() < 0.003:
                sends.append(envelope(1011, {"dir": str(out_dir) + "/shots/"}))
            if rng.random() < 0.003:
                sends.append(envelope(1006))
        elif kind in ("avatarplayer", "chatplayer"):
            if rng.random() < 0.01:
                material = rng.choice(MATERIALS + ["cloth_gold"])
                me = player("m02", 0, material, "${content}decorations/gold/" if material == "cloth_gold" else "")
                del me["seatID"]
                sends.append(envelope(1010, me))
        if kind is not None and rng.random() < 0.05:
            sends.append(envelope(1002, {"userID": rng.choice(["user_m01", "user_f01"]),
                                         "eulerAngles": [round(rng.uniform(-0.4, 0.4), 3) for _ in range(3)],
                                         "blendShapes": [round(rng.random(), 2) for _ in range(51)]}))
        if kind is not None and rng.random() < 0.002:
            sends.append(envelope(1012, {"scene": rng.random() < 0.5}))
        for s in sends:
            lines.append((frame, {"send": s}))
        if frame % SAMPLE_EVERY == 0:
            lines.append((frame, {"memory": "memory.csv"}))
    end = frames + 1
    lines.append((end, {"send": envelope(1007)}))
    lines.append((end + QUIT_FRAMES, {"faceStream": {"stop": True}}))
    lines.append((end + QUIT_FRAMES, {"memory": "quits.csv"}))
    lines.append((end + QUIT_FRAMES, {"dump": "released.json"}))
    lines.append((end + QUIT_FRAMES, {"quit": True}))
    lines.sort(key=lambda fa: fa[0])
    return lines


# A 3 x 5 pixel font for the plot's labels: rows top first, "1" a lit pixel.
FONT = {
    "0": "111101101101111", "1": "010110010010111", "2": "111001111100111", "3": "111001111001111",
    "4": "101101111001001", "5": "111100111001111", "6": "111100111101111", "7": "111001010010010",
    "8": "111101111101111", "9": "111101111001111", "k": "100101110101101", "M": "101111111101101",
    "i": "010000010010010", "B": "110101110101110", "h": "100100111101101", "p": "110101110100100",
    "u": "000101101101111", "n": "000110101101101", "t": "010111010010011", "f": "011100110100100", "r": "000110101100100",
    "a": "000011101101011", "m": "000110111101101", "e": "010101111100011", "s": "011100010001110",
    " ": "000000000000000", "R": "110101110101101", "S": "011100010001110",
}


def png_plot(path, lines, marks=(), width=960, height=440):
    """A plot of lines, each (label, colour, [(x, y), ...]), with a grid,
    labelled axes and ticks at the `marks` x values, as an 8-bit RGB PNG."""
    pixels = [[(255, 255, 255)] * width for _ in range(height)]
    left, right, top, bottom = 90, 20, 40, 50
    xs = [x for _, _, points in lines for x, _ in points]
    ys = [y for _, _, points in lines for _, y in points]
    x0, x1 = 0, max(xs) or 1
    y_lo, y_hi = min(ys), max(ys)
    pad = max((y_hi - y_lo) * 0.25, y_hi * 0.05, 1)
    y0, y1 = max(0.0, y_lo - pad), y_hi + pad

    def px(x, y):
        return (left + (x - x0) * (width - left - right) / max(x1 - x0, 1),
                height - bottom - (y - y0) * (height - top - bottom) / max(y1 - y0, 1))

    def put(x, y, colour):
        if 0 <= x < width and 0 <= y < height:
            pixels[y][x] = colour

    def text(x, y, label, colour=(0, 0, 0), scale=2):
        for ch in label:
            glyph = FONT.get(ch, FONT[" "])
            for row in range(5):
                for col in range(3):
                    if glyph[row * 3 + col] == "1":
                        for dy in range(scale):
                            for dx in range(scale):
                                put(x + col * scale + dx, y + row * scale + dy, colour)
            x += 4 * scale

    for i in range(6):  # horizontal grid with the MiB values
        value = y0 + (y1 - y0) * i / 5
        _, y = px(0, value)
        for x in range(left, width - right):
            put(x, int(y), (225, 225, 225))
        text(left - 8 - 8 * len("%d" % value), int(y) - 5, "%d" % value)
    step = 1  # a round step: 1, 2 or 5 times a power of ten, about ten ticks
    while step * 10 < x1:
        for factor in (2, 2.5, 2):
            step = int(step * factor)
            if step * 10 >= x1:
                break
    for i in range(0, 11):
        value = i * step
        if value > x1:
            break
        x, _ = px(value, y0)
        for y in range(height - bottom, height - bottom + 6):
            put(int(x), y, (0, 0, 0))
        label = "%dk" % (value // 1000) if value >= 1000 else "%d" % value
        text(int(x) - 4 * len(label), height - bottom + 10, label)
    for m in marks:  # the 1007s: ticks along the top
        x, _ = px(m, y0)
        for y in range(top, top + 10):
            put(int(x), y, (60, 60, 200))
    text(width - right - 8 * 4, 12, "1007", (60, 60, 200))
    for x in range(left, width - right):
        put(x, height - bottom, (0, 0, 0))
    for y in range(top, height - bottom + 1):
        put(left, y, (0, 0, 0))
    label_x = left
    for label, colour, points in lines:
        for (xa, ya), (xb, yb) in zip(points, points[1:]):
            (ax, ay), (bx, by) = px(xa, ya), px(xb, yb)
            steps = int(max(abs(bx - ax), abs(by - ay))) + 1
            for k in range(steps + 1):
                t = k / steps
                cx, cy = int(round(ax + (bx - ax) * t)), int(round(ay + (by - ay) * t))
                for dy in (-1, 0, 1):
                    for dx in (-1, 0, 1):
                        put(cx + dx, cy + dy, colour)
        text(label_x, 12, label, colour)
        label_x += 8 * len(label) + 24
    text(width - right - 4 * 2 * len("frames"), height - 18, "frames")
    raw = b"".join(b"\x00" + bytes(c for p in row for c in p) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    pathlib.Path(path).write_bytes(b"\x89PNG\r\n\x1a\n"
                                   + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                                   + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--content", required=True)
    parser.add_argument("--out", required=True, type=pathlib.Path)
    parser.add_argument("--frames", type=int, default=100000)
    parser.add_argument("--seed", type=int, default=12)
    parser.add_argument("--baseline-frame", type=int, default=10000)
    parser.add_argument("--max-growth", type=float, default=5.0)
    parser.add_argument("--plot")
    args = parser.parse_args()
    out = args.out.resolve()
    out.mkdir(parents=True, exist_ok=True)
    (out / "shots").mkdir(exist_ok=True)
    for name in ("memory.csv", "quits.csv"):
        if (out / name).exists():
            (out / name).unlink()
    lines = generate(args.frames, args.seed, out)
    with open(out / "soak.jsonl", "w", encoding="utf-8") as f:
        for frame, action in lines:
            f.write(json.dumps(dict(frame=frame, **action), ensure_ascii=False) + "\n")
    messages = sum(1 for _, a in lines if "send" in a)
    with open(out / "host.log", "w") as log, open(out / "host.out", "w") as sent:
        rc = subprocess.call([args.host, "--content", args.content, "--script", str(out / "soak.jsonl"),
                              "--out", str(out), "--render", "none", "--frames", "0"], stdout=sent, stderr=log)

    def read(name):
        path = out / name
        return list(csv.DictReader(open(path))) if path.exists() else []

    def level(rows):
        values = sorted(int(r["rssKiB"]) for r in rows)
        return values[len(values) // 2] if values else 0

    curve, quits = read("memory.csv"), read("quits.csv")
    problems = []
    if rc != 0:
        problems.append("tavo-host exited with %d" % rc)
    if not curve or not quits:
        problems.append("no memory samples")
    last_frame = int(curve[-1]["frame"]) if curve else 0
    window = min(LEVEL_FRAMES, max(SAMPLE_EVERY, args.frames // 10))
    base_rows = [r for r in curve if args.baseline_frame <= int(r["frame"]) < args.baseline_frame + window]
    end_rows = [r for r in curve if int(r["frame"]) > last_frame - window]
    base, end = level(base_rows), level(end_rows)
    released_base = next((q for q in quits if int(q["frame"]) >= args.baseline_frame), quits[0] if quits else None)
    released_end = quits[-1] if quits else None
    growth = 0.0
    if released_base and released_end:
        growth = 100.0 * (int(released_end["rssKiB"]) - int(released_base["rssKiB"])) / max(int(released_base["rssKiB"]), 1)
    if growth > args.max_growth:
        problems.append("resident memory after the final 1007 grew %.2f%% over what it was after the 1007 of frame %s"
                        % (growth, released_base["frame"]))
    held = [q for q in quits if int(q["bundles"]) or int(q["resources"])]
    for q in held:
        problems.append("after the 1007 before frame %s: %s bundles and %s resources still held (quits/%s.json)"
                        % (q["frame"], q["bundles"], q["resources"], q["frame"]))
    log_lines = open(out / "host.log", errors="replace").read().splitlines()
    errors = {}
    for line in log_lines:
        if line.startswith("E "):
            key = line[:90]
            errors[key] = errors.get(key, 0) + 1
    summary = {"frames": args.frames, "seed": args.seed, "messages": messages,
               "sentByModule": sum(1 for _ in open(out / "host.out")),
               "releasedBaseline": {"frame": int(released_base["frame"]), "rssKiB": int(released_base["rssKiB"])}
               if released_base else None,
               "releasedEnd": {"frame": int(released_end["frame"]), "rssKiB": int(released_end["rssKiB"])}
               if released_end else None,
               "growthPercent": round(growth, 2),
               "runningLevels": {"baselineFrames": [args.baseline_frame, args.baseline_frame + window],
                                 "baselineKiB": base, "endFrames": [last_frame - window, last_frame],
                                 "endKiB": end, "changePercent": round(100.0 * (end - base) / max(base, 1), 2)},
               "rssKiBRange": [min(int(r["rssKiB"]) for r in curve or [{"rssKiB": 0}]),
                               max(int(r["rssKiB"]) for r in curve or [{"rssKiB": 0}])],
               "quits": len(quits), "quitsWithRecordsHeld": len(held),
               "afterFinalQuit": quits[-1] if quits else None,
               "errorLines": errors, "problems": problems}
    if args.plot and curve:
        png_plot(args.plot, [("RSS MiB", (200, 40, 40), [(int(r["frame"]), int(r["rssKiB"]) / 1024.0) for r in curve]),
                             ("heap in use MiB", (40, 140, 40),
                              [(int(r["frame"]), int(r["heapKiB"]) / 1024.0) for r in curve])],
                 [int(q["frame"]) - QUIT_FRAMES for q in quits])
        summary["plot"] = args.plot
    (out / "summary.json").write_text(json.dumps(summary, indent=2, ensure_ascii=False) + "\n")
    print(json.dumps(summary, indent=2, ensure_ascii=False))
    print("soak: %d passed, %d failed" % (0 if problems else 1, 1 if problems else 0))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
