#!/usr/bin/env python3
"""Outside content made into avatars and shown by the module, as a content
builder does it: every glTF, GLB and VRM file of the external samples through
`tavo-bundle avatar`, then the avatar viewer in tavo-host; and the ARKit head
(facecap.glb) driven by a Live Link Face recording through
scripts/livelink_to_script.py.

    outside_models_test.py TAVO_BUNDLE TAVO_HOST CONTENT_DIR EXTERNAL_DIR
"""
import glob
import json
import math
import os
import re
import subprocess
import sys
import tempfile
import unittest

BUNDLE = sys.argv.pop(1) if len(sys.argv) > 1 else "tavo-bundle"
HOST = sys.argv.pop(1) if len(sys.argv) > 1 else "tavo-host"
CONTENT = sys.argv.pop(1) if len(sys.argv) > 1 else ""
EXTERNAL = sys.argv.pop(1) if len(sys.argv) > 1 else ""

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
sys.path.insert(0, os.path.join(ROOT, "content"))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
from generator.png import decode_png  # noqa: E402
import livelink_to_script  # noqa: E402

WIDTH, HEIGHT = 360, 640
LOADED = '{"messageType":2003,"content":"加载完成"}'
S88 = os.path.join(EXTERNAL, "face-tracking", "livelinkface-csv", "S88-001.csv")
FACECAP = os.path.join(EXTERNAL, "face", "facecap.glb")


def models():
    found = []
    for ext in ("glb", "gltf", "vrm"):
        found += glob.glob(os.path.join(EXTERNAL, "**", "*." + ext), recursive=True)
    return sorted(found)


def viewer_script(folder, extra=()):
    urls = [os.path.join(folder, p) + "/" for p in ("base", "hair", "face")]
    lines = [
        {"frame": 1, "send": {"messageType": 1005, "content": {
            "seatID": 0, "id": "me", "name": "Me", "gender": 1, "assetURLs": urls, "material": "",
            "decorationURL": ""}}},
        {"frame": 2, "send": {"messageType": 1000, "content": {
            "scene": "avatarplayer", "url": "", "path": "",
            "options": {"barcodeURL": "", "interfaceStyle": "dark", "width": WIDTH, "height": HEIGHT,
                        "deviceLevel": 1}}}},
    ]
    return lines + list(extra)


def run_host(out, lines, frames=1, render="gl", extra=()):
    script = os.path.join(out, "script.jsonl")
    with open(script, "w", encoding="utf-8") as f:
        f.writelines(json.dumps(l, ensure_ascii=False) + "\n" for l in lines)
    proc = subprocess.run([HOST, "--content", CONTENT, "--script", script, "--out", out, "--render", render,
                           "--frames", str(frames), "--size", "%dx%d" % (WIDTH, HEIGHT)] + list(extra),
                          capture_output=True, text=True, timeout=900)
    return proc


def objects(dump):
    for scene in dump["scenes"]:
        for o in scene["objects"]:
            yield o


def foreground_box(background, picture):
    """(x0, y0, x1, y1) of the pixels that differ from the empty viewer,
    leaving out the model's shadow (the floor darkened evenly)."""
    w, h, a = background
    _, _, b = picture
    xs, ys = [], []
    for y in range(0, h, 2):
        row = y * w * 4
        for x in range(0, w, 2):
            i = row + x * 4
            if abs(a[i] - b[i]) + abs(a[i + 1] - b[i + 1]) + abs(a[i + 2] - b[i + 2]) <= 30:
                continue
            ratios = [(b[i + c] + 1) / (a[i + c] + 1) for c in range(3)]
            if max(ratios) < 1.0 and max(ratios) - min(ratios) < 0.08:
                continue
            xs.append(x)
            ys.append(y)
    return (min(xs), min(ys), max(xs), max(ys)) if xs else None


SIDE = [re.compile(r"(left|right)", re.I), re.compile(r"(?:^|[_.\- ])([LlRr])(?=$|[_.\- ])"),
        re.compile(r"[a-z0-9]([LR])(?=$|_)")]


def side_of(name):
    """('l' or 'r', the name without its side) or None."""
    for pattern in SIDE:
        m = pattern.search(name)
        if m:
            stem = name[:m.start(1)] + "#" + name[m.end(1):]
            return m.group(1)[0].lower(), re.sub(r"[^a-z#]", "", stem.lower())
    return None


class OutsideModels(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        base = os.path.join(cls.tmp.name, "empty")
        os.makedirs(base)
        proc = run_host(base, viewer_script("/nonexistent")[1:] + [{"frame": 40, "capture": "v.png"}])
        assert proc.returncode == 0, proc.stderr[-2000:]
        with open(os.path.join(base, "v.png"), "rb") as f:
            cls.background = decode_png(f.read())

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def make_avatar(self, model, folder, extra=()):
        proc = subprocess.run([BUNDLE, "avatar", model, "-o", folder] + list(extra), capture_output=True, text=True,
                              timeout=300)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertNotIn("error:", proc.stderr)
        return proc.stderr

    def test_every_outside_model_becomes_an_avatar_inside_the_frame_facing_the_camera_at_a_plausible_size(self):
        self.assertGreaterEqual(len(models()), 14)
        for model in models():
            name = os.path.relpath(model, EXTERNAL)
            with self.subTest(model=name):
                out = os.path.join(self.tmp.name, re.sub(r"[^A-Za-z0-9]", "_", name))
                os.makedirs(out)
                self.make_avatar(model, os.path.join(out, "avatar"))
                proc = run_host(out, viewer_script(os.path.join(out, "avatar")) + [
                    {"frame": 40, "capture": "v.png"}, {"frame": 40, "dump": "d.json"}])
                self.assertEqual(proc.returncode, 0, proc.stderr[-2000:])
                sent = [json.loads(l).get("sent") for l in proc.stdout.splitlines()]
                self.assertIn(LOADED, sent)
                errors = [l for l in proc.stderr.splitlines() if l.startswith("E ")]
                self.assertEqual(errors, [], "the viewer logs no error")
                with open(os.path.join(out, "d.json"), encoding="utf-8") as f:
                    dump = json.load(f)
                everything = list(objects(dump))
                root = [o for o in everything if re.fullmatch(r"avatermale/[a-z0-9_]+_base", o["path"])]
                self.assertEqual(len(root), 1, "the avatar stands on the viewer's anchor")
                parts = [o for o in everything if o["path"].startswith(root[0]["path"] + "/")]
                anchor = root[0]["position"]
                # Plausible size: every node of it within a figure's reach of the anchor.
                for o in parts:
                    reach = max(abs(o["position"][i] - anchor[i]) for i in range(3))
                    self.assertLess(reach, 2.6, o["path"])
                # Inside the frame, neither a speck nor filling it.
                with open(os.path.join(out, "v.png"), "rb") as f:
                    box = foreground_box(self.background, decode_png(f.read()))
                self.assertIsNotNone(box, "the model shows")
                x0, y0, x1, y1 = box
                self.assertTrue(x0 > 0 and y0 > 0 and x1 < WIDTH - 2 and y1 < HEIGHT - 2, box)
                self.assertGreater(max(x1 - x0, y1 - y0), 0.03 * HEIGHT, box)
                self.assertLess(y1 - y0, 0.9 * HEIGHT, box)
                self.check_facing(dump, parts)
                if name.startswith("vrm/VRMC_vrm_expressions"):
                    self.check_one_atlas_cell(os.path.join(out, "v.png"))

    def check_one_atlas_cell(self, path):
        """The VRM 1.0 sample's texture transform picks the one green cell of
        its 8 x 8 atlas: no red cell shows."""
        with open(path, "rb") as f:
            w, h, px = decode_png(f.read())
        red = green = 0
        for i in range(0, w * h * 4, 8):
            r, g, b = px[i], px[i + 1], px[i + 2]
            red += r > 150 and g < 90 and b < 90
            green += g > 120 and r < 90 and b < 90
        self.assertGreater(green, 500)
        self.assertEqual(red, 0)

    def check_facing(self, dump, parts):
        """A model with a left and a right side shows its front: its left on
        the picture's right, its eyes nearer the camera than its head."""
        camera = next(o for o in objects(dump) if "Camera" in o["components"] and o["name"] == "Main Camera")
        pairs = {}
        for o in parts:
            side = side_of(o["name"])
            if side:
                pairs.setdefault(side[1], {}).setdefault(side[0], o["position"])
        pairs = {k: v for k, v in pairs.items() if len(v) == 2}
        if not pairs:
            return  # a box, a cylinder, a sheet: no front to check
        eyes = [v for k, v in pairs.items() if "eye" in k]
        heads = [o["position"] for o in parts if o["name"] == "Head"]
        if eyes and heads:
            mid = [(eyes[0]["l"][i] + eyes[0]["r"][i]) / 2 for i in range(3)]
            flat = lambda p: math.hypot(p[0] - camera["position"][0], p[2] - camera["position"][2])  # noqa: E731
            self.assertLess(flat(mid), flat(heads[0]), "the eyes look toward the camera")
            return
        cx, cz = camera["position"][0], camera["position"][2]
        ax, az = parts[0]["position"][0], parts[0]["position"][2]
        fx, fz = ax - cx, az - cz
        # The camera's right, in the engine's left-handed axes: up x forward.
        rx, rz = fz, -fx
        across = sum((v["l"][0] - v["r"][0]) * rx + (v["l"][2] - v["r"][2]) * rz for v in pairs.values())
        self.assertGreater(across, 0.0, "its left side shows on the picture's right")

    def test_the_arkit_head_follows_a_live_link_recording_weight_for_weight(self):
        out = os.path.join(self.tmp.name, "facecap-s88")
        os.makedirs(out)
        log = self.make_avatar(FACECAP, os.path.join(out, "avatar"))
        self.assertIn("has 51 of the 51 face-driving expressions", log)
        first = 30
        actions = livelink_to_script.face_actions(livelink_to_script.read_rows(S88), "me", start=first)
        for a in actions:
            a["face"]["userID"] = "me"
        last = actions[-1]["frame"]
        recorded = {a["frame"]: a["face"] for a in actions}
        lost = [f for f, r in recorded.items() if not r["blendShapes"]]
        self.assertEqual(len(lost), 3, "S88 loses tracking three times")
        checks = sorted({first, first + 100, lost[0] - 1, lost[0] + 5, 1000, last - 1, last})
        dumps = [{"frame": f, "dump": "f%d.json" % f} for f in checks]
        # Weight for weight: the latest record as it stands (the living faces off
        # where the host has them), held over the rows of lost tracking.
        usage = subprocess.run([HOST, "--bogus"], capture_output=True, text=True).stderr
        plain = ["--no-face-life"] if "--no-face-life" in usage else []
        proc = run_host(out, viewer_script(os.path.join(out, "avatar"), actions + dumps), render="none", extra=plain)
        self.assertEqual(proc.returncode, 0, proc.stderr[-2000:])
        errors = [l for l in proc.stderr.splitlines() if l.startswith("E ")]
        self.assertEqual(errors, [], "no error line, once or per frame")
        smoothing = not plain and "smooth" in usage
        held = None
        for frame in range(first, last + 1):
            if frame in recorded and recorded[frame]["blendShapes"]:
                held = recorded[frame]["blendShapes"]
            if frame not in checks:
                continue
            with open(os.path.join(out, "f%d.json" % frame), encoding="utf-8") as f:
                head = next(o for o in objects(json.load(f)) if o["path"].endswith("/Head/head") or
                            o["path"].endswith("/head") and "blendShapes" in o)
            shown = head.get("blendShapes", {})
            for i, expression in enumerate(livelink_to_script.EXPRESSIONS):
                got = shown.get("blendShape1." + expression, 0.0)
                want = max(held[i], 0.0) * 100.0
                with self.subTest(frame=frame, expression=expression):
                    if smoothing:
                        # The living faces smooth within about one host interval.
                        self.assertLessEqual(abs(got - want), 25.0)
                    else:
                        self.assertAlmostEqual(got, want, delta=1e-3)


if __name__ == "__main__":
    unittest.main()
