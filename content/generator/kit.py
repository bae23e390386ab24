"""The avatar kit: six avatars (three men, three women), each a base model,
clothes, hair, glasses, face and body textures and a face-shape file."""
import random

from . import skeleton as sk
from . import vecmath as vm
from .body import BodyStyle, pieces
from .head import Head, HeadStyle
from .materials import lit_material, skin_material
from .model import Document, Image, Node
from .names import (BODY_MATERIAL, FACE_BONES, FACE_MATERIAL, FACE_SHAPES, MERGED_PIECES, HIDE_MAP, PART_BODY,
                    PART_HEAD)
from .parts import HairStyle, SPRING_BONES, cloth_builder, glasses_builder, hair_builder
from .textures import FaceLook, cloth_atlas, face_texture, hair_texture, skin_texture

HAIR_STYLES = {
    "short": HairStyle([(0, 40), (25, 44), (60, 22), (90, 14), (125, 0), (180, -34)], 0.014),
    "crop": HairStyle([(0, 44), (30, 46), (60, 26), (90, 18), (125, 2), (180, -30)], 0.007),
    "side": HairStyle([(0, 33), (30, 36), (60, 20), (90, 12), (125, -2), (180, -36)], 0.022, fringe=4.0),
    "long": HairStyle([(0, 36), (30, 38), (60, 14), (90, -8), (125, -18), (180, -40)], 0.016, drape=0.30),
    "bob": HairStyle([(0, 27), (30, 28), (50, 8), (72, -40), (110, -46), (180, -50)], 0.018, fringe=3.0),
    "ponytail": HairStyle([(0, 38), (30, 40), (60, 18), (90, 8), (125, -6), (180, -30)], 0.012, ponytail=True),
}


class AvatarSpec:
    def __init__(self, ident, gender, name, skin, lips, iris, hair_color, hair, cloth_kind, cloth_colors,
                 pattern, glasses, glasses_color, seed, partial_config=False):
        self.id = ident
        self.gender = gender
        self.name = name
        self.skin = skin
        self.lips = lips
        self.iris = iris
        self.hair_color = hair_color
        self.hair = hair
        self.cloth_kind = cloth_kind
        self.cloth_colors = cloth_colors  # top, bottom, shoes, trim
        self.pattern = pattern
        self.glasses = glasses            # None: no glasses
        self.glasses_color = glasses_color
        self.seed = seed
        self.partial_config = partial_config

    @property
    def female(self):
        return self.gender == 2

    @property
    def scale(self):
        return sk.FEMALE_SCALE if self.female else 1.0

    def bundle(self, part):
        return "%s_%s" % (self.id, part)


AVATARS = [
    AvatarSpec("m01", 1, "Leo", (0.87, 0.68, 0.55), (0.66, 0.38, 0.36), (0.32, 0.2, 0.1), (0.16, 0.10, 0.06),
               "short", "shirt", ((0.25, 0.42, 0.70), (0.22, 0.23, 0.27), (0.30, 0.18, 0.10), (0.12, 0.08, 0.06)),
               "plain", "rect", (0.05, 0.05, 0.05), 11),
    AvatarSpec("m02", 1, "Kenji", (0.93, 0.78, 0.64), (0.70, 0.42, 0.40), (0.14, 0.09, 0.06), (0.05, 0.05, 0.06),
               "crop", "shirt", ((0.30, 0.52, 0.36), (0.62, 0.56, 0.42), (0.85, 0.85, 0.82), (0.30, 0.20, 0.12)),
               "checks", "round", (0.72, 0.56, 0.22), 23),
    AvatarSpec("m03", 1, "Sam", (0.52, 0.35, 0.25), (0.42, 0.24, 0.22), (0.12, 0.07, 0.04), (0.04, 0.03, 0.03),
               "side", "shirt", ((0.78, 0.22, 0.20), (0.14, 0.16, 0.30), (0.10, 0.10, 0.10), (0.08, 0.08, 0.08)),
               "stripes", None, None, 37),
    AvatarSpec("f01", 2, "Mia", (0.96, 0.81, 0.71), (0.80, 0.33, 0.38), (0.22, 0.38, 0.55), (0.42, 0.18, 0.08),
               "long", "dress", ((0.90, 0.52, 0.62), (0.86, 0.46, 0.58), (0.70, 0.20, 0.25), (0.25, 0.20, 0.22)),
               "dots", "round", (0.45, 0.12, 0.10), 41),
    AvatarSpec("f02", 2, "Yuna", (0.94, 0.80, 0.68), (0.82, 0.36, 0.38), (0.16, 0.10, 0.07), (0.05, 0.04, 0.05),
               "bob", "skirt", ((0.95, 0.95, 0.93), (0.16, 0.20, 0.40), (0.12, 0.10, 0.10), (0.18, 0.16, 0.18)),
               "plain", "rect", (0.75, 0.12, 0.14), 53),
    AvatarSpec("f03", 2, "Ada", (0.66, 0.46, 0.34), (0.60, 0.28, 0.30), (0.20, 0.12, 0.06), (0.20, 0.12, 0.07),
               "ponytail", "dress", ((0.15, 0.55, 0.55), (0.12, 0.45, 0.48), (0.85, 0.78, 0.60), (0.20, 0.18, 0.16)),
               "stripes", "rect", (0.08, 0.06, 0.06), 67, partial_config=True),
]

_HEADS = {}


def _head(female):
    if female not in _HEADS:
        _HEADS[female] = Head(HeadStyle(female))
    return _HEADS[female]


_HEAD_MESHES = {}
_BODY_PIECES = {}


def face_look(desc):
    brows = tuple(v * 0.8 for v in desc.hair_color)
    return FaceLook(desc.skin, desc.lips, desc.iris, brows, desc.female, _head(desc.female).s.tilt,
                    blush=0.22 if desc.female else 0.0, stubble=0.0 if desc.female else 0.12, seed=desc.seed)


def _scaled(b, s):
    if s != 1.0:
        b.transform(lambda p: (p[0] * s, p[1] * s, p[2] * s))
    return b


def _joints_of(b, extra_order=()):
    used = {}
    for w in b.skin:
        for n in w:
            used[n] = True
    order = list(sk.ORDER) + [n for n in extra_order if n not in sk.ORDER]
    return [n for n in order if n in used]


def _skinned(name, builder, materials, bones, root):
    joints = _joints_of(builder, [n for n, _, _ in SPRING_BONES])
    node = Node(name)
    node.mesh = builder.to_mesh(name, materials, joints)
    node.skin = [bones[j] for j in joints]
    node.skin_root = root
    return node


def base_document(desc, textures):
    """The base model: skeleton, head, body pieces, an animator."""
    root = Node(desc.bundle("base"))
    skel, bones = sk.build(scale=desc.scale)
    root.add(skel)
    face_mat = skin_material(FACE_MATERIAL, textures["face"])
    body_mat = skin_material(BODY_MATERIAL, textures["body"])
    head = _head(desc.female)
    key = desc.female
    if key not in _HEAD_MESHES:
        _HEAD_MESHES[key] = head.build(face_mat, body_mat, sk.world("Head"), desc.scale)
    md = _HEAD_MESHES[key]
    mesh = type(md)(desc.bundle("head"))
    mesh.__dict__.update({k: v for k, v in md.__dict__.items() if k != "name"})
    mesh.materials = [face_mat, body_mat]
    head_node = Node(PART_HEAD)
    head_node.mesh = mesh
    head_node.skin = [bones[n] for n in FACE_BONES]
    head_node.skin_root = root
    root.add(head_node)
    body = Node(PART_BODY)
    root.add(body)
    piece_mat = skin_material("body_skin_m", textures["body"])
    if key not in _BODY_PIECES:
        _BODY_PIECES[key] = {n: _scaled(b, desc.scale) for n, b in pieces(BodyStyle(desc.female), None).items()}
    for name in HIDE_MAP + MERGED_PIECES:
        body.add(_skinned(name, _BODY_PIECES[key][name], [piece_mat], bones, root))
    root.extras["components"] = [{"type": "Animator"}]
    return Document(root.name, [root])


def _part_document(name, builder, materials, bone_names_extra=None):
    root = Node(name)
    joints = _joints_of(builder, [n for n, _, _ in SPRING_BONES])
    std = [j for j in joints if j in sk.PARENT]
    extra = [b for b in SPRING_BONES if b[0] in joints]
    skel, bones = sk.build(names=std + ([extra[0][1]] if extra else []), scale=1.0, extra=extra)
    root.add(skel)
    node = Node(name + "_mesh")
    node.mesh = builder.to_mesh(name + "_mesh", materials, joints)
    node.skin = [bones[j] for j in joints]
    node.skin_root = root
    root.add(node)
    return Document(name, [root]), skel


def part_documents(desc, images):
    """{part: Document} for the cloth, hair and (if any) glasses."""
    out = {}
    s = desc.scale
    cloth_mat = lit_material(desc.bundle("cloth") + "_m", texture=images["cloth"], smoothness=0.15)
    doc, skel = _part_document(desc.bundle("cloth"), _scaled(cloth_builder(desc.female, desc.cloth_kind), s),
                               [cloth_mat])
    skel.scale = (s, s, s)
    out["cloth"] = doc
    hb = _scaled(hair_builder(desc.female, HAIR_STYLES[desc.hair]), s)
    hair_mat = lit_material(desc.bundle("hair") + "_m", texture=images["hair"], smoothness=0.35)
    mats = [hair_mat] if len(hb.subs) == 1 else [hair_mat, lit_material(desc.bundle("hair") + "_band",
                                                                          (0.8, 0.2, 0.3, 1.0))]
    doc, skel = _part_document(desc.bundle("hair"), hb, mats)
    skel.scale = (s, s, s)
    out["hair"] = doc
    if desc.glasses:
        gb = _scaled(glasses_builder(desc.female, desc.glasses), s)
        gm = lit_material(desc.bundle("glasses") + "_m", desc.glasses_color + (1.0,), smoothness=0.7)
        doc, skel = _part_document(desc.bundle("glasses"), gb, [gm])
        skel.scale = (s, s, s)
        out["glasses"] = doc
    return out


def images_for(desc):
    face = face_texture(face_look(desc))
    return {
        "face": Image(desc.id + "_face", face.png()),
        "body": Image(desc.id + "_body", skin_texture(desc.skin, desc.seed).png()),
        "hair": Image(desc.id + "_hair", hair_texture(desc.hair_color, desc.seed).png()),
        "cloth": Image(desc.id + "_cloth", cloth_atlas(*desc.cloth_colors, seed=desc.seed, pattern=desc.pattern).png()),
    }


def avatar_parts(desc):
    """The three avatarParts.json records: base, hair, face."""
    empty = {k: "" for k in ("szBoneName", "szBoneBundleName", "szHairName", "szHairBundleName", "szGlassesName",
                             "szGlassesBundleName", "szClothName", "szClothBundleName", "szBodyTexture",
                             "szFaceTexture")}
    base = dict(empty, szBoneName=desc.bundle("base"), szBoneBundleName=desc.bundle("base"),
                szClothName=desc.bundle("cloth"), szClothBundleName=desc.bundle("cloth"))
    hair = dict(empty, szHairName=desc.bundle("hair"), szHairBundleName=desc.bundle("hair"))
    if desc.glasses:
        hair.update(szGlassesName=desc.bundle("glasses"), szGlassesBundleName=desc.bundle("glasses"))
    face = dict(empty, szFaceTexture="face.png", szBodyTexture="body.png")
    return {"base": base, "hair": hair, "face": face}


def face_config(desc):
    """config.json: 16 joint offsets and rotations, 71 face-shape weights."""
    rnd = random.Random(desc.seed)
    off, rot = {}, {}
    for n in FACE_BONES:
        if n in ("Neck", "Head"):
            # These two are left alone by the avatar; the file still has them.
            off[n] = [0.0, 0.0, 0.0]
            rot[n] = [0.0, 0.0, 0.0]
            continue
        off[n] = [round(rnd.uniform(-0.0015, 0.0015), 5), round(rnd.uniform(-0.0015, 0.0015), 5),
                  round(rnd.uniform(-0.001, 0.0015), 5)]
        rot[n] = [round(rnd.uniform(-0.03, 0.03), 4), round(rnd.uniform(-0.03, 0.03), 4),
                  round(rnd.uniform(-0.03, 0.03), 4)]
    weights = {n: 0.0 for n in FACE_SHAPES}
    for n in rnd.sample(FACE_SHAPES, 14):
        weights[n] = round(rnd.uniform(0.15, 0.8), 3)
    if desc.partial_config:
        for n in ("hairAll", "nose_1_1"):
            del off[n]
        for n in ("Neck", "mouth_1_1"):
            del rot[n]
    return {"joint_rotation": rot, "joint_offset": off, "blend_shapes": weights}
