"""The generator's in-memory model: nodes, meshes, materials, images, clips.

It mirrors what a glTF file can say, so that glb.py can write it as it
stands and the preview tool can read it back.
"""
from . import vecmath as vm


class Image:
    """A PNG image; `name` becomes the texture's entry name."""

    def __init__(self, name, png_bytes):
        self.name = name
        self.png = png_bytes


class Material:
    """A material: a base colour and texture, plus the engine's own settings.

    `shader` is the engine shader name; `floats`, `colors`, `textures` and
    `keywords` are engine material properties written as material extras.
    """

    def __init__(self, name, color=(1.0, 1.0, 1.0, 1.0), texture=None, shader=None,
                 metallic=0.0, roughness=0.8, double_sided=False, floats=None, colors=None,
                 textures=None, keywords=None):
        self.name = name
        self.color = tuple(color)
        self.texture = texture
        self.shader = shader
        self.metallic = metallic
        self.roughness = roughness
        self.double_sided = double_sided
        self.floats = dict(floats or {})
        self.colors = dict(colors or {})
        self.textures = dict(textures or {})
        self.keywords = list(keywords or [])


class MeshData:
    """Vertex streams, one index list per sub-mesh (one material each), and
    morph targets (name, position deltas, normal deltas)."""

    def __init__(self, name):
        self.name = name
        self.positions = []
        self.normals = []
        self.uvs = []
        self.joints = []
        self.weights = []
        self.submeshes = []
        self.materials = []
        self.targets = []

    @property
    def vertex_count(self):
        return len(self.positions)

    def validate(self):
        n = len(self.positions)
        for label, stream in (("normals", self.normals), ("uvs", self.uvs),
                              ("joints", self.joints), ("weights", self.weights)):
            if stream and len(stream) != n:
                raise ValueError("%s: %s has %d entries for %d vertices" % (self.name, label, len(stream), n))
        if len(self.materials) != len(self.submeshes):
            raise ValueError("%s: %d materials for %d sub-meshes" % (self.name, len(self.materials), len(self.submeshes)))
        for sm in self.submeshes:
            if len(sm) % 3:
                raise ValueError("%s: index count not a multiple of 3" % self.name)
            for i in sm:
                if i < 0 or i >= n:
                    raise ValueError("%s: index %d past %d vertices" % (self.name, i, n))
        for tname, dp, dn in self.targets:
            if len(dp) != n or (dn is not None and len(dn) != n):
                raise ValueError("%s: target %s has the wrong length" % (self.name, tname))


class Node:
    """A scene node. `skin` is a list of joint nodes (with `skin_root`, the
    node whose space the vertices are in); `extras` is written as the node's
    glTF extras."""

    def __init__(self, name, translation=(0.0, 0.0, 0.0), rotation=(0.0, 0.0, 0.0, 1.0),
                 scale=(1.0, 1.0, 1.0), children=None):
        self.name = name
        self.translation = tuple(translation)
        self.rotation = tuple(rotation)
        self.scale = tuple(scale)
        self.children = list(children or [])
        self.parent = None
        for c in self.children:
            c.parent = self
        self.mesh = None
        self.skin = None
        self.skin_root = None
        self.camera = None  # dict: yfov (degrees), znear, zfar
        self.light = None   # dict: type, color, intensity, range, spot
        self.extras = {}
        self.active = True

    def add(self, child):
        child.parent = self
        self.children.append(child)
        return child

    def local_matrix(self):
        return vm.mat4_trs(self.translation, self.rotation, self.scale)

    def world_matrix(self, relative_to=None):
        m = self.local_matrix()
        p = self.parent
        while p is not None and p is not relative_to:
            m = vm.mat4_mul(p.local_matrix(), m)
            p = p.parent
        return m

    def world_position(self, relative_to=None):
        return vm.mat4_point(self.world_matrix(relative_to), (0.0, 0.0, 0.0))

    def find(self, name):
        if self.name == name:
            return self
        for c in self.children:
            r = c.find(name)
            if r is not None:
                return r
        return None

    def walk(self):
        yield self
        for c in self.children:
            yield from c.walk()

    def path_from(self, ancestor):
        names = []
        n = self
        while n is not None and n is not ancestor:
            names.append(n.name)
            n = n.parent
        return "/".join(reversed(names))


class Channel:
    def __init__(self, node, path, times, values, interpolation="LINEAR"):
        self.node = node
        self.path = path  # "translation", "rotation" or "scale"
        self.times = list(times)
        self.values = list(values)
        self.interpolation = interpolation


class Clip:
    def __init__(self, name, channels, extras=None):
        self.name = name
        self.channels = list(channels)
        self.extras = dict(extras or {})


class Document:
    """What one .glb holds: root nodes of its scene, and clips."""

    def __init__(self, scene_name, roots, clips=None):
        self.scene_name = scene_name
        self.roots = list(roots)
        self.clips = list(clips or [])
