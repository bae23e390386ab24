#!/usr/bin/env python3
"""What a frame of the six-player chat room asks of the GPU, with face data
streaming to all six players and after it stopped.

Runs tavo-host (OpenGL ES, 720x1280) on the room of examples/chatroom.jsonl;
from frame 150 every player gets a face record every frame, each from its own
stretch of a recorded take (the S88 Live Link Face recording); the records stop
at frame 240. Run once with the blend shapes on the CPU and once on the GPU. The state dumps' "gpu" member gives the counts of one frame;
the medians of the frames 200 to 239 (streaming) and 250 to 279 (stopped)
are printed, with what the renderer's state cache left out.

    scripts/room_gpu.py [TAVO_HOST] [CONTENT] [--level N] [--blend-shapes cpu,gpu]

--level asks for that device level in the scene request (the example's is 2);
--blend-shapes names the paths to run (both by default).
"""
import argparse
import json
import os
import statistics
import subprocess
import tempfile

from room_faces import ROOT, room_actions, write_script

STREAMING = range(200, 240)
STOPPED = range(250, 280)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("host", nargs="?", default=os.path.join(ROOT, "build", "apps", "tavo-host", "tavo-host"))
    parser.add_argument("content", nargs="?", default=os.path.join(ROOT, "build", "content"))
    parser.add_argument("--level", type=int)
    parser.add_argument("--blend-shapes", default="cpu,gpu")
    args = parser.parse_args()
    host = os.path.abspath(args.host)
    content = os.path.abspath(args.content)
    lines = room_actions(args.level)
    with tempfile.TemporaryDirectory() as out:
        for frame in list(STREAMING) + list(STOPPED):
            lines.append({"frame": frame, "dump": f"d{frame}.json"})
        lines.append({"frame": STOPPED[-1], "quit": True})
        script = write_script(lines, out)
        for mode in args.blend_shapes.split(","):
            # The room's screenshot goes to the working folder: the temporary one.
            subprocess.run([host, "--content", content, "--script", script, "--out", out, "--render", "gl",
                            "--size", "720x1280", "--blend-shapes", mode], check=True, cwd=out,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            for name, frames in (("face data streaming", STREAMING), ("face data stopped", STOPPED)):
                gpu = []
                for frame in frames:
                    with open(os.path.join(out, f"d{frame}.json"), encoding="utf-8") as f:
                        gpu.append(json.load(f)["state"]["gpu"])
                med = {k: statistics.median(g[k] for g in gpu) for k in gpu[0]}
                print(f"--blend-shapes {mode}, {name} (median of frames {frames.start}-{frames.stop - 1}):")
                print(f"  GL calls {med['glCalls']:.0f}, draw calls {med['drawCalls']:.0f}, "
                      f"bytes uploaded {med['bytesUploaded'] / 1024:.1f} KB, render targets written "
                      f"{med['targetBytesWritten'] / 1e6:.1f} MB and read {med['targetBytesRead'] / 1e6:.1f} MB")
                print(f"  uniform calls {med['uniformCalls']:.0f} (left out: {med['uniformsSkipped']:.0f}), "
                      f"program binds {med['programBinds']:.0f} (left out: {med['programBindsSkipped']:.0f}), "
                      f"texture binds {med['textureBinds']:.0f} (left out: {med['textureBindsSkipped']:.0f})")


if __name__ == "__main__":
    main()
