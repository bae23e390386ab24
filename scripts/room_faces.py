"""The six-player room of examples/chatroom.jsonl with recorded face data, as
tavo-host script actions: the roster and the scene request, then from frame
FIRST_FACE to LAST_FACE - 1 a face record a frame for every player, each from
its own stretch of the S88 Live Link Face recording. Shared by
scripts/room_gpu.py and scripts/room_gl_calls.py, which add their own dumps,
captures and quit."""
import json
import os
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
sys.path.insert(0, os.path.join(ROOT, "tests", "host"))
from face_clip import read_rows  # noqa: E402

RECORDING = "/work/shared/external/face-tracking/livelinkface-csv/S88-001.csv"
FIRST_FACE, LAST_FACE = 150, 240


def room_actions(level=None):
    """The actions, with the scene request's device level set when `level` is given."""
    with open(os.path.join(ROOT, "examples", "chatroom.jsonl"), encoding="utf-8") as f:
        actions = [json.loads(line) for line in f if line.strip() and not line.startswith("#")]
    roster, scene = actions[0], actions[1]
    if level is not None:
        scene["send"]["content"]["options"]["deviceLevel"] = level
    users = [u["id"] for u in roster["send"]["content"]["users"]]
    rows = [r for r in read_rows(RECORDING) if r[2]]
    lines = [roster, scene]
    for frame in range(FIRST_FACE, LAST_FACE):
        for i, user in enumerate(users):
            _, euler, weights = rows[(frame * 2 + i * 150) % len(rows)]
            lines.append({"frame": frame, "face": {"userID": user, "eulerAngles": euler, "blendShapes": weights}})
    return lines


def write_script(lines, folder):
    """`lines` as a JSON Lines script in `folder`; its path."""
    script = os.path.join(folder, "room.jsonl")
    with open(script, "w", encoding="utf-8") as f:
        f.write("\n".join(json.dumps(l) for l in lines) + "\n")
    return script
