"""A glTF 2.0 binary (.glb) writer for the generator's model (model.py)."""
import json
import math
import struct
from array import array

from . import vecmath as vm

FLOAT = 5126
UNSIGNED_SHORT = 5123
UNSIGNED_INT = 5125
ARRAY_BUFFER = 34962
ELEMENT_ARRAY_BUFFER = 34963


class _Writer:
    def __init__(self):
        self.bin = bytearray()
        self.views = []
        self.accessors = []

    def _view(self, data, target=None):
        while len(self.bin) % 4:
            self.bin.append(0)
        view = {"buffer": 0, "byteOffset": len(self.bin), "byteLength": len(data)}
        if target is not None:
            view["target"] = target
        self.bin.extend(data)
        self.views.append(view)
        return len(self.views) - 1

    def floats(self, rows, kind, with_bounds=False, target=ARRAY_BUFFER):
        width = {"SCALAR": 1, "VEC2": 2, "VEC3": 3, "VEC4": 4, "MAT4": 16}[kind]
        flat = array("f")
        for r in rows:
            if width == 1:
                flat.append(float(r))
            else:
                if len(r) != width:
                    raise ValueError("row of %d values for %s" % (len(r), kind))
                flat.extend(float(v) for v in r)
        for v in flat:
            if not math.isfinite(v):
                raise ValueError("a value that is not finite")
        data = flat.tobytes() if _little() else _swap(flat)
        acc = {"bufferView": self._view(data, target), "componentType": FLOAT,
               "count": len(rows), "type": kind}
        if with_bounds and rows:
            cols = list(zip(*rows)) if width > 1 else [rows]
            acc["min"] = [_f32(min(c)) for c in cols]
            acc["max"] = [_f32(max(c)) for c in cols]
        self.accessors.append(acc)
        return len(self.accessors) - 1

    def joints(self, rows):
        flat = array("H")
        for r in rows:
            flat.extend(r)
        data = flat.tobytes() if _little() else _swap(flat)
        self.accessors.append({"bufferView": self._view(data, ARRAY_BUFFER), "componentType": UNSIGNED_SHORT,
                               "count": len(rows), "type": "VEC4"})
        return len(self.accessors) - 1

    def indices(self, idx):
        flat = array("I", idx)
        data = flat.tobytes() if _little() else _swap(flat)
        self.accessors.append({"bufferView": self._view(data, ELEMENT_ARRAY_BUFFER), "componentType": UNSIGNED_INT,
                               "count": len(idx), "type": "SCALAR"})
        return len(self.accessors) - 1

    def raw(self, data):
        return self._view(data)


def _little():
    return struct.pack("=H", 1) == b"\x01\x00"


def _swap(a):
    b = array(a.typecode, a)
    b.byteswap()
    return b.tobytes()


def _f32(v):
    return struct.unpack("<f", struct.pack("<f", v))[0]


def _clean(v):
    """Numbers as float32 values so the JSON text is the same on every run."""
    return [_f32(x) for x in v]


def write_glb(doc, path):
    data = to_glb(doc)
    with open(path, "wb") as f:
        f.write(data)
    return len(data)


def to_glb(doc):
    w = _Writer()
    gl = {"asset": {"version": "2.0", "generator": "tavo sample content"},
          "scene": 0, "scenes": [{"name": doc.scene_name, "nodes": []}], "nodes": []}
    meshes, skins, materials, textures, images, cameras, lights = [], [], [], [], [], [], []
    node_index = {}
    material_index = {}
    image_index = {}

    all_nodes = []
    for r in doc.roots:
        all_nodes.extend(r.walk())
    for i, n in enumerate(all_nodes):
        node_index[id(n)] = i

    def image_of(img):
        if id(img) in image_index:
            return image_index[id(img)]
        view = w.raw(img.png)
        images.append({"name": img.name, "bufferView": view, "mimeType": "image/png"})
        textures.append({"name": img.name, "source": len(images) - 1, "sampler": 0})
        image_index[id(img)] = len(textures) - 1
        return image_index[id(img)]

    def material_of(m):
        if id(m) in material_index:
            return material_index[id(m)]
        pbr = {"baseColorFactor": _clean(m.color), "metallicFactor": m.metallic, "roughnessFactor": m.roughness}
        if m.texture is not None:
            pbr["baseColorTexture"] = {"index": image_of(m.texture)}
        mat = {"name": m.name, "pbrMetallicRoughness": pbr}
        if m.double_sided:
            mat["doubleSided"] = True
        if m.color[3] < 1.0:
            mat["alphaMode"] = "BLEND"
        extras = {}
        if m.shader:
            extras["shader"] = m.shader
        if m.floats:
            extras["floats"] = {k: _f32(v) for k, v in m.floats.items()}
        if m.colors:
            extras["colors"] = {k: _clean(v) for k, v in m.colors.items()}
        if m.textures:
            extras["textures"] = {}
            for k, img in m.textures.items():
                extras["textures"][k] = img.name if img is not None else None
                if img is not None:
                    image_of(img)
        if m.keywords:
            extras["keywords"] = list(m.keywords)
        if extras:
            mat["extras"] = extras
        materials.append(mat)
        material_index[id(m)] = len(materials) - 1
        return material_index[id(m)]

    def mesh_of(md):
        md.validate()
        attrs = {"POSITION": w.floats(md.positions, "VEC3", with_bounds=True)}
        if md.normals:
            attrs["NORMAL"] = w.floats([vm.normalize(n) for n in md.normals], "VEC3")
        if md.uvs:
            attrs["TEXCOORD_0"] = w.floats(md.uvs, "VEC2")
        if md.joints:
            attrs["JOINTS_0"] = w.joints(md.joints)
            attrs["WEIGHTS_0"] = w.floats(md.weights, "VEC4")
        targets = []
        for _, dp, dn in md.targets:
            t = {"POSITION": w.floats(dp, "VEC3", with_bounds=True)}
            if dn is not None:
                t["NORMAL"] = w.floats(dn, "VEC3")
            targets.append(t)
        prims = []
        for sm, mat in zip(md.submeshes, md.materials):
            p = {"attributes": attrs, "indices": w.indices(sm), "mode": 4}
            if mat is not None:
                p["material"] = material_of(mat)
            if targets:
                p["targets"] = targets
            prims.append(p)
        mesh = {"name": md.name, "primitives": prims}
        if md.targets:
            mesh["extras"] = {"targetNames": [t[0] for t in md.targets]}
            mesh["weights"] = [0.0] * len(md.targets)
        meshes.append(mesh)
        return len(meshes) - 1

    for n in all_nodes:
        out = {"name": n.name}
        if any(abs(v) > 0 for v in n.translation):
            out["translation"] = _clean(n.translation)
        if n.rotation != (0.0, 0.0, 0.0, 1.0):
            out["rotation"] = _clean(vm.quat_normalize(n.rotation))
        if n.scale != (1.0, 1.0, 1.0):
            out["scale"] = _clean(n.scale)
        if n.children:
            out["children"] = [node_index[id(c)] for c in n.children]
        if n.mesh is not None:
            out["mesh"] = mesh_of(n.mesh)
        if n.skin is not None:
            space = n.skin_root
            ibms = []
            for j in n.skin:
                if id(j) not in node_index:
                    raise ValueError("%s: joint %s is not in the file" % (n.name, j.name))
                ibms.append(vm.mat4_inverse_affine(j.world_matrix(relative_to=space)) if space is not None
                            else vm.mat4_inverse_affine(j.world_matrix()))
            skin = {"name": n.name + "_skin", "joints": [node_index[id(j)] for j in n.skin],
                    "inverseBindMatrices": w.floats(ibms, "MAT4", target=None)}
            skins.append(skin)
            out["skin"] = len(skins) - 1
        if n.camera is not None:
            cameras.append({"name": n.name, "type": "perspective",
                            "perspective": {"yfov": math.radians(n.camera.get("yfov", 60.0)),
                                            "znear": n.camera.get("znear", 0.1),
                                            "zfar": n.camera.get("zfar", 200.0)}})
            out["camera"] = len(cameras) - 1
        if n.light is not None:
            light = {"name": n.name, "type": n.light.get("type", "directional"),
                     "color": _clean(n.light.get("color", (1.0, 1.0, 1.0))),
                     "intensity": n.light.get("intensity", 1.0)}
            if light["type"] != "directional":
                light["range"] = n.light.get("range", 10.0)
            if light["type"] == "spot":
                light["spot"] = {"outerConeAngle": math.radians(n.light.get("spot", 30.0) * 0.5)}
            lights.append(light)
            out["extensions"] = {"KHR_lights_punctual": {"light": len(lights) - 1}}
        extras = dict(n.extras)
        if not n.active:
            extras["active"] = False
        if extras:
            out["extras"] = extras
        gl["nodes"].append(out)
    gl["scenes"][0]["nodes"] = [node_index[id(r)] for r in doc.roots]

    anims = []
    for clip in doc.clips:
        samplers, channels = [], []
        for ch in clip.channels:
            if id(ch.node) not in node_index:
                raise ValueError("clip %s animates a node outside the file" % clip.name)
            kind = {"translation": "VEC3", "scale": "VEC3", "rotation": "VEC4"}[ch.path]
            values = [vm.quat_normalize(v) for v in ch.values] if ch.path == "rotation" else ch.values
            samplers.append({"input": w.floats(ch.times, "SCALAR", with_bounds=True, target=None),
                             "output": w.floats(values, kind, target=None),
                             "interpolation": ch.interpolation})
            channels.append({"sampler": len(samplers) - 1,
                             "target": {"node": node_index[id(ch.node)], "path": ch.path}})
        a = {"name": clip.name, "samplers": samplers, "channels": channels}
        if clip.extras:
            a["extras"] = clip.extras
        anims.append(a)

    for key, val in (("meshes", meshes), ("skins", skins), ("materials", materials), ("textures", textures),
                     ("images", images), ("cameras", cameras), ("animations", anims)):
        if val:
            gl[key] = val
    if textures:
        gl["samplers"] = [{"magFilter": 9729, "minFilter": 9987, "wrapS": 10497, "wrapT": 10497}]
    if lights:
        gl["extensionsUsed"] = ["KHR_lights_punctual"]
        gl["extensions"] = {"KHR_lights_punctual": {"lights": lights}}
    while len(w.bin) % 4:
        w.bin.append(0)
    if w.bin:
        gl["accessors"] = w.accessors
        gl["bufferViews"] = w.views
        gl["buffers"] = [{"byteLength": len(w.bin)}]

    text = json.dumps(gl, separators=(",", ":"), ensure_ascii=False).encode("utf-8")
    while len(text) % 4:
        text += b" "
    total = 12 + 8 + len(text) + (8 + len(w.bin) if w.bin else 0)
    out = bytearray()
    out += struct.pack("<4sII", b"glTF", 2, total)
    out += struct.pack("<I4s", len(text), b"JSON") + text
    if w.bin:
        out += struct.pack("<I4s", len(w.bin), b"BIN\x00") + w.bin
    return bytes(out)
