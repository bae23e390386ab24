"""Poses and draws glTF models: a base model with its parts bound to its
skeleton by bone names (as the avatar module binds them), with clips and
blend-shape weights, and plain scenes of mesh nodes."""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "content"))
from generator import vecmath as vm  # noqa: E402
from gltf_read import Gltf  # noqa: E402
from raster import Texture  # noqa: E402


def _texture(g, prim):
    if "material" not in prim:
        return None, (0.8, 0.8, 0.8)
    mat = g.json["materials"][prim["material"]]
    pbr = mat.get("pbrMetallicRoughness", {})
    color = tuple(pbr.get("baseColorFactor", (1, 1, 1, 1)))[:3]
    tex = None
    if "baseColorTexture" in pbr:
        tex = Texture(*g.image(pbr["baseColorTexture"]["index"]))
    return tex, color


def place(m, points):
    return [vm.mat4_point(m, p) for p in points]


class Model:
    """A base model (or any glTF document) posed in the world."""

    def __init__(self, path, placement=None):
        self.g = Gltf(path)
        self.placement = placement or vm.mat4_identity()
        self.parts = []
        self.overrides = {}
        self.weights = {}
        # Names of mesh nodes (and their subtrees) not drawn.
        self.hidden = set()

    def add_part(self, path):
        self.parts.append(Gltf(path))

    def pose(self, anim_gltf, clip, time):
        """Takes a clip's local transforms by node name (clips from another file)."""
        sampled = anim_gltf.sample(clip, time)
        if anim_gltf is self.g:
            self.overrides.update(sampled)
            return
        names = {anim_gltf.nodes()[i]["name"]: v for i, v in sampled.items()}
        self.overrides = {}
        for i, n in enumerate(self.g.nodes()):
            if n.get("name") in names:
                self.overrides[i] = names[n["name"]]

    def joint_worlds(self):
        worlds = self.g.world(self.overrides)
        by_name = {}
        for i, n in enumerate(self.g.nodes()):
            by_name.setdefault(n.get("name"), vm.mat4_mul(self.placement, worlds[i]))
        return by_name

    def draw(self, raster, cam):
        by_name = self.joint_worlds()
        docs = [self.g] + self.parts
        for g in docs:
            own = g.world()
            par = g.parents()
            local_names = {}
            # Bones the base lacks (spring bones) hang from their parent's
            # bound world matrix.
            for i, n in enumerate(g.nodes()):
                name = n.get("name")
                if name not in by_name:
                    parent = par.get(i)
                    pm = by_name.get(g.nodes()[parent]["name"]) if parent is not None else self.placement
                    local_names[name] = vm.mat4_mul(pm if pm is not None else self.placement, g.local(i))
                    by_name[name] = local_names[name]
            hidden = self._hidden(g)
            for i, n in enumerate(g.nodes()):
                if "mesh" not in n or i in hidden:
                    continue
                if g is not self.g and "skin" not in n:
                    continue
                self._draw_mesh(raster, cam, g, i, n, by_name, own)

    def _posed_world(self, g, index):
        return g.world(self.overrides)[index]

    def _hidden(self, g):
        out = set()
        if not self.hidden:
            return out
        par = g.parents()
        for i in range(len(g.nodes())):
            j = i
            while j is not None:
                if g.nodes()[j].get("name") in self.hidden:
                    out.add(i)
                    break
                j = par.get(j)
        return out

    def _draw_mesh(self, raster, cam, g, index, node, by_name, own):
        mesh = g.json["meshes"][node["mesh"]]
        names = mesh.get("extras", {}).get("targetNames", [])
        for prim in mesh["primitives"]:
            pos = g.accessor(prim["attributes"]["POSITION"])
            nrm = g.accessor(prim["attributes"]["NORMAL"])
            uv = g.accessor(prim["attributes"]["TEXCOORD_0"]) if "TEXCOORD_0" in prim["attributes"] else None
            if self.weights and "targets" in prim and g is self.g:
                for k, t in enumerate(prim["targets"]):
                    w = self.weights.get(names[k] if k < len(names) else "", 0.0)
                    if w:
                        dp = g.accessor(t["POSITION"])
                        pos = [vm.add(p, vm.mul(d, w)) for p, d in zip(pos, dp)]
                        if "NORMAL" in t:
                            dn = g.accessor(t["NORMAL"])
                            nrm = [vm.add(p, vm.mul(d, w)) for p, d in zip(nrm, dn)]
            if "skin" in node:
                skin = g.json["skins"][node["skin"]]
                ibm = g.accessor(skin["inverseBindMatrices"])
                mats = []
                for j, jn in enumerate(skin["joints"]):
                    jname = g.nodes()[jn]["name"]
                    mats.append(vm.mat4_mul(by_name[jname], list(ibm[j])))
                joints = g.accessor(prim["attributes"]["JOINTS_0"])
                wts = g.accessor(prim["attributes"]["WEIGHTS_0"])
                out_p, out_n = [], []
                for p, n, jj, ww in zip(pos, nrm, joints, wts):
                    sp = (0.0, 0.0, 0.0)
                    sn = (0.0, 0.0, 0.0)
                    for j, w in zip(jj, ww):
                        if w <= 0:
                            continue
                        m = mats[j]
                        sp = vm.add(sp, vm.mul(vm.mat4_point(m, p), w))
                        sn = vm.add(sn, vm.mul(vm.mat4_dir(m, n), w))
                    out_p.append(sp)
                    out_n.append(vm.normalize(sn))
                pos, nrm = out_p, out_n
            else:
                m = vm.mat4_mul(self.placement, self._posed_world(g, index) if self.overrides and g is self.g else own[index])
                pos = [vm.mat4_point(m, p) for p in pos]
                nrm = [vm.normalize(vm.mat4_dir(m, n)) for n in nrm]
            tex, color = _texture(g, prim)
            raster.draw(cam, pos, nrm, uv, g.accessor(prim["indices"]), texture=tex, color=color,
                        double_sided=("material" in prim and g.json["materials"][prim["material"]].get("doubleSided", False)))
