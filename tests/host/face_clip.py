#!/usr/bin/env python3
"""Face clips for tavo-host from a recorded face-tracking take (a Live Link Face
CSV export: Timecode, BlendShapeCount, 52 ARKit shapes, head and eye angles).

The module's weight vector has 51 expressions in its own order and spelling
("eyeBlink_L" for the CSV's "EyeBlinkLeft"); each is taken from the CSV column
of the same expression, so the CSV's own column order does not matter, and
"TongueOut" is left out. The head's euler angles (x, y, z) are the CSV's
HeadPitch, HeadYaw and HeadRoll. Rows where tracking was lost (BlendShapeCount
0, no values) become records without weights or angles.

Rows are placed on frames by their timecode (HH:MM:SS:FF.fff, FF in 60ths of a
second) at 30 frames per second; where two rows fall on one frame the later
one wins, frames without a row keep the record before.

As a program it writes a tavo-host script: the creator scene with one of the
sample avatars, then the clip, with captures of chosen frames.
"""
import argparse
import csv
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "content"))
from generator.names import EXPRESSIONS  # noqa: E402  (the host's weight vector)
from generator.png import decode_png, encode_png  # noqa: E402

FPS = 30
# The face in a 720 x 1280 frame of the creator once its camera has moved in:
# x, y, width, height (pixels, from the top-left corner).
FACE_BOX = (270, 330, 180, 200)


def csv_name(expression):
    """"mouthSmile_L" -> "MouthSmileLeft"."""
    name = expression[0].upper() + expression[1:]
    if name.endswith("_L"):
        name = name[:-2] + "Left"
    elif name.endswith("_R"):
        name = name[:-2] + "Right"
    return name


def seconds(timecode):
    h, m, s, f = timecode.split(":")
    return int(h) * 3600 + int(m) * 60 + int(s) + float(f) / 60.0


def read_rows(path):
    """[(seconds, eulerAngles, blendShapes)] of every row, weights in the module's order."""
    with open(path, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    header = rows[0]
    columns = [header.index(csv_name(e)) for e in EXPRESSIONS]
    pitch, yaw, roll = (header.index(n) for n in ("HeadPitch", "HeadYaw", "HeadRoll"))
    out = []
    for row in rows[1:]:
        t = seconds(row[0])
        if len(row) < len(header) or int(row[1]) == 0:
            out.append((t, [], []))  # tracking lost
            continue
        out.append((t, [float(row[pitch]), float(row[yaw]), float(row[roll])], [float(row[c]) for c in columns]))
    return out


def clip(rows, start_row, duration_s):
    """{frame offset (0-based): (eulerAngles, blendShapes)} for `duration_s`
    seconds from row `start_row`."""
    t0 = rows[start_row][0]
    frames = {}
    for t, euler, weights in rows[start_row:]:
        offset = int(round((t - t0) * FPS))
        if offset >= duration_s * FPS:
            break
        frames[offset] = (euler, weights)
    return frames


def face_action(frame, user, euler, weights):
    return {"frame": frame, "face": {"userID": user, "eulerAngles": euler, "blendShapes": weights}}


def creator_script(avatar_urls, user, gender, frames, first_frame, captures=(), dumps=()):
    """Script lines: 1005 and the creator scene at frame 1, the clip from
    `first_frame`, captures and dumps at the given clip offsets."""
    lines = [
        {"frame": 1, "send": {"messageType": 1005, "content": {
            "seatID": 0, "id": user, "name": "Rec", "gender": gender, "assetURLs": avatar_urls,
            "material": "", "decorationURL": ""}}},
        {"frame": 1, "send": {"messageType": 1000, "content": {
            "scene": "Sapsule", "url": "", "path": "",
            "options": {"barcodeURL": "", "interfaceStyle": "light", "width": 0, "height": 0, "deviceLevel": 2}}}},
    ]
    for offset, (euler, weights) in sorted(frames.items()):
        lines.append(face_action(first_frame + offset, user, euler, weights))
    for offset, name in captures:
        lines.append({"frame": first_frame + offset, "capture": name})
    for offset, name in dumps:
        lines.append({"frame": first_frame + offset, "dump": name})
    return lines


def crop_png(path, box):
    """(width, height, rgba) of the box of a PNG file."""
    with open(path, "rb") as f:
        w, h, px = decode_png(f.read())
    x0, y0, bw, bh = box
    out = bytearray()
    for y in range(y0, min(y0 + bh, h)):
        out += px[(y * w + x0) * 4:(y * w + min(x0 + bw, w)) * 4]
    return min(bw, w - x0), min(bh, h - y0), out


def write_strip(images, path, gap=4):
    """Images of one height side by side, white between them."""
    h = images[0][1]
    w = sum(i[0] for i in images) + gap * (len(images) - 1)
    px = bytearray([255]) * (w * h * 4)
    x = 0
    for iw, ih, ipx in images:
        for y in range(ih):
            px[(y * w + x) * 4:(y * w + x + iw) * 4] = ipx[y * iw * 4:(y + 1) * iw * 4]
        x += iw + gap
    with open(path, "wb") as f:
        f.write(encode_png(w, h, bytes(px)))


def write_half(src, path):
    """A PNG file at half its size (each pixel the mean of a 2 x 2 block)."""
    with open(src, "rb") as f:
        w, h, px = decode_png(f.read())
    hw, hh = w // 2, h // 2
    out = bytearray(hw * hh * 4)
    for y in range(hh):
        for x in range(hw):
            for c in range(4):
                s = sum(px[((2 * y + dy) * w + 2 * x + dx) * 4 + c] for dy in (0, 1) for dx in (0, 1))
                out[(y * hw + x) * 4 + c] = (s + 2) // 4
    with open(path, "wb") as f:
        f.write(encode_png(hw, hh, bytes(out)))


PLOT_COLOURS = [(220, 60, 50), (40, 110, 220), (40, 160, 70), (200, 140, 20), (140, 60, 190)]


def write_plot(frames, names, path, width=600, height=200):
    """The weights `names` of a clip over its frames, one line each (colours
    in PLOT_COLOURS order), 0 at the bottom, 1 at the top."""
    px = bytearray([255]) * (width * height * 4)

    def dot(x, y, c):
        if 0 <= x < width and 0 <= y < height:
            px[(y * width + x) * 4:(y * width + x) * 4 + 3] = bytes(c)

    for k in range(1, 4):
        for x in range(width):
            dot(x, height - 1 - k * (height - 1) // 4, (225, 225, 225))
    last = max(frames)
    for n, name in enumerate(names):
        i = EXPRESSIONS.index(name)
        colour = PLOT_COLOURS[n % len(PLOT_COLOURS)]
        value, prev = 0.0, None
        for x in range(width):
            offset = x * last // (width - 1)
            if offset in frames and frames[offset][1]:
                value = frames[offset][1][i]
            y = height - 1 - int(round(max(0.0, min(1.0, value)) * (height - 1)))
            for yy in range(min(y, prev if prev is not None else y), max(y, prev if prev is not None else y) + 1):
                dot(x, yy, colour)
                dot(x, yy + 1, colour)
            prev = y
    with open(path, "wb") as f:
        f.write(encode_png(width, height, bytes(px)))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("csv", help="a Live Link Face CSV export")
    ap.add_argument("--start-row", type=int, default=1500, help="first data row of the clip")
    ap.add_argument("--seconds", type=float, default=10.0)
    ap.add_argument("--avatar", default="f01", help="sample avatar id (content/avatars/<id>)")
    ap.add_argument("--gender", type=int, default=2)
    ap.add_argument("--first-frame", type=int, default=60, help="the frame the clip starts in")
    ap.add_argument("--capture", action="append", default=[], metavar="OFFSET:FILE.png",
                    help="capture the frame at this clip offset")
    ap.add_argument("-o", "--output", default="-", help="script file (default: stdout)")
    a = ap.parse_args()
    urls = ["${content}avatars/%s/%s/" % (a.avatar, p) for p in ("base", "hair", "face")]
    captures = []
    for c in a.capture:
        offset, name = c.split(":", 1)
        captures.append((int(offset), name))
    frames = clip(read_rows(a.csv), a.start_row, a.seconds)
    lines = creator_script(urls, "user_" + a.avatar, a.gender, frames, a.first_frame, captures)
    lines.append({"frame": a.first_frame + int(a.seconds * FPS), "quit": True})
    out = sys.stdout if a.output == "-" else open(a.output, "w", encoding="utf-8")
    for line in lines:
        out.write(json.dumps(line, ensure_ascii=False) + "\n")
    if out is not sys.stdout:
        out.close()


if __name__ == "__main__":
    main()
