#!/usr/bin/env python3
"""A new user's first hour, as README.md and docs/ tell it, on a clean build folder:

1. build the module (README "Building by hand", without tests and benchmarks);
2. run the chat room demo script (examples/chatroom.jsonl) with tavo-host;
3. pack an avatar bundle from a glTF model of their own (CesiumMan from the external samples) with a
   recipe as docs/CONTENT.md writes it, and check it with tavo-bundle verify;
4. load that avatar in a tavo-host script (the avatar viewer, docs/PROTOCOL.md 1005 and 1000);
5. install into a temporary prefix with `cmake --install` and build examples/host against it, once with
   find_package(tavo) and once with pkg-config, and run both on the sample content.

usage: new_user_test.py SOURCE_DIR EXTERNAL_DIR
Exit code 77 (skipped) when EXTERNAL_DIR holds no CesiumMan.glb.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE, EXTERNAL = (os.path.abspath(p) for p in sys.argv[1:3])
del sys.argv[1:3]
MODEL = os.path.join(EXTERNAL, "gltf", "skin", "CesiumMan.glb")
SKIP = 77
# The surface of the tavo-host runs, 9:16 and smaller than a phone's: what is
# checked (the texts, the files written, the roster, the model) does not depend
# on its size, and the software rasterizer's time does.
SIZE = "432x768"


def run(cmd, cwd=None, env=None, timeout=1800):
    r = subprocess.run(cmd, cwd=cwd, env=env, capture_output=True, text=True, encoding="utf-8", timeout=timeout)
    if r.returncode != 0:
        raise AssertionError(f"{' '.join(cmd)} exited {r.returncode}\n{r.stdout[-3000:]}\n{r.stderr[-3000:]}")
    return r


def sent_texts(stdout):
    return [json.loads(l)["sent"] for l in stdout.splitlines() if '"sent"' in l]


def walk(objects):
    return {o["path"]: o for o in objects}


def read_json(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


class NewUser(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="tavo-new-user-")
        cls.addClassCleanup(shutil.rmtree, cls.tmp, ignore_errors=True)
        # The build folder sits beside the tree's own build/ and is configured as README.md's "Building by
        # hand" does it, so that the compiler cache serves what the tree's build already compiled (ccache
        # rewrites paths under CCACHE_BASEDIR relative to the build folder: the same depth gives the same
        # command lines).
        cls.build = tempfile.mkdtemp(prefix="build-new-user-", dir=SOURCE)
        cls.addClassCleanup(shutil.rmtree, cls.build, ignore_errors=True)
        cls.env = dict(os.environ)
        # Compiler cache hits across build folders of the same tree (as scripts/test.sh sets them).
        cls.env.setdefault("CCACHE_BASEDIR", SOURCE)
        cls.env.setdefault("CCACHE_NOHASHDIR", "1")
        run(["cmake", "-S", SOURCE, "-B", cls.build, "-G", "Ninja", "-DTAVO_WERROR=ON", "-DTAVO_TESTS=OFF",
             "-DTAVO_BENCH=OFF"], env=cls.env)
        run(["ninja", "-C", cls.build, "-j", str(len(os.sched_getaffinity(0)))], env=cls.env, timeout=3000)
        cls.host = os.path.join(cls.build, "apps", "tavo-host", "tavo-host")
        cls.bundle_tool = os.path.join(cls.build, "apps", "tavo-bundle", "tavo-bundle")
        cls.content = os.path.join(cls.build, "content")

    def test_1_chat_room_demo(self):
        out = os.path.join(self.tmp, "demo")
        cwd = os.path.join(self.tmp, "demo-cwd")
        os.makedirs(cwd)
        r = run([self.host, "--script", os.path.join(SOURCE, "examples", "chatroom.jsonl"), "--out", out,
                 "--size", SIZE], cwd=cwd)
        sent = sent_texts(r.stdout)
        self.assertIn('{"messageType":2003,"content":"加载完成"}', sent)
        self.assertIn('{"messageType":2007,"content":{"url":"./screenshot.png"}}', sent)
        self.assertTrue(os.path.isfile(os.path.join(cwd, "screenshot.png")))
        for name in ("chatroom-seated.png", "chatroom-pose.png", "chatroom-back.png"):
            self.assertGreater(os.path.getsize(os.path.join(out, name)), 10000, name)
        seated = read_json(os.path.join(out, "chatroom-seated.json"))
        roster = seated["state"]["roster"]
        self.assertEqual(sorted(p["seatID"] for p in roster if p["isLoaded"]), [1, 2, 3, 4, 5, 6])

    def test_2_own_avatar_from_gltf(self):
        # The avatar folder of docs/CONTENT.md: UAsset/ holds avatarParts.json, the model's bundle and
        # the skin shader bundle (taken from the sample content).
        src = os.path.join(self.tmp, "my-avatar-src")
        uasset = os.path.join(self.tmp, "my-content", "avatars", "cesium", "base", "UAsset")
        os.makedirs(src)
        os.makedirs(uasset)
        shutil.copy(MODEL, src)
        recipe = os.path.join(src, "cesiumman.json")
        with open(recipe, "w", encoding="utf-8") as f:
            json.dump({"bundle": "cesiumman",
                       "assets": [{"type": "template", "name": "CesiumMan", "source": "CesiumMan.glb",
                                   "shader": "Skin_SSS",
                                   "components": [{"node": "CesiumMan", "type": "Animator"}]}]}, f)
        bundle = os.path.join(uasset, "cesiumman")
        run([self.bundle_tool, "pack", recipe, "-o", bundle])
        verify = run([self.bundle_tool, "verify", bundle])
        self.assertIn("ok", verify.stdout)
        listing = run([self.bundle_tool, "list", bundle]).stdout
        self.assertIn("CesiumMan", listing)
        shutil.copy(os.path.join(self.content, "avatars", "m01", "base", "UAsset", "skin_sss"), uasset)
        with open(os.path.join(uasset, "avatarParts.json"), "w", encoding="utf-8") as f:
            json.dump({"szBoneName": "CesiumMan", "szBoneBundleName": "cesiumman"}, f)

        folder = os.path.dirname(uasset) + "/"
        script = os.path.join(self.tmp, "my-avatar.jsonl")
        with open(script, "w", encoding="utf-8") as f:
            for line in (
                {"frame": 1, "send": {"messageType": 1005, "content": {
                    "id": "me", "name": "Me", "gender": 1, "assetURLs": [folder], "material": "",
                    "decorationURL": ""}}},
                {"frame": 2, "send": {"messageType": 1000, "content": {
                    "scene": "avatarplayer", "url": "", "path": "",
                    "options": {"interfaceStyle": "light", "width": 0, "height": 0, "deviceLevel": 2}}}},
                {"frame": 60, "dump": "mine.json"},
                {"frame": 60, "capture": "mine.png"},
            ):
                f.write(json.dumps(line) + "\n")
        out = os.path.join(self.tmp, "my-avatar-out")
        r = run([self.host, "--script", script, "--out", out, "--frames", "1", "--size", SIZE])
        self.assertIn('{"messageType":2003,"content":"加载完成"}', sent_texts(r.stdout))
        dump = read_json(os.path.join(out, "mine.json"))
        objects = {}
        for scene in dump["scenes"]:
            objects.update(walk(scene["objects"]))
        meshes = [o for p, o in objects.items() if "/avatermale/CesiumMan/" in "/" + p + "/" and "mesh" in o]
        self.assertTrue(meshes, "the model is not under avatermale:\n" + "\n".join(sorted(objects)))
        self.assertEqual(meshes[0]["mesh"]["name"], "Cesium_Man")
        self.assertGreater(os.path.getsize(os.path.join(out, "mine.png")), 10000)

    def test_3_host_program_against_the_installed_package(self):
        prefix = os.path.join(self.tmp, "prefix")
        run(["cmake", "--install", self.build, "--prefix", prefix])
        for path in ("include/tavo/tavo.h", "lib/cmake/tavo/tavoConfig.cmake",
                     "lib/cmake/tavo/tavoConfigVersion.cmake", "lib/pkgconfig/tavo.pc", "share/java/tavo.jar"):
            self.assertTrue(os.path.exists(os.path.join(prefix, path)), path)
        self.assertTrue(any(n.startswith("libtavo.so") for n in os.listdir(os.path.join(prefix, "lib"))))
        # The content tool ships too, and reads the package's bundles.
        verified = run([os.path.join(prefix, "bin", "tavo-bundle"), "verify",
                        os.path.join(self.content, "assets", "Android", "animation")])
        self.assertIn("every checksum and payload sound", verified.stdout)
        example = os.path.join(SOURCE, "examples", "host")

        # find_package(tavo)
        ex_build = os.path.join(self.tmp, "example-cmake")
        run(["cmake", "-S", example, "-B", ex_build, "-G", "Ninja", "-DCMAKE_PREFIX_PATH=" + prefix,
             "-DCMAKE_C_FLAGS=-Werror"], env=self.env)
        run(["cmake", "--build", ex_build], env=self.env)
        r = run([os.path.join(ex_build, "example-host"), self.content, "none"])
        self.assertIn('module: {"messageType":2003,"content":"加载完成"}', r.stdout)

        # pkg-config
        env = dict(self.env, PKG_CONFIG_PATH=os.path.join(prefix, "lib", "pkgconfig"))
        flags = run(["pkg-config", "--cflags", "--libs", "tavo"], env=env).stdout.split()
        libdir = run(["pkg-config", "--variable=libdir", "tavo"], env=env).stdout.strip()
        exe = os.path.join(self.tmp, "example-pkg-config")
        run(["cc", "-std=c11", "-Wall", "-Wextra", "-Wpedantic", "-Werror", os.path.join(example, "main.c"),
             "-o", exe, *flags, "-Wl,-rpath," + libdir], env=env)
        r = run([exe, self.content, "gl"])
        self.assertIn('module: {"messageType":2003,"content":"加载完成"}', r.stdout)


if __name__ == "__main__":
    if not os.path.isfile(MODEL):
        print(f"skipped: no {MODEL} (set TAVO_EXTERNAL_DIR to the external sample data)")
        sys.exit(SKIP)
    unittest.main()
