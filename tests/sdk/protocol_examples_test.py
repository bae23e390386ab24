#!/usr/bin/env python3
"""Runs the examples of docs/PROTOCOL.md through tavo-host and checks the module's answers.

The page marks each example with an HTML comment before its code block:
  <!-- run: SESSION FRAME -->   the block is sent (one text a line) just before frame FRAME; a line
                                that is an object without "messageType" is a tavo-host action (a tap)
  <!-- answer: SESSION -->      the block lists texts the module sends, one a line
  <!-- log: SESSION -->         the block lists lines the module logs (each a prefix of a stderr line)
Each session runs as one tavo-host script on the sample content (drawn with the GL renderer where it takes a
screenshot, with the null renderer elsewhere). The texts the module sends must be
exactly the session's answers, in order; every logged line must be found, in order; no message may be
refused unless its refusal is one of the logged lines; and every text sent must be valid JSON (other
than the refusals' own bad texts).

usage: protocol_examples_test.py TAVO_HOST PROTOCOL_MD CONTENT_DIR
"""
import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

HOST, PAGE, CONTENT = sys.argv[1:4]
del sys.argv[1:4]

MARK = re.compile(r"<!-- (run|answer|log): (\w+)(?: (\d+))? -->\s*\n```\w*\n(.*?)\n```", re.S)
FRAMES_AFTER = 120  # enough for the last avatar to load and a screenshot to be written


def read_sessions(text):
    sessions = {}
    for kind, name, frame, body in MARK.findall(text):
        s = sessions.setdefault(name, {"run": [], "answer": [], "log": []})
        lines = [l for l in body.splitlines() if l.strip()]
        if kind == "run":
            s["run"].extend((int(frame), l) for l in lines)
        else:
            s[kind].extend(lines)
    return sessions


def script_line(frame, text):
    """An envelope is sent; another object is a tavo-host action (a tap); anything else (a refusal
    example) is sent as the text it is."""
    try:
        value = json.loads(text)
    except ValueError:
        value = None
    if isinstance(value, dict) and "messageType" in value:
        return json.dumps({"frame": frame, "send": value}, ensure_ascii=False)
    if isinstance(value, dict):
        return json.dumps({"frame": frame, **value}, ensure_ascii=False)
    return json.dumps({"frame": frame, "send": text}, ensure_ascii=False)


def renderer_for(runs):
    """What the examples check is the texts sent and logged, which drawing does not change: a session
    draws with the GL renderer only where it asks for a screenshot, so that the picture is a real one."""
    asks_screenshot = any(re.match(r'\{"messageType":1011\b', text) for _, text in runs)
    return "gl" if asks_screenshot else "none"


def in_order(wanted, lines):
    """The wanted prefixes that are not found in `lines` in this order."""
    missing, at = [], 0
    for w in wanted:
        for i in range(at, len(lines)):
            if lines[i].startswith(w):
                at = i + 1
                break
        else:
            missing.append(w)
    return missing


class ProtocolExamples(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(PAGE, encoding="utf-8") as f:
            cls.sessions = read_sessions(f.read())

    def run_session(self, name):
        session = self.sessions[name]
        runs = sorted(session["run"], key=lambda r: r[0])
        with tempfile.TemporaryDirectory() as d:
            os.mkdir(os.path.join(d, "shots"))  # the screenshot example's folder
            script = os.path.join(d, "script.jsonl")
            with open(script, "w", encoding="utf-8") as f:
                f.write("\n".join(script_line(frame, text) for frame, text in runs) + "\n")
            r = subprocess.run([HOST, "--content", CONTENT, "--script", script, "--frames", str(FRAMES_AFTER),
                                "--render", renderer_for(runs)],
                               capture_output=True, text=True, encoding="utf-8", timeout=600, cwd=d)
            shots = os.listdir(os.path.join(d, "shots"))
        self.assertEqual(r.returncode, 0, r.stderr[-4000:])
        sent = [json.loads(l)["sent"] for l in r.stdout.splitlines() if '"sent"' in l]
        stderr = r.stderr.splitlines()
        return session, sent, stderr, shots

    def check(self, name):
        session, sent, stderr, shots = self.run_session(name)
        self.assertEqual(sent, session["answer"], "\n".join(stderr[-60:]))
        for text in sent:
            json.loads(text)
        self.assertEqual(in_order(session["log"], stderr), [], "\n".join(stderr[-60:]))
        refused = [l for l in stderr if "AppMessageHandler:" in l and "refused" in l]
        unexpected = [l for l in refused if not any(l.startswith(w) for w in session["log"])]
        self.assertEqual(unexpected, [])
        return sent, stderr, shots

    def test_every_example_belongs_to_a_session_that_runs(self):
        self.assertEqual(sorted(self.sessions), ["chatroom", "creator", "refusals", "remote", "viewer"])
        codes = set()
        for s in self.sessions.values():
            for _, text in s["run"]:
                m = re.match(r'\{"messageType":(\d+)', text)
                if m:
                    codes.add(int(m.group(1)))
        # Every host message of the protocol has an example that runs.
        self.assertEqual(codes, set(range(1000, 1013)))

    def test_refusals(self):
        self.check("refusals")

    def test_remote_scene(self):
        self.check("remote")

    def test_creator(self):
        self.check("creator")

    def test_viewer(self):
        self.check("viewer")

    def test_chat_room(self):
        _, _, shots = self.check("chatroom")
        self.assertEqual(shots, ["screenshot.png"])


if __name__ == "__main__":
    unittest.main()
