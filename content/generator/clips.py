"""The avatar clips: idle, six seated poses per sex, six group-photo poses.

Every clip keys every body bone (identity where a pose leaves it), so
switching from one clip to another leaves nothing of the first behind. The
head and the face bones are left to face driving and face shaping. Angles are
degrees about glTF's axes (+x is the character's left): a negative turn about
X swings a hanging limb forward; about Z a positive turn lifts the left arm
out, a negative one the right arm.
"""
from . import skeleton as sk
from . import vecmath as vm
from .model import Channel, Clip, Document, Node
from .names import CLIP_IDLE, CLIP_PHOTO, CLIP_SIT

BODY_BONES = ["Hips", "Spine", "Spine1", "Spine2", "Neck", "LeftShoulder", "LeftArm", "LeftForeArm", "LeftHand",
              "RightShoulder", "RightArm", "RightForeArm", "RightHand", "LeftUpLeg", "LeftLeg", "LeftFoot",
              "LeftToeBase", "RightUpLeg", "RightLeg", "RightFoot", "RightToeBase"]

STAND = sk.LOCAL["Hips"]
SIT_MALE = (0.0, 0.545, -0.06)
SIT_FEMALE = (0.0, 0.56, -0.06)


def mirror(pose):
    """The same pose on the other side: left and right swapped, y and z turns negated."""
    out = {}
    for k, v in pose.items():
        if k == "hips":
            out[k] = v
            continue
        name = k.replace("Left", "@").replace("Right", "Left").replace("@", "Right")
        out[name] = (v[0], -v[1], -v[2])
    return out


def both(pose):
    """A pose given for the left side, copied mirrored to the right."""
    out = dict(pose)
    for k, v in mirror({k: v for k, v in pose.items() if "Left" in k}).items():
        out.setdefault(k, v)
    return out


def _seated_legs(female, spread=0.0):
    inward = -2.0 if female else 4.0 + spread
    return both({"LeftUpLeg": (-88.0, 0.0, inward), "LeftLeg": (88.0, 0.0, 0.0), "LeftFoot": (0.0, 0.0, 0.0)})


def _hands_on_thighs(female):
    if female:
        return both({"LeftArm": (-14.0, 0.0, -16.0), "LeftForeArm": (-50.0, 12.0, 0.0), "LeftHand": (-8.0, 0.0, 0.0)})
    return both({"LeftArm": (-14.0, 0.0, -10.0), "LeftForeArm": (-42.0, 6.0, 0.0), "LeftHand": (-10.0, 0.0, 0.0)})


def seated_poses(female):
    hips = SIT_FEMALE if female else SIT_MALE
    legs = _seated_legs(female)
    base = dict(legs)
    base.update(_hands_on_thighs(female))
    poses = []
    # 1: upright, hands on the thighs.
    p = dict(base, hips=hips, Spine=(-2.0, 0.0, 0.0))
    poses.append([(0.0, p), (2.0, dict(p, Spine1=(1.5, 0.0, 0.0))), (4.0, p)])
    # 2: leaning back, forearms on the armrests.
    p = dict(_seated_legs(female, 6.0), hips=hips, Spine=(-9.0, 0.0, 0.0), Spine1=(-4.0, 0.0, 0.0))
    p.update(both({"LeftArm": (-22.0, 0.0, 14.0), "LeftForeArm": (-62.0, 0.0, 0.0), "LeftHand": (0.0, 0.0, -10.0)}))
    poses.append([(0.0, p), (2.5, dict(p, Spine1=(-2.5, 0.0, 0.0))), (5.0, p)])
    # 3: leaning forward, elbows on the knees, hands together.
    p = dict(legs, hips=hips, Spine=(14.0, 0.0, 0.0), Spine1=(8.0, 0.0, 0.0), Neck=(-12.0, 0.0, 0.0))
    p.update(both({"LeftArm": (-36.0, 0.0, -14.0), "LeftForeArm": (-70.0, 25.0, 0.0), "LeftHand": (0.0, 0.0, 0.0)}))
    poses.append([(0.0, p), (2.0, dict(p, Spine=(12.0, 0.0, 0.0))), (4.0, p)])
    # 4: one leg over the other, hands in the lap.
    p = dict(legs, hips=hips, Spine=(-4.0, 0.0, 0.0))
    p.update({"LeftUpLeg": (-96.0, 0.0, -16.0), "LeftLeg": (72.0, 0.0, 8.0), "RightUpLeg": (-86.0, 0.0, -2.0)})
    p.update(both({"LeftArm": (-12.0, 0.0, -18.0), "LeftForeArm": (-58.0, 24.0, 0.0), "LeftHand": (0.0, 0.0, 0.0)}))
    poses.append([(0.0, p), (3.0, dict(p, LeftLeg=(78.0, 0.0, 8.0))), (6.0, p)])
    # 5: thinking, chin on the right hand.
    p = dict(base, hips=hips, Spine=(6.0, 0.0, 0.0), Neck=(-4.0, 0.0, 0.0))
    p.update({"RightArm": (-40.0, 0.0, 8.0), "RightForeArm": (-135.0, -10.0, 0.0), "RightHand": (20.0, 0.0, 0.0)})
    poses.append([(0.0, p), (2.5, dict(p, Spine=(7.5, 0.0, 0.0))), (5.0, p)])
    # 6: waving with the right hand.
    p = dict(base, hips=hips, Spine=(-2.0, 0.0, 0.0))
    wave = {"RightArm": (-10.0, 0.0, -62.0), "RightForeArm": (0.0, 0.0, -70.0), "RightHand": (0.0, 0.0, 0.0)}
    p.update(wave)
    q = dict(p, RightForeArm=(0.0, 0.0, -40.0))
    poses.append([(0.0, p), (0.5, q), (1.0, p), (1.5, q), (2.0, p)])
    return poses


def photo_poses():
    stand = {"hips": STAND}
    out = []
    # 1: a peace sign by the face.
    p = dict(stand, RightArm=(-20.0, 0.0, -20.0), RightForeArm=(-140.0, 0.0, 0.0), RightHand=(0.0, 0.0, 0.0),
             LeftArm=(0.0, 0.0, -6.0))
    out.append([(0.0, p), (1.5, dict(p, Spine1=(0.0, 0.0, 3.0))), (3.0, p)])
    # 2: both arms up in a V.
    p = dict(stand, LeftArm=(0.0, 0.0, 140.0), RightArm=(0.0, 0.0, -140.0), LeftForeArm=(0.0, 0.0, 10.0),
             RightForeArm=(0.0, 0.0, -10.0))
    out.append([(0.0, p), (1.0, dict(p, LeftArm=(0.0, 0.0, 148.0), RightArm=(0.0, 0.0, -148.0))), (2.0, p)])
    # 3: hands on the hips.
    p = dict(stand, **both({"LeftArm": (8.0, 0.0, 34.0), "LeftForeArm": (-20.0, 0.0, -100.0),
                             "LeftHand": (0.0, 0.0, 20.0)}))
    out.append([(0.0, p), (2.0, dict(p, Spine=(0.0, 4.0, 0.0))), (4.0, p)])
    # 4: waving with the left hand, the right at the side.
    p = dict(stand, LeftArm=(-10.0, 0.0, 62.0), LeftForeArm=(0.0, 0.0, 70.0), RightArm=(0.0, 0.0, 6.0))
    q = dict(p, LeftForeArm=(0.0, 0.0, 40.0))
    out.append([(0.0, p), (0.5, q), (1.0, p), (1.5, q), (2.0, p)])
    # 5: arms crossed.
    p = dict(stand, **both({"LeftArm": (-30.0, 0.0, -12.0), "LeftForeArm": (-95.0, 40.0, 0.0)}))
    out.append([(0.0, p), (2.0, dict(p, Spine1=(-2.0, 0.0, 0.0))), (4.0, p)])
    # 6: pointing ahead with the right arm.
    p = dict(stand, RightArm=(-85.0, 0.0, 0.0), RightForeArm=(-5.0, 0.0, 0.0), Spine=(0.0, -8.0, 0.0))
    out.append([(0.0, p), (1.5, dict(p, RightArm=(-80.0, 0.0, 0.0))), (3.0, p)])
    return out


def idle_pose(female):
    arms = both({"LeftArm": (0.0, 0.0, -4.0), "LeftForeArm": (-8.0, 0.0, 0.0)}) if not female else \
        both({"LeftArm": (0.0, 0.0, -6.0), "LeftForeArm": (-12.0, 8.0, 0.0)})
    p = dict(arms, hips=STAND)
    q = dict(p, Spine1=(-1.5, 0.0, 0.0), Spine2=(-1.0, 0.0, 0.0), hips=vm.add(STAND, (0.0, 0.004, 0.0)))
    return [(0.0, p), (1.6, q), (3.2, p)]


def _clip(name, keys, bones):
    """Keys [(time, pose)] as channels on `bones` {name: node}."""
    channels = []
    times = [t for t, _ in keys]
    for b in BODY_BONES:
        rots = [vm.quat_euler(*pose.get(b, (0.0, 0.0, 0.0))) for _, pose in keys]
        channels.append(Channel(bones[b], "rotation", times, rots))
    channels.append(Channel(bones["Hips"], "translation", times, [pose.get("hips", STAND) for _, pose in keys]))
    return Clip(name, channels)


RIG = "AnimationRig"


def animation_document(variant=""):
    """The clip file: a rig holding the skeleton, and every avatar clip.
    `variant` makes the clips of a scene's own animation bundle a little
    different (slower breathing, other hands)."""
    rig = Node(RIG)
    skel, bones = sk.build()
    rig.add(skel)
    clips = []
    slow = 1.25 if variant else 1.0

    def timed(keys):
        return [(t * slow, p) for t, p in keys]
    clips.append(_clip(CLIP_IDLE[1], timed(idle_pose(False)), bones))
    clips.append(_clip(CLIP_IDLE[2], timed(idle_pose(True)), bones))
    for female in (False, True):
        poses = seated_poses(female)
        if variant:
            poses = poses[1:] + poses[:1]
        for name, keys in zip(CLIP_SIT[2 if female else 1], poses):
            clips.append(_clip(name, timed(keys), bones))
    for name, keys in zip(CLIP_PHOTO, photo_poses()):
        clips.append(_clip(name, timed(keys), bones))
    return Document(RIG, [rig], clips)
