#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets from the built sample content.

  make_seeds.py --content DIR --examples DIR --out DIR

DIR/<target>/ gets one file per seed:
  message       every host message of the tavo-host examples (with ${content}
                filled in), one of every record type, and whole example
                scripts' message sequences, one message a line
  scene_json    every scene.json of the content
  avatar_parts  every avatarParts.json
  avatar_config every config.json
  png           every PNG picture of the content
The folders are emptied first, so a run always starts from the same seeds.
"""
import argparse
import hashlib
import json
import pathlib
import shutil

# One message of every incoming type, with every member of its record.
RECORDS = {
    1000: {"scene": "chatroom", "url": "${content}scenes/garden/", "path": "",
           "options": {"barcodeURL": "", "interfaceStyle": "light", "width": 720, "height": 1280,
                       "deviceLevel": 2}},
    1001: {"url": "${content}avatars/f01/base/"},
    1002: {"userID": "user_f01", "eulerAngles": [0.1, -0.2, 0.05], "blendShapes": [0.5] * 51},
    1003: {"roomID": "room", "users": [
        {"seatID": 1, "id": "user_f01", "name": "Mia", "gender": 2,
         "assetURLs": ["${content}avatars/f01/base/", "${content}avatars/f01/hair/",
                       "${content}avatars/f01/face/"],
         "isLoaded": False, "isLoading": False, "material": "cloth_gold",
         "decorationURL": "${content}decorations/gold/"}]},
    1004: {"roomID": "room", "users": [{"id": "user_f01", "volume": "0.8"}]},
    1005: {"seatID": 0, "id": "me", "name": "Me", "gender": 1,
           "assetURLs": ["${content}avatars/m01/base/", "${content}avatars/m01/face/"],
           "material": "", "decorationURL": ""},
    1006: None,
    1007: None,
    1008: {"userIDs": ["user_f01", "user_m01"]},
    1009: None,
    1010: {"id": "user_f01", "name": "Mia", "gender": 2,
           "assetURLs": ["${content}avatars/f01/base/", "${content}avatars/f01/face/"],
           "material": "", "decorationURL": ""},
    1011: {"dir": ""},
    1012: {"scene": True},
}


def fill(text, content):
    return text.replace("${content}", content)


def write(folder, data):
    if isinstance(data, str):
        data = data.encode("utf-8")
    name = hashlib.sha1(data).hexdigest()[:16]
    (folder / name).write_bytes(data)


def envelope(code, record):
    message = {"messageType": code}
    if record is not None:
        message["content"] = record
    return json.dumps(message, ensure_ascii=False, separators=(",", ":"))


def message_seeds(folder, examples, content):
    for code, record in RECORDS.items():
        text = fill(envelope(code, record), content)
        write(folder, text)
        if record is not None:
            # The same record as a string holding its JSON, and the type as text.
            inner = fill(json.dumps(record, ensure_ascii=False, separators=(",", ":")), content)
            write(folder, json.dumps({"messageType": str(code), "content": inner}, ensure_ascii=False))
    for script in sorted(examples.glob("*.jsonl")):
        sequence = []
        for line in script.read_text(encoding="utf-8").splitlines():
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            action = json.loads(line)
            if "send" not in action:
                continue
            sent = action["send"]
            text = sent if isinstance(sent, str) else json.dumps(sent, ensure_ascii=False, separators=(",", ":"))
            text = fill(text, content)
            write(folder, text)
            sequence.append(text)
        if sequence:
            write(folder, "\n".join(sequence))


def copy_all(folder, root, pattern):
    for path in sorted(root.rglob(pattern)):
        if path.is_file():
            write(folder, path.read_bytes())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--content", required=True, type=pathlib.Path)
    parser.add_argument("--examples", required=True, type=pathlib.Path)
    parser.add_argument("--out", required=True, type=pathlib.Path)
    args = parser.parse_args()
    content = str(args.content.resolve()) + "/"
    targets = ["message", "scene_json", "avatar_parts", "avatar_config", "png"]
    for target in targets:
        folder = args.out / target
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir(parents=True)
    message_seeds(args.out / "message", args.examples, content)
    copy_all(args.out / "scene_json", args.content, "scene.json")
    copy_all(args.out / "avatar_parts", args.content, "avatarParts.json")
    copy_all(args.out / "avatar_config", args.content, "config.json")
    copy_all(args.out / "png", args.content, "*.png")
    for target in targets:
        count = sum(1 for _ in (args.out / target).iterdir())
        if count == 0:
            raise SystemExit(f"make_seeds: no seeds for {target} (is the content built?)")
        print(f"make_seeds: {target}: {count} seeds")


if __name__ == "__main__":
    main()
