"""tavo-host with the sample content packed in a signed APK (the build's
content.apk): the examples give the same stdout lines, log, dumps and
captures as from the content folder; a damaged APK gives a clear error line
and the module runs on without it.

  apk_content_test.py TAVO_HOST CONTENT_DIR CONTENT_APK EXAMPLES_DIR
"""
import concurrent.futures
import json
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zipfile

HOST, CONTENT, APK, EXAMPLES = sys.argv[1:5]
del sys.argv[1:5]

MANIFEST_BUNDLE = "assets/Android/Android"
SCREENSHOT_ANSWER = '"messageType\\":2007'
# The examples' surface: the smallest 9:16 one their taps and drags all fall on
# (the viewer drags from x 300 to 420 at y 700). The two runs are compared with
# each other, so any size that keeps the examples' input on it checks the same.
EXAMPLE_SIZE = "432x768"


def run_host(content, out, script, *extra):
    os.makedirs(out, exist_ok=True)
    proc = subprocess.run([HOST, "--content", content, "--script", script, "--out", out, *extra],
                          capture_output=True, text=True, timeout=600, cwd=out)
    return proc


def without_screenshot_frame(lines):
    """The stdout lines with the frame of the screenshot's answer left out: it
    comes when the capture worker has written the file, on the wall clock."""
    out = []
    for line in lines:
        record = json.loads(line)
        if SCREENSHOT_ANSWER in line:
            record["frame"] = "after the PNG is written"
        out.append(record)
    return out


class ExamplesFromApk(unittest.TestCase):
    """The examples that read every kind of content: bundles and avatar folders
    (the chat room), scene folders with scene.json (the remote room), and a
    decoration folder (the viewer)."""

    def test_the_examples_run_from_the_apk_as_from_the_folder(self):
        if not os.path.isfile(APK):
            self.fail(f"{APK} was not built (aapt2, zipalign, apksigner: scripts/setup.sh)")
        for example in ("chatroom.jsonl", "remote_room.jsonl", "viewer.jsonl"):
            with self.subTest(example), tempfile.TemporaryDirectory() as tmp:
                script = os.path.join(EXAMPLES, example)
                # The two runs side by side.
                with concurrent.futures.ThreadPoolExecutor(2) as pool:
                    runs = {name: pool.submit(run_host, content, os.path.join(tmp, name), script,
                                             "--size", EXAMPLE_SIZE)
                            for name, content in (("folder", CONTENT), ("apk", APK))}
                    runs = {name: run.result() for name, run in runs.items()}
                for name, proc in runs.items():
                    self.assertEqual(proc.returncode, 0, f"{name}: {proc.stderr[-4000:]}")
                self.assertEqual(runs["apk"].stderr, runs["folder"].stderr)
                dropped = [l for l in runs["folder"].stderr.splitlines() if l.startswith("W Input")]
                self.assertEqual(dropped, [], "the example's input falls outside the surface")
                folder = runs["folder"].stdout.splitlines()
                self.assertTrue(any("2003" in l for l in folder), folder)
                self.assertEqual(without_screenshot_frame(runs["apk"].stdout.splitlines()),
                                 without_screenshot_frame(folder))
                # Every dump and capture of the example, byte for byte; in a dump the
                # content root is spelt as each run gave it.
                written = sorted(os.listdir(os.path.join(tmp, "folder")))
                self.assertTrue(any(f.endswith(".json") for f in written), written)
                self.assertEqual(sorted(os.listdir(os.path.join(tmp, "apk"))), written)
                folder_root = os.path.abspath(CONTENT).rstrip("/").encode() + b"/"
                apk_root = b"jar:file://" + os.path.abspath(APK).encode() + b"!/assets/"
                for name in written:
                    with open(os.path.join(tmp, "folder", name), "rb") as a, \
                         open(os.path.join(tmp, "apk", name), "rb") as b:
                        expected = a.read()
                        if name.endswith(".json"):
                            expected = expected.replace(folder_root, apk_root)
                        self.assertTrue(b.read() == expected, f"{name} differs between the folder and the APK")


def central_record_offset(data, name):
    """Where the central directory record of `name` starts."""
    at = data.rfind(b"PK\x05\x06")
    count, size, start = struct.unpack_from("<HII", data, at + 10)
    pos = start
    for _ in range(count):
        name_len, extra_len, comment_len = struct.unpack_from("<HHH", data, pos + 28)
        if data[pos + 46:pos + 46 + name_len].decode() == name:
            return pos
        pos += 46 + name_len + extra_len + comment_len
    raise KeyError(name)


class DamagedApk(unittest.TestCase):
    """Each damaged package refuses the manifest bundle with a line naming the
    fault; the module starts, runs its frames and exits cleanly."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        with open(APK, "rb") as f:
            self.bytes = f.read()

    def tearDown(self):
        self.tmp.cleanup()

    def truncated(self):
        return self.bytes[:len(self.bytes) // 2]

    def entry_past_the_end(self):
        data = bytearray(self.bytes)
        with zipfile.ZipFile(APK) as z:
            info = z.getinfo(MANIFEST_BUNDLE)
        declared = len(data)  # more than is left after the entry's data
        struct.pack_into("<II", data, info.header_offset + 18, declared, declared)
        struct.pack_into("<II", data, central_record_offset(data, MANIFEST_BUNDLE) + 20, declared, declared)
        return bytes(data)

    def deflated_bundle(self):
        path = os.path.join(self.tmp.name, "rezipped.apk")
        with zipfile.ZipFile(APK) as source, zipfile.ZipFile(path, "w") as out:
            for info in source.infolist():
                method = zipfile.ZIP_DEFLATED if info.filename == MANIFEST_BUNDLE else zipfile.ZIP_STORED
                out.writestr(info, source.read(info), compress_type=method)
        with open(path, "rb") as f:
            return f.read()

    def test_damaged_packages_give_a_clear_error_and_the_module_runs_on(self):
        cases = [
            ("truncated", self.truncated, "not a zip archive (no central directory: not a zip, or cut short)"),
            ("entry past the end", self.entry_past_the_end, f"{MANIFEST_BUNDLE}: its {len(self.bytes)} bytes at "),
            ("deflated bundle", self.deflated_bundle,
             f"{MANIFEST_BUNDLE} is deflated in the package: bundles are read in place, store them uncompressed (zip -0)"),
        ]
        script = os.path.join(EXAMPLES, "startup.jsonl")
        for name, make, expected in cases:
            with self.subTest(name):
                package = os.path.join(self.tmp.name, name.replace(" ", "-") + ".apk")
                with open(package, "wb") as f:
                    f.write(make())
                proc = run_host(package, os.path.join(self.tmp.name, name.replace(" ", "-")), script,
                                "--render", "none", "--frames", "5")
                self.assertEqual(proc.returncode, 0, proc.stderr[-4000:])
                opening = [l for l in proc.stderr.splitlines() if l.startswith("E AssetBundle open ")]
                # The manifest bundle is asked for at start and again when the module sets up.
                self.assertTrue(opening, proc.stderr)
                for line in opening:
                    self.assertIn(expected, line)
                self.assertIn("LoadMainfest ab NULL error !", proc.stderr)


if __name__ == "__main__":
    unittest.main()
