#!/usr/bin/env python3
"""The chat room seen from outside: tavo-host with the sample content, rosters,
speaking, poses, taps, face data and screenshots from scripts; the texts sent
back, the log and the state dumps."""
import json
import math
import os
import random
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from host_run import HostRun  # noqa: E402
import face_clip  # noqa: E402

HOST = sys.argv.pop(1) if len(sys.argv) > 1 else "tavo-host"
CONTENT = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else ""
IMAGES = ""
if "--images" in sys.argv:
    i = sys.argv.index("--images")
    IMAGES = sys.argv[i + 1]
    del sys.argv[i:i + 2]

ROOM = "chatroom_f_01_4"
# The sample room's main camera (content/generator/scenes.py) and the screen.
CAMERA_FOV = 60.0
WIDTH, HEIGHT = 720, 1280
BACK = '{"messageType":2006,"content":{"closeup":false,"userID":null}}'
CHEST = "root/Hips/Spine/Spine1"
HEAD = "root/Hips/Spine/Spine1/Spine2/Neck/Head"


def avatars():
    with open(os.path.join(CONTENT, "index.json"), encoding="utf-8") as f:
        return json.load(f)["avatars"]


def user(avatar, uid, seat, name=None):
    return {"seatID": seat, "id": uid, "name": name or avatar["name"], "gender": avatar["gender"],
            "assetURLs": ["${content}" + u for u in avatar["assetURLs"]], "material": "", "decorationURL": ""}


def roster(users):
    return {"send": {"messageType": 1003, "content": {"roomID": "room", "users": users}}}


def send(message_type, content=None):
    message = {"messageType": message_type}
    if content is not None:
        message["content"] = content
    return {"send": message}


ENTER = send(1000, {"scene": ROOM, "url": "", "path": ""})


def six(kit):
    return [user(kit[i], "u%d" % (i + 1), i + 1) for i in range(6)]


class Result(HostRun):
    def texts(self, message_type):
        tag = '"messageType":%d' % message_type
        return [text for _, text in self.sent if tag in text]


def objects(dump):
    """Every object of the loaded scenes by path."""
    return {o["path"]: o for s in dump["scenes"] for o in s["objects"]}


def all_objects(dump):
    """Every object of the loaded scenes (paths repeat for objects of one name)."""
    return [o for s in dump["scenes"] for o in s["objects"]]


def models(dump):
    """Each base model ("<avatar>_base") by the path of its parent."""
    found = {}
    for o in all_objects(dump):
        parent, _, name = o["path"].rpartition("/")
        if name.endswith("_base"):
            found[name] = (parent, o)
    return found


def parents_of_models(dump):
    """The parent path of every base model, one entry per model."""
    return sorted(o["path"].rpartition("/")[0] for o in all_objects(dump) if o["path"].endswith("_base"))


def holds(dump):
    """What is held: resources with a count, bundles open or loading."""
    state = dump["state"]
    res = {r["name"]: r["refCount"] for r in state["resources"] if r["refCount"] or r["state"] in ("loading", "waiting")}
    bundles = {b["key"]: b["refCount"] for b in state["bundles"] if b["open"] or b["refCount"] or b["state"] == "loading"}
    return res, bundles


def quat_from_euler(deg):
    """The engine's Euler convention: Z, then X, then Y (q = qY * qX * qZ)."""
    def axis(a, v):
        h = math.radians(a) / 2.0
        s = math.sin(h)
        return (math.cos(h), v[0] * s, v[1] * s, v[2] * s)

    def mul(a, b):
        w1, x1, y1, z1 = a
        w2, x2, y2, z2 = b
        return (w1 * w2 - x1 * x2 - y1 * y2 - z1 * z2, w1 * x2 + x1 * w2 + y1 * z2 - z1 * y2,
                w1 * y2 - x1 * z2 + y1 * w2 + z1 * x2, w1 * z2 + x1 * y2 - y1 * x2 + z1 * w2)

    return mul(mul(axis(deg[1], (0, 1, 0)), axis(deg[0], (1, 0, 0))), axis(deg[2], (0, 0, 1)))


def rotate_inverse(q, v):
    w, x, y, z = q
    qc = (w, -x, -y, -z)
    # v' = qc * v * q
    def mul(a, b):
        w1, x1, y1, z1 = a
        w2, x2, y2, z2 = b
        return (w1 * w2 - x1 * x2 - y1 * y2 - z1 * z2, w1 * x2 + x1 * w2 + y1 * z2 - z1 * y2,
                w1 * y2 - x1 * z2 + y1 * w2 + z1 * x2, w1 * z2 + x1 * y2 - y1 * x2 + z1 * w2)
    r = mul(mul(qc, (0.0,) + tuple(v)), q)
    return r[1:]


def screen_point(dump, world, width=WIDTH, height=HEIGHT):
    """A world point on the script's screen (pixels, top-left origin), through
    the dump's main camera."""
    cam = objects(dump)["Main Camera"]
    rel = [world[i] - cam["position"][i] for i in range(3)]
    x, y, z = rotate_inverse(quat_from_euler(cam["localEulerAngles"]), rel)
    t = math.tan(math.radians(CAMERA_FOV) / 2.0)
    ndc_x = x / z / (t * width / height)
    ndc_y = y / z / t
    return [(ndc_x * 0.5 + 0.5) * width, height - (ndc_y * 0.5 + 0.5) * height]


def name_tags(dump):
    """Each name tag object (the one carrying PlayerTitle)."""
    return [o for o in all_objects(dump) if "PlayerTitle" in o["components"]]


def inside(rect, point):
    x, y, w, h = rect
    return x <= point[0] <= x + w and y <= point[1] <= y + h


class ChatRoom(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        self.kit = avatars()

    def tearDown(self):
        self.tmp.cleanup()

    def run_host(self, actions, frames=30, size=None, render="none", extra=()):
        path = os.path.join(self.dir, "script.jsonl")
        with open(path, "w", encoding="utf-8") as f:
            for frame, action in sorted(actions, key=lambda a: a[0]):
                f.write(json.dumps(dict(frame=frame, **action), ensure_ascii=False) + "\n")
        args = [HOST, "--content", CONTENT, "--script", path, "--out", self.dir, "--render", render,
                "--frames", str(frames), "--log-info"]
        if size is not None:
            args += ["--size", "%dx%d" % size]
        args += list(extra)
        proc = subprocess.run(args, capture_output=True, text=True, timeout=600)
        self.assertEqual(proc.returncode, 0, proc.stderr[-4000:])
        return Result(proc, self.dir)

    def test_a_roster_before_the_room_waits_then_everyone_sits_and_moves_keep_the_avatar(self):
        moved = six(self.kit)
        moved[0]["seatID"], moved[1]["seatID"] = 2, 1
        r = self.run_host([(1, roster(six(self.kit))), (2, {"dump": "before.json"}), (3, ENTER),
                           (150, {"dump": "seated.json"}), (151, roster(moved)), (160, {"dump": "moved.json"})])
        before = r.dump("before.json")
        self.assertEqual(len(before["state"]["roster"]), 6)
        for record in before["state"]["roster"]:
            self.assertFalse(record["isLoaded"] or record["isLoading"], record)
        self.assertEqual(models(before), {})

        seated = r.dump("seated.json")
        self.assertTrue(all(rec["isLoaded"] and rec.get("seated") for rec in seated["state"]["roster"]),
                        seated["state"]["roster"])
        placed = models(seated)
        for i in range(6):
            parent, o = placed[self.kit[i]["baseModel"]]
            self.assertEqual(parent, "Seat%02d" % (i + 1))
            self.assertEqual(o["localPosition"], [0.0, 0.0, 0.0])
        # Every player has its name tag on the room's canvas.
        tags = [o for o in all_objects(seated) if o["path"] == "CanvasUI/player_name"]
        self.assertEqual(len(tags), 6)

        placed = models(r.dump("moved.json"))
        self.assertEqual(placed[self.kit[0]["baseModel"]][0], "Seat02")
        self.assertEqual(placed[self.kit[1]["baseModel"]][0], "Seat01")
        self.assertEqual(placed[self.kit[0]["baseModel"]][1]["localPosition"], [0.0, 0.0, 0.0])
        # The avatars were not loaded again.
        base = "加载的资源： %s " % self.kit[0]["baseModel"]
        self.assertEqual(len(r.lines(base)), 1, r.lines(base))

    def test_an_empty_roster_gives_back_everything_the_players_took(self):
        r = self.run_host([(1, ENTER), (60, {"dump": "empty.json"}), (61, roster(six(self.kit))),
                           (200, {"dump": "seated.json"}), (201, roster([])), (210, {"dump": "after.json"})])
        self.assertNotEqual(holds(r.dump("seated.json")), holds(r.dump("empty.json")))
        after = r.dump("after.json")
        self.assertEqual(after["state"]["roster"], [])
        self.assertEqual(holds(after), holds(r.dump("empty.json")))
        self.assertEqual(models(after), {})
        self.assertEqual([o for o in all_objects(after) if "player_name" in o["path"]], [])

    def test_joining_and_leaving_while_avatars_load_ends_with_every_count_back(self):
        rng = random.Random(11)
        actions = [(1, ENTER), (60, {"dump": "empty.json"})]
        frame = 61
        ids = ["p%d" % i for i in range(9)]
        for _ in range(200):
            chosen = rng.sample(ids, rng.randint(0, 6))
            seats = rng.sample(range(1, 7), len(chosen))
            actions.append((frame, roster([user(self.kit[rng.randrange(6)], uid, seat)
                                           for uid, seat in zip(chosen, seats)])))
            frame += rng.choice((1, 1, 2, 3))
        actions += [(frame, roster([])), (frame + 15, {"dump": "after.json"})]
        r = self.run_host(actions)
        after = r.dump("after.json")
        self.assertEqual(after["state"]["roster"], [])
        self.assertEqual(holds(after), holds(r.dump("empty.json")))
        self.assertEqual(models(after), {})
        errors = [l for l in r.stderr.splitlines() if l.startswith("E ")]
        self.assertEqual(errors, [], errors[:5])

    def test_speaking_poses_and_their_lines(self):
        users = six(self.kit)
        speak_nobody = send(1004, {"roomID": "room", "users": [{"id": "ghost", "volume": "0.9"}]})
        speak = send(1004, {"roomID": "room", "users": [{"id": "u2", "volume": "0.6"}, {"id": "ghost", "volume": "1"}]})
        # Seven positions for the room's six photo points: the seventh names u1 again.
        pose = send(1008, {"userIDs": ["u%d" % i for i in range(1, 7)] + ["u1"]})
        r = self.run_host([(1, ENTER), (2, roster(users)), (150, speak_nobody), (151, {"dump": "quiet.json"}),
                           (152, speak), (160, pose), (170, {"dump": "pose.json"}), (171, send(1009)),
                           (180, {"dump": "back.json"})])
        self.assertEqual(len(r.lines("正在说话的人｛0｝")), 1, "only the seated speaker, braces as written")
        self.assertEqual(len(r.lines("I Tavo: Log： 位置不对：6")), 1)
        # Six on the photo points, and back on their seats.
        self.assertEqual(parents_of_models(r.dump("pose.json")), ["Photo%02d" % i for i in range(1, 7)])
        self.assertEqual(parents_of_models(r.dump("back.json")), ["Seat%02d" % i for i in range(1, 7)])

    def test_dumps_place_every_name_tag_on_screen_apart_and_off_the_faces(self):
        pose = send(1008, {"userIDs": ["u1", "u2"]})
        for size in ((720, 1280), (1280, 720)):
            with self.subTest(size=size):
                r = self.run_host([(1, ENTER), (2, roster(six(self.kit))), (150, {"dump": "seated.json"}),
                                   (151, pose), (160, {"dump": "pose.json"})], frames=1, size=size)
                seated = r.dump("seated.json")
                tags = name_tags(seated)
                self.assertEqual(len(tags), 6)
                by_path = objects(seated)
                faces = [screen_point(seated, by_path[parent + "/" + name + "/" + HEAD]["position"], *size)
                         for name, (parent, _) in models(seated).items()]
                self.assertEqual(len(faces), 6)
                for tag in tags:
                    self.assertTrue(tag["visible"], tag)
                    x, y, w, h = tag["rect"]
                    self.assertTrue(0 <= x and 0 <= y and x + w <= size[0] and y + h <= size[1], tag["rect"])
                    self.assertTrue(all(not inside(tag["rect"], face) for face in faces), tag["rect"])
                    for other in tags:
                        if other is not tag:
                            ox, oy, ow, oh = other["rect"]
                            self.assertFalse(x < ox + ow and ox < x + w and y < oy + oh and oy < y + h,
                                             (tag["rect"], other["rect"]))
                # A resized surface: the rectangles are in its pixels from then on.
                turned = (size[1], size[0])
                r2 = self.run_host([(1, ENTER), (2, roster(six(self.kit))), (150, {"surface": list(turned)}),
                                    (160, {"dump": "turned.json"})], frames=1, size=size)
                for tag in name_tags(r2.dump("turned.json")):
                    x, y, w, h = tag["rect"]
                    self.assertTrue(tag["visible"], tag)
                    self.assertTrue(0 <= x and 0 <= y and x + w <= turned[0] and y + h <= turned[1], tag["rect"])
                # The two posing players' tags are hidden with them; the others
                # keep off every face, the posing players' too.
                posed = r.dump("pose.json")
                shown = [tag["visible"] for tag in name_tags(posed)]
                self.assertEqual(sorted(shown), [False, False, True, True, True, True])
                by_path = objects(posed)
                faces = [screen_point(posed, by_path[parent + "/" + name + "/" + HEAD]["position"], *size)
                         for name, (parent, _) in models(posed).items()]
                for tag in name_tags(posed):
                    if tag["visible"]:
                        self.assertTrue(all(not inside(tag["rect"], face) for face in faces), tag["rect"])

    def test_the_group_photo_view_is_framed_by_the_room_with_no_void_above(self):
        # The rooms' clear colour as the frame shows it (0.5 0.55 0.6 through the
        # room's post-processing; it varies by 3 across a frame). The study's
        # walls in shade come within 8 of it.
        clear = (137, 149, 161)
        pose = send(1008, {"userIDs": ["u%d" % i for i in range(1, 7)]})
        # The lounge, the study through its redirecting folder, the remote garden.
        # The framing is the camera's and the screen's shape: a quarter-size surface
        # shows the same share of void (a full-size one for the pictures).
        upright, wide = ((720, 1280), (1280, 720)) if IMAGES else ((180, 320), (320, 180))
        for url, size in (("", upright), ("${content}scenes/study_redirect/", wide),
                          ("${content}scenes/garden/", wide)):
            with self.subTest(url=url, size=size):
                self.run_host([(1, send(1000, {"scene": "chatroom", "url": url, "path": ""})),
                               (2, roster(six(self.kit))), (150, pose), (180, {"capture": "photo.png"})],
                              frames=1, size=size, render="gl")
                w, h, px = face_clip.crop_png(os.path.join(self.dir, "photo.png"), (0, 0, size[0], size[1] // 8))
                void = sum(1 for i in range(0, len(px), 4) if all(abs(px[i + c] - clear[c]) <= 5 for c in range(3)))
                self.assertLess(void, w * h // 100, "clear colour in the top eighth")
                if IMAGES and "study" in url:
                    face_clip.write_half(os.path.join(self.dir, "photo.png"), os.path.join(IMAGES, "chatroom-photo.png"))

    def test_a_tap_on_a_player_is_a_close_up_and_1006_brings_the_camera_back(self):
        r = self.run_host([(1, ENTER), (2, roster(six(self.kit))), (150, {"dump": "seated.json"})], frames=1)
        seated = r.dump("seated.json")
        parent, _ = models(seated)[self.kit[2]["baseModel"]]
        chest = objects(seated)[parent + "/" + self.kit[2]["baseModel"] + "/" + CHEST]["position"]
        at = screen_point(seated, chest)
        self.assertTrue(0 < at[0] < WIDTH and 0 < at[1] < HEIGHT, at)
        home = objects(seated)["Main Camera"]["position"]

        r = self.run_host([(1, ENTER), (2, roster(six(self.kit))), (150, {"tap": at}), (170, {"dump": "close.json"}),
                           (171, send(1006)), (190, {"dump": "back.json"})])
        self.assertEqual(r.texts(2006), ['{"messageType":2006,"content":{"closeup":true,"userID":"u3"}}', BACK])
        close = objects(r.dump("close.json"))
        for a, b in zip(close["Main Camera"]["position"], close["Point03_Camera"]["position"]):
            self.assertAlmostEqual(a, b, places=3)
        for a, b in zip(objects(r.dump("back.json"))["Main Camera"]["position"], home):
            self.assertAlmostEqual(a, b, places=3)

    def test_face_data_for_one_player_moves_only_that_face(self):
        weights = [0.0] * 51
        weights[17] = 0.5  # jawOpen
        face = {"face": {"userID": "u2", "eulerAngles": [0.0, 0.0, 0.0], "blendShapes": weights}}
        # The living faces off: the record's exact weight in the frame it arrives before.
        r = self.run_host([(1, ENTER), (2, roster(six(self.kit))), (150, face), (151, {"dump": "face.json"})],
                          extra=("--no-face-life",))
        moved = {}
        for path, o in objects(r.dump("face.json")).items():
            if path.endswith("_base/head"):
                moved[path.split("/")[1]] = o.get("blendShapes", {}).get("blendShape1.jawOpen", 0.0)
        self.assertEqual(moved.pop(self.kit[1]["baseModel"]), 50.0)
        self.assertEqual(set(moved.values()), {0.0}, moved)

    def test_a_screenshot_lands_right_after_the_folder_text_and_is_reported(self):
        folder = os.path.join(self.dir, "shot_")
        r = self.run_host([(1, ENTER), (60, send(1011, {"dir": folder}))])
        path = folder + "screenshot.png"
        self.assertEqual(r.texts(2007), ['{"messageType":2007,"content":{"url":"%s"}}' % path])
        with open(path, "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")
        self.assertEqual(len(r.lines("截取了一张图片: " + path)), 1)


if __name__ == "__main__":
    unittest.main()
