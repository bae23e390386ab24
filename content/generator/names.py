"""The names the avatar module looks up: expression and face-shape tables,
face bones, body pieces, part and clip names."""

import os

BLEND_SHAPE_PREFIX = "blendShape1."
# The repository's name tables, shared with the module and the content tool.
NAMES_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "names")


def read_name_table(file_name):
    """The names of one of the repository's tables (names/*.txt: one name a
    line, "#" starts a comment line), in table order."""
    path = os.path.join(NAMES_DIR, file_name)
    with open(path, encoding="utf-8") as f:
        return [line.strip() for line in f if line.strip() and not line.startswith("#")]


# The host's weight vector order (51 names).
EXPRESSIONS = read_name_table("expressions.txt")
# The face-shape weights of config.json (71 names, in file order).
FACE_SHAPES = read_name_table("face_shapes.txt")

# The face bones of config.json (16 names, in file order).
FACE_BONES = read_name_table("face_bones.txt")

# Body pieces that are never merged.
HIDE_MAP = [
    "Chest01", "Hip01", "ArmR01", "ArmR02", "ArmR03", "ArmL01", "ArmL02", "ArmL03", "LegR01", "LegR02", "LegR03",
    "LegR04", "FootR", "LegL01", "LegL02", "LegL03", "LegL04", "FootL",
]
# Body pieces that are merged into one mesh.
MERGED_PIECES = ["Neck01", "HandL", "HandR"]

HEAD_PATH = "root/Hips/Spine/Spine1/Spine2/Neck/Head"

PART_HEAD = "head"
PART_BODY = "BodyCull"
FACE_MATERIAL = "face_sss_m"
BODY_MATERIAL = "body_sss_m"

SKIN_SHADER = "Skin_SSS"
SKIN_SHADER_BUNDLE = "skin_sss"
SCENE_SHADER = "SceneLitLux"
SCENE_SHADER_BUNDLE = "scenelitlux"

CLIP_IDLE = {1: "ani_idle_male", 2: "ani_idle_female"}
CLIP_SIT = {1: ["ani_sit%02d_male" % i for i in range(1, 7)], 2: ["ani_sit%02d_female" % i for i in range(1, 7)]}
CLIP_PHOTO = ["ani_photo%02d" % i for i in range(1, 7)]
ALL_CLIPS = [CLIP_IDLE[1], CLIP_IDLE[2]] + CLIP_SIT[1] + CLIP_SIT[2] + CLIP_PHOTO
PLAYER_CONTROLLER = "PlayerAnimator"

CAPSULE_OPEN_STATE = "ani002"
CAPSULE_CLOSED_STATE = "ani001"
