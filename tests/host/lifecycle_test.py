#!/usr/bin/env python3
"""The app's lifecycle seen from outside: the six-player room through a lost
and returned surface, a lost GL context, a rotation and back, pauses and a
memory trim, against a run with none of them; a screenshot asked for while
the surface is gone; the clock across a real-time pause."""
import json
import math
import os
import re
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "content"))
from generator.png import decode_png  # noqa: E402
from host_run import HostRun  # noqa: E402

HOST = sys.argv.pop(1) if len(sys.argv) > 1 else "tavo-host"
CONTENT = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else ""

ROOM = "chatroom_f_01_4"
# The frame every run is captured at, well after the six have sat down.
LAST = 140
# The phone's surface upright and turned. What is checked is relative (the same
# picture as a run without the lifecycle, the frame the size of the surface), so
# a small surface checks it as well as a full-size one, at a fraction of the
# software rasterizer's time.
UPRIGHT, TURNED = [360, 640], [640, 360]
SIZE = "%dx%d" % tuple(UPRIGHT)


def room_script():
    with open(os.path.join(CONTENT, "index.json"), encoding="utf-8") as f:
        kit = json.load(f)["avatars"]
    users = [{"seatID": i + 1, "id": "u%d" % (i + 1), "name": kit[i]["name"], "gender": kit[i]["gender"],
              "assetURLs": ["${content}" + u for u in kit[i]["assetURLs"]], "material": "", "decorationURL": ""}
             for i in range(6)]
    return [(1, {"send": {"messageType": 1000, "content": {"scene": ROOM, "url": "", "path": ""}}}),
            (1, {"send": {"messageType": 1003, "content": {"roomID": "room", "users": users}}})]


def write_script(folder, actions):
    path = os.path.join(folder, "script.jsonl")
    with open(path, "w", encoding="utf-8") as f:
        for frame, action in sorted(actions, key=lambda a: a[0]):
            f.write(json.dumps(dict(frame=frame, **action), ensure_ascii=False) + "\n")
    return path


def host_args(folder, script, *extra, size=SIZE):
    return [HOST, "--content", CONTENT, "--script", script, "--out", folder, "--frames", "1", "--size", size,
            *extra]


def png(path):
    with open(path, "rb") as f:
        return decode_png(f.read())


def share_within(a, b, levels):
    """The share of pixels whose colour channels differ by at most `levels`."""
    (wa, ha, pa), (wb, hb, pb) = a, b
    assert (wa, ha) == (wb, hb), ((wa, ha), (wb, hb))
    close = 0
    for i in range(0, len(pa), 4):
        if (abs(pa[i] - pb[i]) <= levels and abs(pa[i + 1] - pb[i + 1]) <= levels
                and abs(pa[i + 2] - pb[i + 2]) <= levels):
            close += 1
    return close / (wa * ha)


def quat_mul(a, b):
    w1, x1, y1, z1 = a
    w2, x2, y2, z2 = b
    return (w1 * w2 - x1 * x2 - y1 * y2 - z1 * z2, w1 * x2 + x1 * w2 + y1 * z2 - z1 * y2,
            w1 * y2 - x1 * z2 + y1 * w2 + z1 * x2, w1 * z2 + x1 * y2 - y1 * x2 + z1 * w2)


def screen_point(dump, world, width, height):
    """A world point on a width x height screen (pixels, top-left origin),
    through the dump's main camera (the sample room's: 42 degrees high; the
    engine's Euler order Z, X, Y)."""
    cam = next(o for s in dump["scenes"] for o in s["objects"] if o["path"] == "Main Camera")

    def axis(a, v):
        h = math.radians(a) / 2.0
        return (math.cos(h), v[0] * math.sin(h), v[1] * math.sin(h), v[2] * math.sin(h))

    e = cam["localEulerAngles"]
    q = quat_mul(quat_mul(axis(e[1], (0, 1, 0)), axis(e[0], (1, 0, 0))), axis(e[2], (0, 0, 1)))
    rel = (0.0,) + tuple(world[i] - cam["position"][i] for i in range(3))
    _, x, y, z = quat_mul(quat_mul((q[0], -q[1], -q[2], -q[3]), rel), q)
    t = math.tan(math.radians(42.0) / 2.0)
    return [(x / z / (t * width / height) * 0.5 + 0.5) * width, height - (y / z / t * 0.5 + 0.5) * height]


def errors(stderr):
    return {line for line in stderr.splitlines() if line.startswith("E ")}


class Lifecycle(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.tmp.cleanup()

    def folder(self, name):
        path = os.path.join(self.tmp.name, name)
        os.makedirs(path)
        return path

    def test_the_room_comes_back_as_it_was_after_everything_a_phone_does_to_it(self):
        plain_dir, life_dir = self.folder("plain"), self.folder("life")
        end = [(LAST, {"capture": "last.png"}), (LAST, {"dump": "last.json"})]
        plain = write_script(plain_dir, room_script() + end)
        life = write_script(life_dir, room_script() + end + [
            (60, {"dump": "shown.json"}),
            (61, {"surface": None}), (62, {"capture": "gone1.png"}), (63, {"capture": "gone2.png"}),
            (63, {"dump": "gone.json"}), (64, {"trim": 80}), (64, {"dump": "trimmed.json"}),
            (66, {"surface": UPRIGHT}), (70, {"context_lost": True}),
            (80, {"surface": TURNED}), (85, {"capture": "wide.png"}), (85, {"dump": "wide.json"}),
            (90, {"surface": UPRIGHT}), (100, {"pause": 300}), (110, {"pause": 0})])
        # Side by side: the two runs are independent.
        procs = [subprocess.Popen(host_args(d, s), stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
                 for d, s in ((plain_dir, plain), (life_dir, life))]
        outs = [p.communicate(timeout=900) for p in procs]
        for p, (_, err) in zip(procs, outs):
            self.assertEqual(p.returncode, 0, err[-4000:])
        (plain_out, plain_err), (life_out, life_err) = outs
        self.assertEqual(plain_out.splitlines(), life_out.splitlines())
        self.assertEqual(errors(life_err) - errors(plain_err), set())
        r = HostRun(subprocess.CompletedProcess([], 0, life_out, life_err), life_dir)

        # Without a surface: nothing written, one warning, nothing on the GPU after the trim.
        self.assertFalse(os.path.exists(os.path.join(life_dir, "gone1.png")))
        self.assertFalse(os.path.exists(os.path.join(life_dir, "gone2.png")))
        self.assertEqual(len(r.lines("W capture not written: there is no surface")), 1)
        shown, gone, trimmed = (r.dump(n)["state"] for n in ("shown.json", "gone.json", "trimmed.json"))
        self.assertEqual(shown["surface"], UPRIGHT)
        self.assertIsNone(gone["surface"])
        self.assertGreater(gone["memory"]["gpuBytes"], 0)
        self.assertEqual(trimmed["memory"]["gpuBytes"], 0)
        self.assertLess(trimmed["memory"]["textureBytes"], gone["memory"]["textureBytes"])
        self.assertEqual(trimmed["memory"]["meshBytes"], gone["memory"]["meshBytes"])
        self.assertEqual(len(r.lines("W Graphics: the OpenGL ES context was lost")), 1)

        # Rotated: the frame and the surface are the new size.
        wide = png(os.path.join(life_dir, "wide.png"))
        self.assertEqual(list(wide[:2]), TURNED)
        self.assertEqual(r.dump("wide.json")["state"]["surface"], TURNED)

        # Back in portrait: the same picture and the same state as the plain run.
        a, b = png(os.path.join(plain_dir, "last.png")), png(os.path.join(life_dir, "last.png"))
        self.assertGreaterEqual(share_within(a, b, 8), 0.99)
        last_plain = HostRun(subprocess.CompletedProcess([], 0, "", ""), plain_dir).dump("last.json")["state"]
        last_life = r.dump("last.json")["state"]
        self.assertEqual(last_life["time"], last_plain["time"])
        self.assertEqual(last_life["roster"], last_plain["roster"])
        # Everything drawn is on the GPU again; texture pixels come back only as far as uploads read them.
        self.assertEqual(last_life["memory"]["gpuBytes"], last_plain["memory"]["gpuBytes"])
        self.assertEqual(last_life["memory"]["meshBytes"], last_plain["memory"]["meshBytes"])
        self.assertLessEqual(last_life["memory"]["textureBytes"], last_plain["memory"]["textureBytes"])

    def test_a_screenshot_asked_for_while_the_surface_is_gone_is_written_before_it_is_reported(self):
        out = self.folder("shot")
        shot = os.path.join(out, "away_screenshot.png")
        script = write_script(out, room_script() + [
            (100, {"surface": None}), (101, {"send": {"messageType": 1011, "content": {"dir": out + "/away_"}}}),
            (160, {"dump": "end.json"})])
        proc = subprocess.Popen(host_args(out, script), stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        reported = []
        for line in proc.stdout:
            if "2007" in line:
                # The PNG is whole on disk when its 2007 is printed.
                reported.append(os.path.exists(shot))
        err = proc.stderr.read()
        self.assertEqual(proc.wait(timeout=900), 0, err[-4000:])
        self.assertEqual(reported, [True])
        w, h, px = png(shot)
        self.assertEqual([w, h], UPRIGHT)
        self.assertGreater(sum(px[0::97]) / len(px[0::97]), 20, "the room is drawn, not a black frame")
        self.assertIsNone(json.load(open(os.path.join(out, "end.json")))["state"]["surface"])

    def test_after_a_rotation_a_tap_finds_the_player_under_the_finger(self):
        out = self.folder("rotate")
        base = room_script() + [(100, {"surface": [1280, 720]})]
        script = write_script(out, base + [(149, {"dump": "wide.json"})])
        proc = subprocess.run(host_args(out, script, "--render", "none", size="720x1280"), capture_output=True,
                              text=True, timeout=900)
        self.assertEqual(proc.returncode, 0, proc.stderr[-4000:])
        wide = HostRun(proc, out).dump("wide.json")
        # The chest of the player on seat 3 (u3), on the landscape screen.
        chest = next(o["position"] for s in wide["scenes"] for o in s["objects"]
                     if re.fullmatch(r"Seat03/[^/]+_base/root/Hips/Spine/Spine1", o["path"]))
        at = screen_point(wide, chest, 1280, 720)
        self.assertTrue(0 < at[0] < 1280 and 0 < at[1] < 720, at)
        script = write_script(out, base + [(150, {"tap": at})])
        proc = subprocess.run(host_args(out, script, "--render", "none", "--frames", "20", size="720x1280"),
                              capture_output=True, text=True, timeout=900)
        self.assertEqual(proc.returncode, 0, proc.stderr[-4000:])
        self.assertIn('{"messageType":2006,"content":{"closeup":true,"userID":"u3"}}',
                      [text for _, text in HostRun(proc, out).sent])

    def test_a_real_time_pause_moves_the_clock_only_by_the_frames_that_ran(self):
        out = self.folder("pause")
        script = write_script(out, room_script() + [
            (120, {"dump": "before.json"}), (121, {"pause": 3000}), (121, {"dump": "after.json"})])
        proc = subprocess.run(host_args(out, script, "--realtime", "--render", "none"), capture_output=True,
                              text=True, timeout=900)
        self.assertEqual(proc.returncode, 0, proc.stderr[-4000:])
        r = HostRun(proc, out)
        before, after = r.dump("before.json"), r.dump("after.json")
        # One frame ran between the dumps: its step (at most the 0.1 s cap) and nothing of the pause.
        self.assertLessEqual(after["state"]["time"] - before["state"]["time"], 0.2)
        for scene in after["scenes"]:
            for o in scene["objects"]:
                for v in o["position"] + o["localPosition"]:
                    self.assertTrue(math.isfinite(v), o["path"])


if __name__ == "__main__":
    unittest.main()
