#!/usr/bin/env python3
"""Checks tavo-host's command line, script handling, log lines and dumps from outside."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

HOST = sys.argv.pop(1) if len(sys.argv) > 1 else "tavo-host"


def run(args, script=None, cwd=None):
    return subprocess.run([HOST, *args], input=script, capture_output=True, text=True,
                          cwd=cwd, timeout=120)


class HostContract(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def write_script(self, text):
        path = os.path.join(self.dir, "script.jsonl")
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def test_plain_run_exits_zero(self):
        r = run(["--frames", "3", "--render", "none"], cwd=self.dir)
        self.assertEqual(r.returncode, 0, r.stderr)
        # Only the face-driving callback's registration calls (remove, then register).
        self.assertEqual(r.stdout, '{"frame":1,"call":"AVATARRemoveFaceDrivingDataCallback"}\n'
                                   '{"frame":1,"call":"AVATARRegisterFaceDrivingDataCallback"}\n')

    def test_dump_holds_the_kept_objects(self):
        script = self.write_script('{"frame":2,"dump":"d.json"}\n')
        r = run(["--frames", "1", "--script", script, "--out", self.dir, "--render", "none"])
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(os.path.join(self.dir, "d.json"), encoding="utf-8") as f:
            dump = json.load(f)
        self.assertEqual(dump["frame"], 2)
        self.assertIn("state", dump)
        kept = [s for s in dump["scenes"] if s["name"] == "DontDestroyOnLoad"]
        self.assertEqual(len(kept), 1)
        names = {o["path"] for o in kept[0]["objects"]}
        for name in ("GameRoot", "AppMessageHandler", "MainLoop", "UISystem/Canvas/uiRoot/Loading"):
            self.assertIn(name, names)
        root = next(o for o in kept[0]["objects"] if o["name"] == "GameRoot")
        for key in ("active", "activeInHierarchy", "localPosition", "localEulerAngles", "position", "components"):
            self.assertIn(key, root)
        self.assertIn("GameRoot", root["components"])

    def test_unusable_arguments_and_unreadable_script_exit_two(self):
        for args in (["--frames", "x"], ["--size", "10"], ["--render", "vulkan"], ["--bogus"],
                     ["--texture-budget", "64"], ["--texture-budget", "-1,10"],
                     ["--tracking-timeout", "0"], ["--tracking-timeout", "10001"], ["--tracking-timeout"],
                     ["--script", os.path.join(self.dir, "missing.jsonl")]):
            r = run(args, cwd=self.dir)
            self.assertEqual(r.returncode, 2, args)
            self.assertTrue(r.stderr.startswith("E "), r.stderr)

    def test_bad_lines_are_reported_with_their_number_and_skipped(self):
        script = self.write_script(
            "# a comment\n\n"
            "not json\n"
            '{"frame":1,"nosuch":true}\n'
            '{"dump":"x.json"}\n'
            '{"frame":1,"dump":"${content}ignored","quit":true}\n'
            '{"frame":2,"dump":"ok.json"}\n')
        r = run(["--frames", "0", "--script", script, "--out", self.dir, "--render", "none"])
        self.assertEqual(r.returncode, 0, r.stderr)
        for line in (3, 4, 5, 6):
            self.assertIn("script line %d:" % line, r.stderr)
        self.assertIn('"nosuch"', r.stderr)
        self.assertTrue(os.path.exists(os.path.join(self.dir, "ok.json")))

    def test_quit_stops_after_its_frame(self):
        script = self.write_script('{"frame":3,"quit":true}\n{"frame":5,"dump":"late.json"}\n')
        r = run(["--script", script, "--out", self.dir, "--render", "none"])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.dir, "late.json")))

    def test_log_file_gets_the_stderr_lines(self):
        log = os.path.join(self.dir, "run.log")
        blocker = os.path.join(self.dir, "a-file")
        open(blocker, "w").close()
        script = self.write_script('{"frame":1,"dump":"a-file/x/d.json"}\n')
        r = run(["--frames", "1", "--script", script, "--log", log, "--out", self.dir, "--render", "none"])
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(log, encoding="utf-8") as f:
            logged = f.read()
        self.assertIn("E dump: cannot write", logged)
        self.assertIn(logged.strip(), r.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=1)
