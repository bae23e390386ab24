#!/usr/bin/env python3
"""Face actions for tavo-host from a Live Link Face CSV recording.

    livelink_to_script.py CSV --user ID [--start FRAME] [--rate HZ] [-o SCRIPT]

Prints JSON Lines, one "face" action a line (docs/PROTOCOL.md, 1002), for
the user ID, ready to append to a tavo-host script:

    {"frame": 61, "face": {"userID": "me", "eulerAngles": [pitch, yaw, roll], "blendShapes": [51 weights]}}

- Weights: the module's 51 expressions in the order of its weight vector,
  each from the CSV column of the same ARKit shape ("EyeBlinkLeft" for
  "eyeBlink_L"), so the CSV's own column order does not matter; TongueOut,
  which the module does not drive, is left out.
- Angles: eulerAngles is (x, y, z) = (HeadPitch, -HeadYaw, -HeadRoll), in
  radians. The recording's angles are taken in ARKit's face coordinates
  (documented by Apple: right-handed, +x to the viewer's right, +y up, +z
  out of the face), where a positive yaw turns the face to its own left and
  a positive roll tips the crown to its own right; the module's +yaw turns
  the avatar to its own right and its +roll tips the crown to its own left,
  so those two change sign. Pitch agrees (positive: chin down).
- Time: each row's Timecode (HH:MM:SS:FF.fff; FF counts frames of the
  timecode's rate, 60 when some FF reaches 30, else 30) is placed on the
  module's 30 fps frame clock, the first row on frame --start (default 1).
  With --rate HZ the timecodes are ignored and row i lands at i / HZ seconds.
  Where two rows fall on one frame the later one wins; frames without a row
  keep the record before, as the module does.
- Tracking lost (rows with BlendShapeCount 0 and no values): one record with
  no values ("eulerAngles": [], "blendShapes": []) where each lost run starts;
  the module then eases the face to its idle state, or, with the living-face
  settings off, keeps the last expression while the head returns to its start
  rotation. Nothing more is sent until tracking comes back.
"""
import argparse
import csv
import json
import math
import os
import sys

FPS = 30

# The module's weight vector (face driving's 51 names), from the repository's table.
EXPRESSIONS_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "names", "expressions.txt")
with open(EXPRESSIONS_FILE, encoding="utf-8") as _table:
    EXPRESSIONS = [line.strip() for line in _table if line.strip() and not line.startswith("#")]


def live_link_name(expression):
    """"mouthSmile_L" -> "MouthSmileLeft"."""
    name = expression[0].upper() + expression[1:]
    if name.endswith("_L"):
        return name[:-2] + "Left"
    if name.endswith("_R"):
        return name[:-2] + "Right"
    return name


class RecordingError(Exception):
    pass


def read_rows(path):
    """[(timecode fields, eulerAngles, blendShapes)]; lost rows have empty lists."""
    with open(path, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    if not rows:
        raise RecordingError("%s: empty file" % path)
    header = [h.strip() for h in rows[0]]
    try:
        columns = [header.index(live_link_name(e)) for e in EXPRESSIONS]
        angles = [header.index(n) for n in ("HeadPitch", "HeadYaw", "HeadRoll")]
        count = header.index("BlendShapeCount")
        timecode = header.index("Timecode")
    except ValueError as e:
        raise RecordingError("%s: not a Live Link Face CSV (%s)" % (path, e))
    out = []
    for number, row in enumerate(rows[1:], start=2):
        if not row:
            continue
        try:
            stamp = [float(p) for p in row[timecode].split(":")]
            if len(stamp) != 4:
                raise ValueError("timecode %r" % row[timecode])
            if len(row) <= count or int(row[count]) == 0:
                out.append((stamp, [], []))
                continue
            if len(row) < len(header):
                raise ValueError("%d of %d fields" % (len(row), len(header)))
            pitch, yaw, roll = (float(row[i]) for i in angles)
            # 0.0 - v, not -v: a zero stays 0.0 rather than -0.0.
            out.append((stamp, [pitch, 0.0 - yaw, 0.0 - roll], [float(row[i]) for i in columns]))
        except ValueError as e:
            raise RecordingError("%s: line %d: %s" % (path, number, e))
    return out


def seconds(stamps):
    """Seconds of each timecode, from the timecode frame rate the file shows."""
    rate = 60.0 if any(s[3] >= 30.0 for s in stamps) else 30.0
    return [s[0] * 3600 + s[1] * 60 + s[2] + s[3] / rate for s in stamps]


def face_actions(rows, user, start=1, rate=None):
    """The tavo-host face actions of `rows`, in frame order."""
    if not rows:
        return []
    times = [i / rate for i in range(len(rows))] if rate else seconds([r[0] for r in rows])
    t0 = times[0]
    by_frame = {}
    lost = False
    for t, (_, euler, weights) in zip(times, rows):
        frame = start + int(math.floor((t - t0) * FPS + 0.5))
        if not weights:
            if not lost:
                by_frame[frame] = ([], [])
            lost = True
            continue
        lost = False
        by_frame[frame] = (euler, weights)
    return [{"frame": f, "face": {"userID": user, "eulerAngles": e, "blendShapes": w}}
            for f, (e, w) in sorted(by_frame.items())]


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("csv", help="a Live Link Face CSV recording")
    ap.add_argument("--user", required=True, help="the userID the records carry")
    ap.add_argument("--start", type=int, default=1, help="the frame of the first row (default 1)")
    ap.add_argument("--rate", type=float, help="rows a second, in place of the timecodes")
    ap.add_argument("-o", "--output", default="-", help="the script file (default: stdout)")
    a = ap.parse_args(argv)
    if a.start < 1:
        ap.error("--start must be 1 or more")
    if a.rate is not None and not a.rate > 0:
        ap.error("--rate must be above 0")
    try:
        actions = face_actions(read_rows(a.csv), a.user, a.start, a.rate)
    except (OSError, RecordingError) as e:
        print("livelink_to_script: %s" % e, file=sys.stderr)
        return 1
    text = "".join(json.dumps(x, separators=(",", ":")) + "\n" for x in actions)
    if a.output == "-":
        sys.stdout.write(text)
    else:
        with open(a.output, "w", encoding="utf-8") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
