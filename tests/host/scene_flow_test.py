#!/usr/bin/env python3
"""The scene switch seen from outside: tavo-host with the sample content, host
messages from a script, the texts sent back, the log and the state dumps."""
import http.server
import json
import os
import subprocess
import sys
import tempfile
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from host_run import HostRun  # noqa: E402

HOST = sys.argv.pop(1) if len(sys.argv) > 1 else "tavo-host"
CONTENT = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else ""

LOADED = '{"messageType":2003,"content":"加载完成"}'
SCENERY = ["chatroom_f_01_4", "chatroom_m_01_4", "Light Probe Group", "ChatRoomPostFX Profile", "Reflection Probe",
           "Light", "ChatRoom_f6PostFX Profile", "chatroom_m_02_6 1", "light", "chatroom_m_01_6", "volume"]


def index():
    with open(os.path.join(CONTENT, "index.json"), encoding="utf-8") as f:
        return json.load(f)


def load(scene, url="", options=None):
    content = {"scene": scene, "url": url, "path": ""}
    if options is not None:
        content["options"] = options
    return {"messageType": 1000, "content": content}


class Result(HostRun):
    def loaded_frames(self):
        return [frame for frame, text in self.sent if text == LOADED]


class ContentHandler(http.server.SimpleHTTPRequestHandler):
    """Serves the content folder, quietly."""

    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=CONTENT, **kwargs)

    def log_message(self, *args):
        pass


def objects(dump):
    """Every object of the loaded scenes: path -> activeSelf."""
    return {(s["name"], o["path"]): o["active"] for s in dump["scenes"] for o in s["objects"]}


class SceneFlow(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        self.scenes = {s["isLocal"]: s for s in index()["scenes"]}

    def tearDown(self):
        self.tmp.cleanup()

    def run_host(self, actions, frames=40, log_info=False):
        path = os.path.join(self.dir, "script.jsonl")
        with open(path, "w", encoding="utf-8") as f:
            for frame, action in actions:
                f.write(json.dumps(dict(frame=frame, **action), ensure_ascii=False) + "\n")
        args = [HOST, "--content", CONTENT, "--script", path, "--out", self.dir, "--render", "none",
                "--frames", str(frames)]
        if log_info:
            args.append("--log-info")
        proc = subprocess.run(args, capture_output=True, text=True, timeout=300)
        self.assertEqual(proc.returncode, 0, proc.stderr[-4000:])
        return Result(proc, self.dir)

    def assert_switched(self, result, dump_name, scene):
        state = result.dump(dump_name)["state"]
        self.assertEqual(state["currentScene"], scene, result.stderr[-4000:])
        self.assertEqual(state["sceneProcess"], "UNKNOWN")
        self.assertIn(scene, [s["name"] for s in result.dump(dump_name)["scenes"]])
        return state

    def test_the_creator_without_url_switches_without_a_file_and_sends_2003_once(self):
        r = self.run_host([(1, {"send": load("Sapsule")}), (90, {"dump": "d.json"})], log_info=True)
        state = self.assert_switched(r, "d.json", "Sapsule")
        self.assertEqual(state["faceScene"], "CREATEPLAYERSCENE")
        self.assertEqual([text for _, text in r.sent], [LOADED])
        self.assertEqual(r.lines("URL解码"), [])
        self.assertEqual(r.lines("场景URL"), [])

    def test_any_other_name_without_url_goes_to_the_default_room(self):
        r = self.run_host([(1, {"send": load("Chatroom")}), (90, {"dump": "d.json"})])
        self.assert_switched(r, "d.json", "chatroom_f_01_4")
        self.assertEqual(len(r.loaded_frames()), 1)

    def test_a_redirecting_description_builds_the_local_room_without_animation_bundle(self):
        folder = self.scenes[True]["folder"]
        r = self.run_host([(1, {"send": load("Chatroom", "file://${content}" + folder)}), (90, {"dump": "d.json"})])
        state = self.assert_switched(r, "d.json", "chatroom_m_01_4")
        self.assertEqual(state["sceneAnimationBundle"], {"name": "", "path": ""})

    def test_a_remote_description_loads_its_bundle_from_its_folder_and_keeps_its_animation_bundle(self):
        remote = self.scenes[False]
        url = os.path.join(CONTENT, "") + remote["folder"]
        r = self.run_host([(1, {"send": load("Chatroom", "${content}" + remote["folder"])}),
                           (90, {"dump": "d.json"})])
        state = self.assert_switched(r, "d.json", remote["szName"])
        self.assertEqual(state["sceneAnimationBundle"], {"name": remote["szAnimationBundleName"], "path": url})
        keys = {b["key"]: b for b in state["bundles"]}
        self.assertIn(remote["szName"].lower(), keys)
        self.assertTrue(keys[remote["szName"].lower()]["open"])

    def test_options_change_the_resolution_only_with_a_size(self):
        unsized = {"width": 0, "height": 0, "deviceLevel": 0}
        sized = {"width": 1080, "height": 2340, "deviceLevel": 0}
        r = self.run_host([(1, {"send": load("Sapsule", options=unsized)}),
                           (90, {"send": load("chatplayer", options=sized)}), (180, {"dump": "d.json"})],
                          log_info=True)
        self.assert_switched(r, "d.json", "chatplayer")
        levels = r.lines("ProfileMgr: level")
        self.assertEqual(len(levels), 1, r.stderr[-3000:])
        self.assertIn("ProfileMgr: level 0, screen 1080x2340, scene drawn at 720x1560", levels[0])

    def test_a_second_request_during_a_switch_is_refused_and_one_after_the_2003_accepted(self):
        r = self.run_host([(1, {"send": load("Sapsule")}), (3, {"send": load("chatplayer")}),
                           (90, {"send": load("chatplayer")}), (180, {"dump": "d.json"})])
        self.assertEqual(len(r.lines("E Tavo: LogError： 当前有未完成的场景切换")), 1)
        self.assert_switched(r, "d.json", "chatplayer")
        frames = r.loaded_frames()
        self.assertEqual(len(frames), 2, r.sent)
        self.assertLess(frames[0], 90)
        self.assertGreater(frames[1], 90)

    def test_the_same_scene_again_is_refused(self):
        r = self.run_host([(1, {"send": load("Sapsule")}), (90, {"send": load("Sapsule")}),
                           (120, {"dump": "d.json"})])
        self.assertEqual(len(r.lines("E Tavo: LogError： 在当前场景，不允许再次切入")), 1)
        self.assert_switched(r, "d.json", "Sapsule")
        self.assertEqual(len(r.loaded_frames()), 1)

    def test_1012_in_the_chat_player_changes_nothing(self):
        r = self.run_host([(1, {"send": load("chatplayer")}), (90, {"dump": "before.json"}),
                           (91, {"send": {"messageType": 1012, "content": {"scene": False}}}),
                           (92, {"dump": "after.json"})])
        self.assert_switched(r, "before.json", "chatplayer")
        self.assertEqual(objects(r.dump("before.json")), objects(r.dump("after.json")))

    def test_the_scenery_hidden_and_shown_again_is_restored(self):
        r = self.run_host([(1, {"send": load("Chatroom")}), (90, {"dump": "before.json"}),
                           (91, {"send": {"messageType": 1012, "content": {"scene": False}}}),
                           (92, {"dump": "hidden.json"}),
                           (93, {"send": {"messageType": 1012, "content": {"scene": True}}}),
                           (94, {"dump": "shown.json"})])
        self.assert_switched(r, "before.json", "chatroom_f_01_4")
        before = objects(r.dump("before.json"))
        hidden = objects(r.dump("hidden.json"))
        found = [key for key, active in before.items() if key[1].split("/")[-1] in SCENERY and active]
        self.assertTrue(found)
        for key in found:
            self.assertFalse(hidden[key], key)
        self.assertEqual(objects(r.dump("shown.json")), before)

    def test_leaving_for_the_blank_scene_releases_every_bundle_and_resource(self):
        r = self.run_host([(1, {"send": load("Chatroom")}), (90, {"dump": "room.json"}),
                           (91, {"send": {"messageType": 1007}}), (120, {"dump": "blank.json"})])
        room = self.assert_switched(r, "room.json", "chatroom_f_01_4")
        self.assertTrue(room["bundles"])
        blank = r.dump("blank.json")
        self.assertIn("EmptyScene", [s["name"] for s in blank["scenes"]])
        self.assertNotIn("chatroom_f_01_4", [s["name"] for s in blank["scenes"]])
        self.assertEqual(blank["state"]["currentScene"], "")
        self.assertEqual(blank["state"]["bundles"], [])
        self.assertEqual(blank["state"]["resources"], [])

    def test_a_scene_asked_for_with_the_return_to_the_app_or_right_after_it_loads(self):
        for name, frame in (("same batch", 91), ("next frame", 92)):
            with self.subTest(name):
                r = self.run_host([(1, {"send": load("Chatroom")}), (91, {"send": {"messageType": 1007}}),
                                   (frame, {"send": load("Sapsule")}), (150, {"dump": "d.json"})])
                self.assert_switched(r, "d.json", "Sapsule")
                later = [f for f in r.loaded_frames() if f > 91]
                self.assertEqual(len(later), 1, r.sent)
                self.assertIn("Sapsule", [s["name"] for s in r.dump("d.json")["scenes"]])

    def test_the_progress_log_shows_the_four_weights_and_ends_at_one_in_about_ten_frames(self):
        r = self.run_host([(1, {"send": load("Chatroom")})], frames=90, log_info=True)
        for weight in ("ONCURSCENEINITING ===>  1 ===>  0.2", "LOADLOADINGSCENE ===>  1 ===>  0.2",
                       "LOADNEWSCENE ===>  1 ===>  0.5", "LOADINGNEWDATA ===>  1 ===>  0.1"):
            self.assertTrue(r.lines("setProgressValue " + weight), weight)
        totals = r.lines("Tavo: Log： process: ")
        self.assertTrue(totals[-1].endswith("process: 1"), totals[-1])
        steps = r.lines("Tavo: Log： Scene Loading: ")
        self.assertGreaterEqual(len(steps), 9)
        self.assertLessEqual(len(steps), 25)
        self.assertIn("Scene Loading: -1000  ", steps[-1])

    def test_a_remote_folder_served_over_http_switches_the_same_way(self):
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), ContentHandler)
        thread = threading.Thread(target=server.serve_forever, daemon=True)
        thread.start()
        try:
            remote = self.scenes[False]
            url = "http://127.0.0.1:%d/%s" % (server.server_address[1], remote["folder"])
            r = self.run_host([(1, {"send": load("Chatroom", url)}), (150, {"dump": "d.json"})], frames=10)
        finally:
            server.shutdown()
            server.server_close()
        state = self.assert_switched(r, "d.json", remote["szName"])
        self.assertEqual(state["sceneAnimationBundle"], {"name": remote["szAnimationBundleName"], "path": url})
        self.assertEqual(len(r.loaded_frames()), 1)

    def test_an_unusable_description_is_refused_and_the_next_request_accepted(self):
        cases = {"missing": None, "broken": '{"szName": ', "escape": '{"szName":"../Android","isLocal":false}',
                 "anim": '{"szName":"room","szAnimationBundleName":"a/b"}'}
        actions = []
        frame = 1
        for name, text in cases.items():
            folder = os.path.join(self.dir, "scenes", name)
            os.makedirs(folder)
            if text is not None:
                with open(os.path.join(folder, "scene.json"), "w", encoding="utf-8") as f:
                    f.write(text)
            actions.append((frame, {"send": load("Chatroom", folder + "/")}))
            frame += 1
        actions += [(frame, {"dump": "idle.json"}), (frame + 1, {"send": load("Sapsule")}),
                    (frame + 90, {"dump": "d.json"})]
        r = self.run_host(actions)
        errors = r.lines("E Tavo: LogError： scene.json")
        self.assertEqual(len(errors), len(cases), r.stderr[-3000:])
        for line, name in zip(errors, cases):
            self.assertIn(os.path.join(self.dir, "scenes", name), line)
        self.assertIn("szName \"../Android\" cannot name a bundle", errors[2])
        self.assertIn("szAnimationBundleName \"a/b\" cannot name a bundle", errors[3])
        self.assertEqual(r.dump("idle.json")["state"]["sceneProcess"], "UNKNOWN")
        self.assertEqual(r.dump("idle.json")["state"]["currentScene"], "")
        self.assert_switched(r, "d.json", "Sapsule")


if __name__ == "__main__":
    unittest.main(verbosity=1)
