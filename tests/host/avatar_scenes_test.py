#!/usr/bin/env python3
"""The avatar creator, the single-avatar viewers and face driving seen from
outside: tavo-host on the sample content, host messages, face frames and
touches from a script, the texts sent back, the log and the state dumps; and a
real face-tracking take driving the creator's avatar for ten seconds.

    avatar_scenes_test.py TAVO_HOST CONTENT_DIR EXTERNAL_DIR [--images DIR]

With --images, the clip's test also writes its frames (the face, cropped) and a
plot of the weights over time to DIR.
"""
import http.server
import json
import os
import subprocess
import sys
import tempfile
import threading
import unittest

HOST = sys.argv.pop(1) if len(sys.argv) > 1 else "tavo-host"
CONTENT = sys.argv.pop(1) if len(sys.argv) > 1 else ""
EXTERNAL = sys.argv.pop(1) if len(sys.argv) > 1 else ""
IMAGES = ""
if "--images" in sys.argv:
    i = sys.argv.index("--images")
    IMAGES = sys.argv[i + 1]
    del sys.argv[i:i + 2]

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import face_clip  # noqa: E402
from host_run import HostRun  # noqa: E402

LOADED = '{"messageType":2003,"content":"加载完成"}'
OK = '{"messageType":2000,"content":"确定生成"}'
CANCEL = '{"messageType":2001,"content":"取消生成"}'
RECORDING = os.path.join(EXTERNAL, "face-tracking", "livelinkface-csv", "alex_rom_3.csv")
LOST_TRACKING = os.path.join(EXTERNAL, "face-tracking", "livelinkface-csv", "S88-001.csv")
WIDTH, HEIGHT = 720, 1280
# The surface of the runs drawn with GL, where what is checked is in the picture's
# own proportions (bars on the capsule, the face changing): half the size, a
# quarter of the software rasterizer's work; full size for the pictures.
GL_SCALE = 1 if IMAGES else 2
# The living faces off: the latest face record applied as it stands, for the
# tests that check its exact weights and angles.
PLAIN = ("--no-face-life",)


def urls(avatar):
    return ["${content}avatars/%s/%s/" % (avatar, p) for p in ("base", "hair", "face")]


def player_self(avatar, gender, material="", decoration=""):
    return {"messageType": 1005, "content": {"seatID": 0, "id": "user_" + avatar, "name": "Me", "gender": gender,
                                             "assetURLs": urls(avatar), "material": material,
                                             "decorationURL": decoration}}


def load(scene, style="", barcode=""):
    return {"messageType": 1000, "content": {"scene": scene, "url": "", "path": "", "options": {
        "barcodeURL": barcode, "interfaceStyle": style, "width": 0, "height": 0, "deviceLevel": 2}}}


def face(user, euler, weights):
    return {"face": {"userID": user, "eulerAngles": euler, "blendShapes": weights}}


def weights_with(**named):
    w = [0.0] * 51
    for name, value in named.items():
        w[face_clip.EXPRESSIONS.index(name)] = value
    return w


class Result(HostRun):
    def frames_of(self, text):
        return [frame for frame, t in self.sent if t == text]

    def lines(self, prefix):
        return [l for l in self.stderr.splitlines() if l.startswith(prefix)]


def objects(dump):
    """path -> object, over every loaded scene."""
    return {o["path"]: o for s in dump["scenes"] for o in s["objects"]}


def find(dump, suffix):
    """The one object whose path ends with `suffix`."""
    found = [o for p, o in objects(dump).items() if p.endswith(suffix)]
    assert len(found) == 1, (suffix, [o["path"] for o in found])
    return found[0]


def near(a, b, eps=1e-3):
    return all(abs(x - y) <= eps for x, y in zip(a, b))


def same_angles(a, b, eps=1e-2):
    return all(abs((x - y + 180.0) % 360.0 - 180.0) <= eps for x, y in zip(a, b))


class Quiet(http.server.BaseHTTPRequestHandler):
    """Serves /barcode.png and counts the requests."""
    png = b""
    requests = []

    def do_GET(self):
        Quiet.requests.append(self.path)
        if self.path != "/barcode.png":
            self.send_error(404)
            return
        self.send_response(200)
        self.send_header("Content-Type", "image/png")
        self.send_header("Content-Length", str(len(Quiet.png)))
        self.end_headers()
        self.wfile.write(Quiet.png)

    def log_message(self, *args):
        pass


class AvatarScenes(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def run_host(self, actions, frames=30, render="none", extra=(), scale=1):
        path = os.path.join(self.dir, "script.jsonl")
        with open(path, "w", encoding="utf-8") as f:
            for frame, action in actions:
                f.write(json.dumps(dict(frame=frame, **action), ensure_ascii=False) + "\n")
        args = [HOST, "--content", CONTENT, "--script", path, "--out", self.dir, "--render", render,
                "--frames", str(frames), "--size", "%dx%d" % (WIDTH // scale, HEIGHT // scale)] + list(extra)
        proc = subprocess.run(args, capture_output=True, text=True, timeout=600)
        self.assertEqual(proc.returncode, 0, proc.stderr[-4000:])
        return Result(proc, self.dir)

    # The creator ----------------------------------------------------------------

    def test_a_description_before_the_scene_builds_the_avatar_after_the_finish_and_opens_the_capsule(self):
        r = self.run_host([(1, {"send": player_self("f01", 2)}), (3, {"send": load("Sapsule", "")}),
                           (12, {"dump": "early.json"}), (80, {"dump": "d.json"})])
        loaded, ok = r.frames_of(LOADED), r.frames_of(OK)
        self.assertEqual(len(loaded), 1, r.stderr[-3000:])
        self.assertEqual(len(ok), 1, "the 2000 goes out once, without a button")
        self.assertGreater(ok[0], loaded[0])
        d = r.dump("d.json")
        model = find(d, "characterPoint/f01_base")
        self.assertIn("CatchFace", model["components"])
        self.assertIn("Player", model["components"])
        self.assertIn("PlayerRotate", model["components"])
        self.assertEqual(model["animatorState"], "ani_idle_female")
        self.assertTrue(same_angles(model["localEulerAngles"], [0, 180, 0]))
        self.assertEqual(find(d, "Capsule_skin")["animatorState"], "ani002")
        self.assertEqual(find(d, "Capsule_skin_back")["animatorState"], "ani002")
        # An empty interfaceStyle: the black background.
        self.assertFalse(find(d, "BG_White")["active"])
        self.assertTrue(find(d, "BG_Black")["active"])
        self.assertFalse(find(d, "HideFemale")["active"])
        # After the camera move the main camera stands at "cameraPoint".
        camera, point = find(d, "Main Camera"), find(d, "cameraPoint")
        self.assertTrue(near(camera["position"], point["position"]), (camera["position"], point["position"]))
        self.assertTrue(same_angles(camera["localEulerAngles"], point["localEulerAngles"]))
        self.assertIn("CreatePlayerPanel", find(d, "uiRoot/Panel/CreatePlayerPanel")["components"])
        self.assertTrue(find(d, "CreatePlayerPanel/ConfirmButton")["active"])
        # Before the scene was there nothing was built.
        self.assertFalse([p for p in objects(r.dump("early.json")) if p.endswith("f01_base")])

    def test_a_light_style_and_a_barcode_served_from_127_0_0_1(self):
        with open(os.path.join(CONTENT, "avatars", "f01", "face", "UAsset", "face.png"), "rb") as f:
            Quiet.png = f.read()
        Quiet.requests = []
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Quiet)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        try:
            url = "http://127.0.0.1:%d/barcode.png" % server.server_address[1]
            r = self.run_host([(1, {"send": load("Sapsule", "light", url)}), (40, {"dump": "d.json"})])
        finally:
            server.shutdown()
            server.server_close()
        self.assertEqual(Quiet.requests, ["/barcode.png"])
        self.assertEqual([l for l in r.lines("E ") if "barcode" in l or "Capsule" in l], [])
        d = r.dump("d.json")
        self.assertTrue(find(d, "BG_White")["active"])
        self.assertFalse(find(d, "BG_Black")["active"])

    def test_a_served_barcode_shows_its_colours_on_the_capsule_and_a_failed_one_leaves_the_plate(self):
        # Red and blue bars, 8 px each.
        w, h = 64, 32
        px = bytearray()
        for _ in range(h):
            for x in range(w):
                px += bytes((255, 0, 0, 255) if (x // 8) % 2 == 0 else (0, 0, 255, 255))
        Quiet.png = face_clip.encode_png(w, h, bytes(px))
        Quiet.requests = []
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Quiet)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        runs = {}
        try:
            for name in ("barcode.png", "missing.png"):
                url = "http://127.0.0.1:%d/%s" % (server.server_address[1], name)
                runs[name] = self.run_host([(1, {"send": load("Sapsule", "light", url)}),
                                            (40, {"capture": name})], frames=1, render="gl", scale=GL_SCALE)
                runs[name].picture = face_clip.crop_png(os.path.join(self.dir, name), (0, 0, WIDTH, HEIGHT))
        finally:
            server.shutdown()
            server.server_close()

        def count(picture, strong, weak):
            _, _, data = picture
            return sum(1 for i in range(0, len(data), 4)
                       if data[i + strong] > 150 and all(data[i + c] < 90 for c in weak))

        served, failed = runs["barcode.png"], runs["missing.png"]
        self.assertEqual([l for l in served.lines("E ")], [])
        self.assertGreater(count(served.picture, 0, (1, 2)), 100, "red bars on the capsule")
        self.assertGreater(count(served.picture, 2, (0, 1)), 100, "blue bars on the capsule")
        self.assertEqual(len([l for l in failed.lines("E ") if "UpdateSceneOptions barcodeURL: " in l]), 1)
        self.assertEqual(count(failed.picture, 0, (1, 2)), 0, "the placeholder plate, no bars")
        self.assertEqual(count(failed.picture, 2, (0, 1)), 0)
        if IMAGES:
            face_clip.write_half(os.path.join(self.dir, "barcode.png"), os.path.join(IMAGES, "creator-barcode.png"))

    def test_an_empty_barcode_url_starts_no_download(self):
        Quiet.requests = []
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Quiet)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        try:
            self.run_host([(1, {"send": load("Sapsule", "light", "")})])
        finally:
            server.shutdown()
            server.server_close()
        self.assertEqual(Quiet.requests, [])

    def test_confirm_and_cancel_taps_on_the_panel(self):
        # The buttons' centres, from the top-left corner: 150 px either side of
        # the middle, 140 px above the bottom.
        confirm = [WIDTH // 2 + 150, HEIGHT - 140]
        cancel = [WIDTH // 2 - 150, HEIGHT - 140]
        r = self.run_host([(1, {"send": load("Sapsule", "light")}), (2, {"send": player_self("m02", 1)}),
                           (8, {"tap": confirm}),  # not shown yet: nothing
                           (70, {"tap": confirm}), (80, {"tap": cancel}), (90, {"dump": "d.json"})])
        self.assertEqual(len(r.frames_of(OK)), 2, r.sent)
        # A button acts when the finger lifts: the frame after the tap's.
        self.assertEqual(r.frames_of(OK)[1], 71)
        self.assertEqual(r.frames_of(CANCEL), [81])
        d = r.dump("d.json")
        self.assertFalse([p for p in objects(d) if p.endswith("m02_base")])
        self.assertFalse(find(d, "CreatePlayerPanel/ConfirmButton")["active"])

    # Face data ---------------------------------------------------------------------

    def test_face_records_drive_the_head_in_the_frame_they_arrive_before(self):
        user = "user_f01"
        jaw = weights_with(jawOpen=0.5, mouthSmile_L=-0.2, browInnerUp=1.0)
        r = self.run_host([(1, {"send": player_self("f01", 2)}), (1, {"send": load("Sapsule")}),
                           (60, {"dump": "before.json"}),
                           (61, face(user, [0.0, 0.0, 0.0], jaw)), (61, {"dump": "zero.json"}),
                           (62, {"send": {"messageType": 1002, "content": {
                               "userID": user, "eulerAngles": [0.1, 0.0, 0.0], "blendShapes": weights_with()}}}),
                           (62, {"dump": "message.json"})], extra=PLAIN)
        head = "characterPoint/f01_base/head"
        bone = "f01_base/root/Hips/Spine/Spine1/Spine2/Neck/Head"
        before, zero, message = r.dump("before.json"), r.dump("zero.json"), r.dump("message.json")
        shapes = find(zero, head)["blendShapes"]
        self.assertEqual(shapes.get("blendShape1.jawOpen"), 50)
        self.assertEqual(shapes.get("blendShape1.browInnerUp"), 100)
        self.assertNotIn("blendShape1.mouthSmile_L", shapes)  # -0.2 applies as 0
        # All-zero angles: the head bone as it started.
        self.assertTrue(same_angles(find(zero, bone)["localEulerAngles"], find(before, bone)["localEulerAngles"]))
        # The 1002 message: 0.1 rad about x on top of the start.
        start, turned = find(before, bone)["localEulerAngles"], find(message, bone)["localEulerAngles"]
        self.assertAlmostEqual((turned[0] - start[0]) % 360.0, 5.7296, places=2)
        self.assertNotIn("blendShape1.jawOpen", find(message, head).get("blendShapes", {}))

    def test_short_records_apply_what_they_have_with_one_warning_per_user(self):
        actions = [(1, {"send": player_self("f01", 2)}), (1, {"send": load("Sapsule")})]
        for frame in range(60, 70):
            actions.append((frame, face("user_f01", [0.0, 0.0], [0.3] * 18)))
        actions.append((70, face("tracker_2", [], [])))
        actions.append((75, {"dump": "d.json"}))
        r = self.run_host(actions, extra=PLAIN)
        warnings = [l for l in r.lines("W ") if "CatchFace" in l]
        self.assertEqual(len(warnings), 2, warnings)
        self.assertEqual([l for l in r.lines("E ") if "CatchFace" in l], [])
        shapes = find(r.dump("d.json"), "characterPoint/f01_base/head")["blendShapes"]
        self.assertAlmostEqual(shapes["blendShape1.jawOpen"], 30, places=3)
        self.assertNotIn("blendShape1.mouthClose", shapes)

    def test_face_data_while_the_chat_player_shows_moves_its_avatar(self):
        r = self.run_host([(1, {"send": player_self("m03", 1)}), (1, {"send": load("chatplayer")}),
                           (60, face("user_m03", [0.0, 0.0, 0.0], weights_with(jawOpen=0.5))),
                           (60, {"dump": "d.json"})], extra=PLAIN)
        d = r.dump("d.json")
        self.assertEqual(d["state"]["faceScene"], "CHATPLAYER")
        self.assertEqual(find(d, "avatermale/m03_base/head")["blendShapes"]["blendShape1.jawOpen"], 50)
        self.assertNotIn("PlayerRotate", find(d, "avatermale/m03_base")["components"])

    # The avatar viewer ----------------------------------------------------------------

    def test_the_viewer_turns_by_drag_and_changes_clothes(self):
        r = self.run_host([(1, {"send": player_self("m02", 3)}), (1, {"send": load("avatarplayer", "dark")}),
                           (60, {"drag": {"from": [300, 700], "to": [330, 700], "frames": 3}}),
                           (66, {"dump": "turned.json"}),
                           (70, {"send": {"messageType": 1010, "content": {
                               "id": "user_m02", "name": "Me", "gender": 1, "material": "cloth_sunset",
                               "decorationURL": ""}}}),
                           (90, {"dump": "dressed.json"})])
        turned = r.dump("turned.json")
        model = find(turned, "avatermale/m02_base")  # gender 3: the male anchor
        self.assertTrue(same_angles(model["localEulerAngles"], [0, -30, 0]), model["localEulerAngles"])
        self.assertFalse(find(turned, "BG_White")["active"])
        dressed = r.dump("dressed.json")
        self.assertTrue(same_angles(find(dressed, "avatermale/m02_base")["localEulerAngles"], [0, 0, 0]))
        cloth = [o for p, o in objects(dressed).items() if "m02_cloth" in p and "cloth_sunset" in o.get("materials", [])]
        self.assertTrue(cloth, "the material from avatarmaterial on the cloth")
        self.assertIn("avatarmaterial", [b["key"] for b in dressed["state"]["bundles"]])

    # Script input -----------------------------------------------------------------------

    def test_unreadable_input_lines_are_reported_and_the_run_goes_on(self):
        r = self.run_host([(1, {"touch": {"phase": "sideways", "x": 1, "y": 2}}), (2, {"tap": [1]}),
                           (3, {"drag": {"from": [0, 0], "to": [5, 5], "frames": 0}}), (4, {"capture": ""}),
                           (5, {"touch": {"phase": "began", "x": 10, "y": 10}}),
                           (6, {"touch": {"phase": "ended", "x": 10, "y": 10}})])
        errors = r.lines("E script line")
        self.assertEqual(len(errors), 4, r.stderr[-2000:])
        self.assertIn('"touch" needs', errors[0])
        self.assertIn('"tap" needs [x, y]', errors[1])
        self.assertIn('"drag" needs', errors[2])
        self.assertIn('"capture" needs a file path', errors[3])
        self.assertEqual(r.lines("W Input"), [])

    # A recorded take ----------------------------------------------------------------------

    def test_ten_seconds_of_a_recorded_take_drive_the_creators_avatar(self):
        rows = face_clip.read_rows(RECORDING)
        clip = face_clip.clip(rows, 1500, 10)
        self.assertGreaterEqual(len(clip), 290)
        first = 60
        checks = [0, 75, 150, 225, 299]
        shots = [0, 60, 120, 180, 240, 299]
        lines = face_clip.creator_script(urls("f01"), "user_f01", 2, clip, first,
                                         captures=[(o, "rec-%03d.png" % o) for o in shots],
                                         dumps=[(o, "rec-%03d.json" % o) for o in checks])
        actions = [(l.pop("frame"), l) for l in lines]
        r = self.run_host(actions, frames=5, render="gl", extra=PLAIN, scale=GL_SCALE)
        self.assertEqual(len(r.frames_of(OK)), 1)
        self.assertEqual([l for l in r.lines("E ")], [])
        jaw, blink = face_clip.EXPRESSIONS.index("jawOpen"), face_clip.EXPRESSIONS.index("eyeBlink_L")
        for o in checks:
            record = clip[max(k for k in clip if k <= o)]
            shapes = find(r.dump("rec-%03d.json" % o), "characterPoint/f01_base/head").get("blendShapes", {})
            self.assertAlmostEqual(shapes.get("blendShape1.jawOpen", 0.0), 100 * record[1][jaw], places=3)
            self.assertAlmostEqual(shapes.get("blendShape1.eyeBlink_L", 0.0), 100 * record[1][blink], places=3)
        pngs = [os.path.join(self.dir, "rec-%03d.png" % o) for o in shots]
        for p in pngs:
            self.assertGreater(os.path.getsize(p), 1000, p)
        crops = [face_clip.crop_png(p, [v // GL_SCALE for v in face_clip.FACE_BOX]) for p in pngs]
        self.assertGreater(len({bytes(c[2]) for c in crops}), 3, "the face changes over the take")
        if IMAGES:
            os.makedirs(IMAGES, exist_ok=True)
            face_clip.write_strip(crops, os.path.join(IMAGES, "face-recording-frames.png"))
            face_clip.write_half(pngs[2], os.path.join(IMAGES, "face-recording-creator.png"))
            face_clip.write_plot(clip, ["jawOpen", "eyeBlink_L", "mouthSmile_L", "browInnerUp"],
                                 os.path.join(IMAGES, "face-recording-weights.png"))

    def test_rows_of_lost_tracking_ease_the_face_to_idle_and_records_take_it_back(self):
        # The living faces on (the default): the recording's lost rows ease the
        # face to its idle pose over about 300 ms, moving every frame, never
        # frozen on the last expression; the rows after them take it back.
        rows = face_clip.read_rows(LOST_TRACKING)
        lost = next(i for i, (_, e, w) in enumerate(rows) if not w)
        clip = face_clip.clip(rows, lost - 30, 6)
        first_lost = min(k for k, (_, w) in clip.items() if not w)
        back = min(k for k, (_, w) in clip.items() if w and k > first_lost)
        watched = list(range(first_lost, first_lost + 13)) + [back + 4]
        lines = face_clip.creator_script(urls("f02"), "user_f02", 2, clip, 60,
                                         dumps=[(o, "f%03d.json" % o) for o in watched])
        r = self.run_host([(l.pop("frame"), l) for l in lines], frames=5)
        self.assertEqual([l for l in r.lines("E ")], [])
        jaw = face_clip.EXPRESSIONS.index("jawOpen")

        def shapes(o):
            return find(r.dump("f%03d.json" % o), "characterPoint/f02_base/head").get("blendShapes", {})

        easing = [shapes(o).get("blendShape1.jawOpen", 0.0) for o in watched[:-1]]
        self.assertGreater(easing[0], 1.0, "the last tracked expression shows")
        # The frame before the first lost row shows it unchanged; from there on it eases.
        settle = next(i for i, v in enumerate(easing) if v == 0.0)
        self.assertGreaterEqual(settle, 8, easing)  # about 300 ms, not a jump
        self.assertLessEqual(settle, 11, easing)
        for a, b in zip(easing[:settle], easing[1:settle + 1]):
            self.assertLess(b, a, easing)  # never frozen
        # Rows again: the face follows them (the recording's own value, 30 rows a second).
        row = clip[max(k for k in clip if k <= back + 4)][1]
        self.assertAlmostEqual(shapes(back + 4).get("blendShape1.jawOpen", 0.0), 100 * row[jaw], delta=2.0)

    def test_rows_of_lost_tracking_hold_the_face_with_one_warning(self):
        rows = face_clip.read_rows(LOST_TRACKING)
        lost = next(i for i, (_, e, w) in enumerate(rows) if not w)
        clip = face_clip.clip(rows, lost - 30, 2)
        first_lost = min(k for k, (_, w) in clip.items() if not w)
        last_tracked = max(k for k, (_, w) in clip.items() if w and k < first_lost)
        lines = face_clip.creator_script(urls("f02"), "user_f02", 2, clip, 60,
                                         dumps=[(first_lost + 20, "lost.json")])
        r = self.run_host([(l.pop("frame"), l) for l in lines], frames=5, extra=PLAIN)
        warnings = [l for l in r.lines("W ") if "CatchFace" in l]
        self.assertEqual(len(warnings), 1, warnings)
        self.assertIn('"user_f02" has 0 of 51 weights and 0 of 3 euler angles', warnings[0])
        self.assertEqual([l for l in r.lines("E ")], [])
        # The last tracked row still shows.
        shapes = find(r.dump("lost.json"), "characterPoint/f02_base/head").get("blendShapes", {})
        jaw = face_clip.EXPRESSIONS.index("jawOpen")
        self.assertAlmostEqual(shapes.get("blendShape1.jawOpen", 0.0), 100 * clip[last_tracked][1][jaw], places=3)


if __name__ == "__main__":
    unittest.main()
