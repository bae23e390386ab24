"""The humanoid skeleton shared by every avatar and every part.

Bones have identity rest rotations: their translations carry the pose (a
relaxed A-pose, arms 12 degrees out), so clips only turn bones. The women's
skeleton is the men's under a root bone scaled by 0.94, so every clip fits
both.
"""
import math

from . import vecmath as vm
from .model import Node

ARM_OUT = 12.0
_ad = (math.sin(math.radians(ARM_OUT)), -math.cos(math.radians(ARM_OUT)), 0.0)

# (name, parent, translation) in glTF space, metres; + x is the character's left.
BONES = [
    ("root", None, (0.0, 0.0, 0.0)),
    ("Hips", "root", (0.0, 0.95, 0.0)),
    ("Spine", "Hips", (0.0, 0.09, -0.005)),
    ("Spine1", "Spine", (0.0, 0.12, 0.0)),
    ("Spine2", "Spine1", (0.0, 0.13, 0.0)),
    ("Neck", "Spine2", (0.0, 0.16, -0.005)),
    ("Head", "Neck", (0.0, 0.095, 0.01)),
    # Face bones (config.json moves and turns them).
    ("eye_L", "Head", (0.030, 0.085, 0.090)),
    ("eye_R", "Head", (-0.030, 0.085, 0.090)),
    ("eye_1_1", "Head", (0.013, 0.085, 0.100)),
    ("eye_1_2", "Head", (-0.013, 0.085, 0.100)),
    ("eye_5_1_L", "Head", (0.030, 0.095, 0.095)),
    ("eye_5_1_R", "Head", (-0.030, 0.095, 0.095)),
    ("eye_6_1_L", "Head", (0.030, 0.075, 0.095)),
    ("eye_6_1_R", "Head", (-0.030, 0.075, 0.095)),
    ("hairAll", "Head", (0.0, 0.165, 0.0)),
    ("head_1_1", "Head", (0.0, 0.060, 0.070)),
    ("foreHead", "Head", (0.0, 0.130, 0.090)),
    ("head_4_1", "Head", (0.0, 0.005, 0.060)),
    ("nose_1_1", "Head", (0.0, 0.060, 0.110)),
    ("mouth_1_1", "Head", (0.0, 0.025, 0.095)),
    # Arms.
    ("LeftShoulder", "Spine2", (0.035, 0.125, -0.005)),
    ("LeftArm", "LeftShoulder", (0.135, 0.0, 0.0)),
    ("LeftForeArm", "LeftArm", vm.mul(_ad, 0.28)),
    ("LeftHand", "LeftForeArm", vm.mul(_ad, 0.25)),
    ("RightShoulder", "Spine2", (-0.035, 0.125, -0.005)),
    ("RightArm", "RightShoulder", (-0.135, 0.0, 0.0)),
    ("RightForeArm", "RightArm", (-_ad[0] * 0.28, _ad[1] * 0.28, 0.0)),
    ("RightHand", "RightForeArm", (-_ad[0] * 0.25, _ad[1] * 0.25, 0.0)),
    # Legs.
    ("LeftUpLeg", "Hips", (0.09, -0.06, 0.0)),
    ("LeftLeg", "LeftUpLeg", (0.0, -0.41, 0.005)),
    ("LeftFoot", "LeftLeg", (0.0, -0.40, -0.02)),
    ("LeftToeBase", "LeftFoot", (0.0, -0.06, 0.13)),
    ("RightUpLeg", "Hips", (-0.09, -0.06, 0.0)),
    ("RightLeg", "RightUpLeg", (0.0, -0.41, 0.005)),
    ("RightFoot", "RightLeg", (0.0, -0.40, -0.02)),
    ("RightToeBase", "RightFoot", (0.0, -0.06, 0.13)),
]
PARENT = {n: p for n, p, _ in BONES}
LOCAL = {n: t for n, _, t in BONES}
ORDER = [n for n, _, _ in BONES]

FEMALE_SCALE = 0.94
HAND_LENGTH = 0.18


def world(name):
    """Unscaled rest position of a bone in model space."""
    p = (0.0, 0.0, 0.0)
    n = name
    while n is not None:
        p = vm.add(p, LOCAL[n])
        n = PARENT[n]
    return p


def chain_to(name):
    """Bone names from the root down to `name`."""
    out = []
    n = name
    while n is not None:
        out.append(n)
        n = PARENT[n]
    return list(reversed(out))


def build(names=None, scale=1.0, extra=None):
    """Bone nodes under a new "root": every bone, or only those on the paths
    to `names`. `extra` adds bones [(name, parent, translation)] that only
    this model has (spring bones of a ponytail). Returns (root, {name: node})."""
    wanted = None
    if names is not None:
        wanted = {}
        for n in names:
            for c in chain_to(n):
                wanted[c] = True
    nodes = {}
    for n, parent, t in BONES:
        if wanted is not None and n not in wanted:
            continue
        node = Node(n, translation=t, scale=(scale, scale, scale) if n == "root" else (1.0, 1.0, 1.0))
        nodes[n] = node
        if parent is not None:
            nodes[parent].add(node)
    for n, parent, t in extra or []:
        node = Node(n, translation=t)
        nodes[n] = node
        nodes[parent].add(node)
    return nodes["root"], nodes
