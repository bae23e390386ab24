#!/usr/bin/env python3
"""Builds the sample content: generates the sources, packs every bundle with
tavo-bundle, and writes the manifest bundle.

  build_content.py --tool TAVO_BUNDLE --shaders DIR --src SRC_DIR --out CONTENT_DIR

The content folder's entries (assets, avatars, decorations, scenes,
index.json) are rebuilt from nothing on every run, so nothing stale stays;
anything else in the folder is left alone. The same inputs give the same files.
"""
import argparse
import concurrent.futures
import json
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from generator import kit, sources  # noqa: E402


# What the content folder holds: the entries rebuilt on every run.
OWN_ENTRIES = ["assets", "avatars", "decorations", "scenes", "index.json"]


def _avatar_job(args):
    ident, src, out, shaders = args
    desc = next(s for s in kit.AVATARS if s.id == ident)
    return sources.avatar_sources(desc, src, out, shaders)


def _shared_job(args):
    src, out, shaders = args
    items = sources.shared_sources(src, out, shaders)
    sources.index(out)
    return items


def _pack(tool, item, out):
    target = os.path.join(out, item["output"])
    os.makedirs(os.path.dirname(target), exist_ok=True)
    r = subprocess.run([tool, "pack", item["recipe"], "-o", target], capture_output=True, text=True)
    return item, r.returncode, r.stderr


def _fonts(files, folder):
    """Copies the UI fonts into the package with their licence notes."""
    if not files:
        return
    os.makedirs(folder, exist_ok=True)
    notes = []
    for path in files:
        shutil.copyfile(path, os.path.join(folder, os.path.basename(path)))
        package = os.path.basename(os.path.dirname(path))
        for doc in ("/usr/share/doc/fonts-%s-fallback/copyright" % package, "/usr/share/doc/fonts-%s-core/copyright" % package):
            if os.path.isfile(doc):
                with open(doc, encoding="utf-8", errors="replace") as f:
                    notes.append("%s\n%s\n%s\n" % (os.path.basename(path), "=" * len(os.path.basename(path)), f.read()))
    with open(os.path.join(folder, "LICENSES.txt"), "w", encoding="utf-8") as f:
        f.write("\n".join(notes))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tool", required=True)
    ap.add_argument("--shaders", required=True)
    ap.add_argument("--src", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--stamp")
    ap.add_argument("--fonts", nargs="*", default=[])
    a = ap.parse_args()
    start = time.time()
    src, out = os.path.abspath(a.src), os.path.abspath(a.out)
    shaders = os.path.abspath(a.shaders)
    if os.path.isdir(src):
        shutil.rmtree(src)
    os.makedirs(src)
    # Only what this script writes is removed from the content folder.
    os.makedirs(out, exist_ok=True)
    for entry in OWN_ENTRIES:
        path = os.path.join(out, entry)
        if os.path.isdir(path):
            shutil.rmtree(path)
        elif os.path.exists(path):
            os.remove(path)
    workers = max(2, os.cpu_count() or 2)
    items = []
    # Generating is CPU work in Python: one process per avatar.
    with concurrent.futures.ProcessPoolExecutor(max_workers=workers) as pool:
        jobs = [pool.submit(_shared_job, (src, out, shaders))]
        jobs += [pool.submit(_avatar_job, (s.id, src, out, shaders)) for s in kit.AVATARS]
        for j in jobs:
            items.extend(j.result())
    generated = time.time()
    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=workers) as pool:
        for item, code, err in pool.map(lambda it: _pack(a.tool, it, out), items):
            if code != 0:
                failed.append((item, err))
    if failed:
        for item, err in failed:
            sys.stderr.write("content: packing %s failed:\n%s" % (item["recipe"], err))
        return 1
    package = os.path.join(out, sources.PACKAGE)
    r = subprocess.run([a.tool, "manifest", package, "-o", os.path.join(package, "Android")],
                       capture_output=True, text=True)
    if r.returncode != 0:
        sys.stderr.write("content: the manifest failed:\n" + r.stderr)
        return 1
    _fonts(a.fonts, os.path.join(package, "..", "fonts"))
    with open(os.path.join(src, "plan.json"), "w", encoding="utf-8") as f:
        json.dump(items, f, indent=1)
    print("content: %d bundles in %s (generated in %.1f s, packed in %.1f s)" %
          (len(items) + 1, out, generated - start, time.time() - generated))
    if a.stamp:
        with open(a.stamp, "w", encoding="utf-8") as f:
            f.write("%d bundles\n" % (len(items) + 1))
    return 0


if __name__ == "__main__":
    sys.exit(main())
