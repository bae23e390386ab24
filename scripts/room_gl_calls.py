#!/usr/bin/env python3
"""Every GL call of a frame of the six-player chat room, counted from outside.

Runs tavo-host (OpenGL ES, 720x1280) on the room of examples/chatroom.jsonl
under apitrace, with the face data of scripts/room_gpu.py (from frame 150
every player gets a record of the S88 recording every frame, until frame
240), and counts the calls the driver received: every pass of the frame
(shadow, scene, post-processing, UI), not only what the renderer counts in
its dumps. Captures at frames 199, 239, 249 and 279 mark the windows
(their read-backs are left out); the frames between two marks are split where their sequence
of framebuffer binds repeats, and the medians of the frames are printed,
with each pass's share (a pass: the calls from one framebuffer bind to the
next).

    scripts/room_gl_calls.py [TAVO_HOST] [CONTENT] [--blend-shapes cpu,gpu]

Needs apitrace (Debian package apitrace). Takes about a minute a path.
"""
import argparse
import collections
import os
import re
import statistics
import subprocess
import sys
import tempfile

from room_faces import ROOT, room_actions, write_script

MARKS = (199, 239, 249, 279)
WINDOWS = (("face data streaming", 0, 1), ("face data stopped", 2, 3))
UPLOADS = ("glBufferData", "glBufferSubData", "glTexImage2D", "glTexSubImage2D")
CALL = re.compile(r"^(\d+) (\w+)\((.*)\)")
BLOB = re.compile(r"blob\((\d+)\)")


def room_script(out):
    lines = room_actions()
    for frame in MARKS:
        lines.append({"frame": frame, "capture": f"mark{frame}.png"})
    lines.append({"frame": MARKS[-1] + 1, "quit": True})
    return write_script(lines, out)


def calls(trace):
    """(name, arguments) of every call in the trace, in order."""
    dump = subprocess.run(["apitrace", "dump", "--color=never", trace], check=True, capture_output=True, text=True)
    for line in dump.stdout.splitlines():
        m = CALL.match(line)
        if m:
            yield m.group(2), m.group(3)


def split_frames(window, frames):
    """The window's calls cut into `frames` frames where its sequence of
    framebuffer binds repeats; None when it does not repeat evenly."""
    binds = [i for i, (name, _) in enumerate(window) if name == "glBindFramebuffer"]
    if not binds or len(binds) % frames:
        return None
    per = len(binds) // frames
    targets = [window[i][1] for i in binds]
    if any(targets[k] != targets[k % per] for k in range(len(targets))):
        return None
    starts = binds[::per] + [len(window)]
    return [window[starts[k]:starts[k + 1]] for k in range(frames)]


def frame_counts(frame):
    c = collections.Counter()
    passes = []
    for name, args in frame:
        if name.startswith("egl"):
            c["EGL calls"] += 1
            continue
        if not name.startswith("gl") or name == "glReadPixels":
            continue
        c["GL calls"] += 1
        if name.startswith("glUniform"):
            c["uniform calls"] += 1
            if args.startswith("location = -1"):
                c["uniform calls to location -1"] += 1
        elif name == "glUseProgram":
            c["program binds"] += 1
        elif name == "glBindTexture":
            c["texture binds"] += 1
        elif name.startswith("glDraw"):
            c["draw calls"] += 1
        elif name in UPLOADS:
            c["bytes uploaded"] += sum(int(b) for b in BLOB.findall(args))
        if name == "glBindFramebuffer" or not passes:
            passes.append([args.split("framebuffer = ")[-1] if name == "glBindFramebuffer" else "-", 0])
        passes[-1][1] += 1
    return c, passes


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("host", nargs="?", default=os.path.join(ROOT, "build", "apps", "tavo-host", "tavo-host"))
    parser.add_argument("content", nargs="?", default=os.path.join(ROOT, "build", "content"))
    parser.add_argument("--blend-shapes", default="cpu,gpu")
    args = parser.parse_args()
    host = os.path.abspath(args.host)
    content = os.path.abspath(args.content)
    keys = ("GL calls", "uniform calls", "uniform calls to location -1", "program binds", "texture binds",
            "draw calls", "bytes uploaded", "EGL calls")
    with tempfile.TemporaryDirectory() as out:
        script = room_script(out)
        for mode in args.blend_shapes.split(","):
            trace = os.path.join(out, f"room-{mode}.trace")
            # The captures go to the working folder: the temporary one.
            subprocess.run(["apitrace", "trace", "--api", "egl", "-o", trace, host, "--content", content,
                            "--script", script, "--out", out, "--render", "gl", "--size", "720x1280",
                            "--blend-shapes", mode], check=True, cwd=out,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            everything = list(calls(trace))
            marks = [i for i, (name, _) in enumerate(everything) if name == "glReadPixels"]
            if len(marks) != len(MARKS):
                sys.exit(f"expected {len(MARKS)} captures in the trace, found {len(marks)}")
            for what, a, b in WINDOWS:
                # From the capture's read-back to the next one's bind of the screen.
                end = max(i for i in range(marks[a], marks[b]) if everything[i][0] == "glBindFramebuffer")
                window = everything[marks[a] + 1:end]
                n = MARKS[b] - MARKS[a]
                frames = split_frames(window, n)
                print(f"--blend-shapes {mode}, {what} (frames {MARKS[a] + 1}-{MARKS[b]}):")
                if frames is None:
                    total, _ = frame_counts(window)
                    print("  (the frames' framebuffer binds differ: means of the window, the last capture in it)")
                    for k in keys:
                        print(f"  {k}: {total[k] / n:.1f}")
                    continue
                counted = [frame_counts(f) for f in frames]
                for k in keys:
                    print(f"  {k}: {statistics.median(c[k] for c, _ in counted):.0f}"
                          f" (least {min(c[k] for c, _ in counted)}, most {max(c[k] for c, _ in counted)})")
                # The passes of the frame: framebuffer bound, median GL calls.
                shape = counted[len(counted) // 2][1]
                passes = ", ".join(
                    f"{fb}: {statistics.median(p[i][1] for _, p in counted if len(p) == len(shape)):.0f}"
                    for i, (fb, _) in enumerate(shape))
                print(f"  GL calls by pass (framebuffer: calls): {passes}")


if __name__ == "__main__":
    main()
