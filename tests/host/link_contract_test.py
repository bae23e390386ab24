#!/usr/bin/env python3
"""Checks tavo-host's host link from outside: "send" and "face" actions and the stdout lines."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

HOST = sys.argv.pop(1) if len(sys.argv) > 1 else "tavo-host"
REGISTRATION = [{"frame": 1, "call": "AVATARRemoveFaceDrivingDataCallback"},
                {"frame": 1, "call": "AVATARRegisterFaceDrivingDataCallback"}]


class LinkContract(unittest.TestCase):
    def run_script(self, lines, *extra):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "script.jsonl")
            with open(path, "w", encoding="utf-8") as f:
                f.write("\n".join(json.dumps(l, ensure_ascii=False) if not isinstance(l, str) else l
                                  for l in lines) + "\n")
            r = subprocess.run([HOST, "--render", "none", "--frames", "2", "--script", path, *extra],
                               capture_output=True, text=True, encoding="utf-8", timeout=120, cwd=d)
        self.assertEqual(r.returncode, 0, r.stderr)
        stdout = [json.loads(l) for l in r.stdout.splitlines()]
        errors = [l for l in r.stderr.splitlines() if l.startswith("E ")]
        return stdout, errors, r.stderr

    def test_registration_calls_are_printed_and_1006_prints_nothing(self):
        stdout, errors, stderr = self.run_script([{"frame": 2, "send": {"messageType": 1006}}])
        self.assertEqual(stdout, REGISTRATION)
        self.assertEqual(errors, [], stderr)

    def test_a_bad_message_is_refused_alone(self):
        stdout, errors, stderr = self.run_script([
            {"frame": 2, "send": "not json"},
            {"frame": 2, "send": {"messageType": 1006}},
            {"frame": 2, "send": '{"messageType":1001,"content":{"url":"模型/一"}}'},
        ], "--log-info")
        self.assertEqual(stdout, REGISTRATION)
        self.assertEqual(len(errors), 1, stderr)
        self.assertTrue(errors[0].startswith(
            "E Tavo: LogError： AppMessageHandler: a message was refused: not valid JSON"), errors[0])
        # The message after the 1006 is handled too (its informational line).
        self.assertIn('I Tavo: Log： Load 1001: {"url":"模型/一"}', stderr)

    def test_face_frames_go_through_the_registered_callback(self):
        frame = {"userID": "u1", "eulerAngles": [0.1, 0.2, 0.3], "blendShapes": [0.5] * 51}
        stdout, errors, stderr = self.run_script([
            {"frame": 1, "face": frame},   # before the first frame: nothing is registered yet
            {"frame": 2, "face": frame},
            {"frame": 2, "face": {"userID": 5}},
        ])
        self.assertEqual(stdout, REGISTRATION)
        dropped = [l for l in stderr.splitlines() if "face frame dropped" in l]
        self.assertEqual(dropped, ["W script line 1: face frame dropped: no face-driving callback is registered yet"])
        self.assertEqual(len(errors), 1, stderr)
        self.assertIn("script line 3: \"face\" needs", errors[0])


if __name__ == "__main__":
    unittest.main()
