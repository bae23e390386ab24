#!/usr/bin/env python3
"""Resident memory of the chat room with a roster of N players, through tavo-host.

Writes a tavo-host script that enters the chat room, sends one 1003 with N
players (the sample avatars in turn, seats 1, 2, ... so that players past the
sixth repeat a taken seat or name one the room does not have), runs 300 frames
and samples the memory at the end; then prints N, the resident memory and the
avatars seated. Used for docs/RELIABILITY.md:

    scripts/roster_memory.py build/apps/tavo-host/tavo-host 6 1000
"""
import csv
import json
import os
import subprocess
import sys
import tempfile

AVATARS = ["m01", "m02", "m03", "f01", "f02", "f03"]


def player(i):
    avatar = AVATARS[i % len(AVATARS)]
    return {"seatID": i + 1, "id": "player_%d" % i, "name": "P%d" % i, "gender": 2 if avatar[0] == "f" else 1,
            "assetURLs": ["${content}avatars/%s/%s/" % (avatar, part) for part in ("base", "hair", "face")],
            "material": "", "decorationURL": ""}


def run(host, players, out):
    room = {"messageType": 1000, "content": {"scene": "chatroom", "url": "", "path": ""}}
    roster = {"messageType": 1003, "content": {"roomID": "r", "users": [player(i) for i in range(players)]}}
    lines = [{"frame": 1, "send": room}, {"frame": 30, "send": roster},
             {"frame": 330, "memory": "memory.csv"}, {"frame": 330, "dump": "state.json"}, {"frame": 330, "quit": True}]
    script = os.path.join(out, "roster.jsonl")
    with open(script, "w", encoding="utf-8") as f:
        for line in lines:
            f.write(json.dumps(line, ensure_ascii=False) + "\n")
    proc = subprocess.run([host, "--script", script, "--out", out, "--render", "none"], capture_output=True, text=True,
                          timeout=600)
    if proc.returncode != 0:
        sys.exit(proc.stderr[-2000:])
    with open(os.path.join(out, "memory.csv"), encoding="utf-8") as f:
        sample = list(csv.DictReader(f))[-1]
    with open(os.path.join(out, "state.json"), encoding="utf-8") as f:
        roster_state = json.load(f)["state"]["roster"]
    errors = [l for l in proc.stderr.splitlines() if "hold no free seat" in l]
    return int(sample["rssKiB"]), sum(1 for r in roster_state if r.get("isLoaded")), len(roster_state), errors


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    host = sys.argv[1]
    for n in (int(a) for a in sys.argv[2:]):
        with tempfile.TemporaryDirectory() as out:
            rss, loaded, listed, errors = run(host, n, out)
        print("%5d players: resident %8d KiB, %d of %d records loaded; %s" %
              (n, rss, loaded, listed, errors[0] if errors else "no error line"))


if __name__ == "__main__":
    main()
