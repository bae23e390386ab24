#!/usr/bin/env python3
"""scripts/livelink_to_script.py on the Live Link Face recordings of the
external samples: columns by name, rows on the 30 fps clock, lost tracking.

    livelink_to_script_test.py EXTERNAL_DIR
"""
import csv
import json
import os
import subprocess
import sys
import tempfile
import unittest

EXTERNAL = sys.argv.pop(1) if len(sys.argv) > 1 else ""
SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "livelink_to_script.py")
CSV_DIR = os.path.join(EXTERNAL, "face-tracking", "livelinkface-csv")


def convert(*args):
    proc = subprocess.run([sys.executable, SCRIPT] + list(args), capture_output=True, text=True, timeout=120)
    return proc.returncode, [json.loads(l) for l in proc.stdout.splitlines()], proc.stderr


class LiveLinkToScript(unittest.TestCase):
    def test_weights_come_from_the_columns_of_their_names_and_rows_land_on_the_frame_clock(self):
        path = os.path.join(CSV_DIR, "alex_rom_3.csv")
        code, actions, err = convert(path, "--user", "me", "--start", "10")
        self.assertEqual(code, 0, err)
        with open(path, newline="", encoding="utf-8") as f:
            rows = list(csv.reader(f))
        header = rows[0]
        self.assertEqual(actions[0]["frame"], 10)
        self.assertEqual(actions[0]["face"]["userID"], "me")
        first = rows[1]
        weights = actions[0]["face"]["blendShapes"]
        self.assertEqual(len(weights), 51)
        # The module's order: eyeBlink_L first, jawOpen 17th, mouthFrown_R before mouthFrown_L.
        for index, column in ((0, "EyeBlinkLeft"), (17, "JawOpen"), (25, "MouthFrownRight"), (26, "MouthFrownLeft"),
                              (50, "NoseSneerRight")):
            self.assertAlmostEqual(weights[index], float(first[header.index(column)]), places=6)
        pitch, yaw, roll = (float(first[header.index(n)]) for n in ("HeadPitch", "HeadYaw", "HeadRoll"))
        self.assertEqual(actions[0]["face"]["eulerAngles"], [pitch, -yaw, -roll])
        # About 30 rows a second for 134 s: one action a frame, frames rising.
        frames = [a["frame"] for a in actions]
        self.assertEqual(frames, sorted(set(frames)))
        self.assertAlmostEqual((frames[-1] - frames[0]) / 30.0, 134.4, delta=1.0)

    def test_head_angles_take_the_modules_signs(self):
        # The recordings hold zeros for the head: one row of a recording with a
        # turned head, pitch 0.2, yaw 0.1 (to its own left), roll 0.3.
        with open(os.path.join(CSV_DIR, "alex_rom_3.csv"), newline="", encoding="utf-8") as f:
            rows = list(csv.reader(f))[:2]
        header, row = rows[0], list(rows[1])
        for name, value in (("HeadPitch", "0.2"), ("HeadYaw", "0.1"), ("HeadRoll", "0.3")):
            row[header.index(name)] = value
        with tempfile.NamedTemporaryFile("w", suffix=".csv", delete=False, newline="") as f:
            csv.writer(f).writerows([header, row])
        try:
            code, actions, err = convert(f.name, "--user", "me")
        finally:
            os.unlink(f.name)
        self.assertEqual(code, 0, err)
        self.assertEqual(actions[0]["face"]["eulerAngles"], [0.2, -0.1, -0.3])

    def test_lost_tracking_sends_one_empty_record_where_each_lost_run_starts(self):
        code, actions, err = convert(os.path.join(CSV_DIR, "S88-001.csv"), "--user", "me")
        self.assertEqual(code, 0, err)
        empty = [a for a in actions if not a["face"]["blendShapes"]]
        self.assertEqual(len(empty), 3)
        for a in empty:
            self.assertEqual(a["face"]["eulerAngles"], [])
        self.assertEqual(len(actions) - len(empty), 1662, "every tracked row, none on a shared frame")

    def test_a_given_rate_places_rows_evenly_and_later_rows_win_a_shared_frame(self):
        path = os.path.join(CSV_DIR, "alex_rom_3.csv")
        _, at60, _ = convert(path, "--user", "me", "--rate", "60")
        self.assertEqual([a["frame"] for a in at60[:4]], [1, 2, 3, 4])
        self.assertEqual(len(at60), 2016, "4030 rows at 60 Hz, two a frame (the later kept), the first alone")
        _, at30, _ = convert(path, "--user", "me", "--rate", "30")
        self.assertEqual(at60[1]["face"], at30[2]["face"], "frame 2 shows row 2, not row 1")
        _, at15, _ = convert(path, "--user", "me", "--rate", "15")
        self.assertEqual([a["frame"] for a in at15[:3]], [1, 3, 5])

    def test_a_file_that_is_no_recording_is_refused_with_a_line(self):
        with tempfile.NamedTemporaryFile("w", suffix=".csv", delete=False) as f:
            f.write("a,b\n1,2\n")
        try:
            code, actions, err = convert(f.name, "--user", "me")
        finally:
            os.unlink(f.name)
        self.assertEqual(code, 1)
        self.assertEqual(actions, [])
        self.assertIn("not a Live Link Face CSV", err)
        self.assertEqual(convert(os.path.join(CSV_DIR, "S88-001.csv"))[0], 2, "--user is required")


if __name__ == "__main__":
    unittest.main()
