"""Reads the .glb files the content generator writes (and other plain glTF
2.0 binaries): nodes, meshes with morph targets, skins, materials with
embedded PNG textures, animations. Standard library only."""
import json
import struct
import sys
import os

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "content"))
from generator import vecmath as vm  # noqa: E402
from generator.png import decode_png  # noqa: E402

_COMPONENTS = {5126: ("f", 4), 5123: ("H", 2), 5125: ("I", 4), 5121: ("B", 1), 5122: ("h", 2)}
_WIDTH = {"SCALAR": 1, "VEC2": 2, "VEC3": 3, "VEC4": 4, "MAT4": 16}


class Gltf:
    def __init__(self, path):
        with open(path, "rb") as f:
            data = f.read()
        magic, version, total = struct.unpack("<4sII", data[:12])
        if magic != b"glTF" or version != 2:
            raise ValueError("%s: not a glTF 2.0 binary" % path)
        n, kind = struct.unpack("<I4s", data[12:20])
        self.json = json.loads(data[20:20 + n].decode("utf-8"))
        p = 20 + n
        self.bin = b""
        if p < len(data):
            m, kind = struct.unpack("<I4s", data[p:p + 8])
            self.bin = data[p + 8:p + 8 + m]
        self.path = path
        self._images = {}

    def accessor(self, index):
        acc = self.json["accessors"][index]
        view = self.json["bufferViews"][acc["bufferView"]]
        fmt, size = _COMPONENTS[acc["componentType"]]
        width = _WIDTH[acc["type"]]
        stride = view.get("byteStride", size * width)
        base = view.get("byteOffset", 0) + acc.get("byteOffset", 0)
        out = []
        for i in range(acc["count"]):
            o = base + i * stride
            vals = struct.unpack_from("<%d%s" % (width, fmt), self.bin, o)
            out.append(vals if width > 1 else vals[0])
        return out

    def image(self, texture_index):
        if texture_index in self._images:
            return self._images[texture_index]
        tex = self.json["textures"][texture_index]
        img = self.json["images"][tex["source"]]
        view = self.json["bufferViews"][img["bufferView"]]
        data = self.bin[view.get("byteOffset", 0):view.get("byteOffset", 0) + view["byteLength"]]
        self._images[texture_index] = decode_png(data)
        return self._images[texture_index]

    def nodes(self):
        return self.json.get("nodes", [])

    def node_index(self, name):
        for i, n in enumerate(self.nodes()):
            if n.get("name") == name:
                return i
        return -1

    def parents(self):
        par = {}
        for i, n in enumerate(self.nodes()):
            for c in n.get("children", []):
                par[c] = i
        return par

    def local(self, i, overrides=None):
        n = self.nodes()[i]
        t = tuple(n.get("translation", (0.0, 0.0, 0.0)))
        r = tuple(n.get("rotation", (0.0, 0.0, 0.0, 1.0)))
        s = tuple(n.get("scale", (1.0, 1.0, 1.0)))
        if overrides and i in overrides:
            o = overrides[i]
            t = o.get("translation", t)
            r = o.get("rotation", r)
            s = o.get("scale", s)
        return vm.mat4_trs(t, r, s)

    def world(self, overrides=None):
        par = self.parents()
        cache = {}

        def w(i):
            if i in cache:
                return cache[i]
            m = self.local(i, overrides)
            if i in par:
                m = vm.mat4_mul(w(par[i]), m)
            cache[i] = m
            return m
        return [w(i) for i in range(len(self.nodes()))]

    def path(self, i):
        par = self.parents()
        names = []
        while True:
            names.append(self.nodes()[i].get("name", ""))
            if i not in par:
                break
            i = par[i]
        return "/".join(reversed(names))

    def sample(self, anim_name, time):
        """Local transform overrides {node: {...}} of an animation at `time`."""
        anim = next(a for a in self.json.get("animations", []) if a["name"] == anim_name)
        out = {}
        for ch in anim["channels"]:
            s = anim["samplers"][ch["sampler"]]
            times = self.accessor(s["input"])
            values = self.accessor(s["output"])
            if time <= times[0]:
                v = values[0]
            elif time >= times[-1]:
                v = values[-1]
            else:
                k = 0
                while times[k + 1] < time:
                    k += 1
                f = (time - times[k]) / (times[k + 1] - times[k])
                a, b = values[k], values[k + 1]
                if ch["target"]["path"] == "rotation":
                    if sum(x * y for x, y in zip(a, b)) < 0:
                        b = tuple(-x for x in b)
                    v = vm.quat_normalize(tuple(x + (y - x) * f for x, y in zip(a, b)))
                else:
                    v = tuple(x + (y - x) * f for x, y in zip(a, b))
            out.setdefault(ch["target"]["node"], {})[ch["target"]["path"]] = tuple(v)
        return out
