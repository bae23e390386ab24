"""The body pieces under "BodyCull": tubes along the bones, skinned to them.
Eighteen pieces carry the hide-map names (they lie under the clothes); the
neck and the hands are the visible pieces that get merged."""
import math

from . import vecmath as vm
from . import skeleton as sk
from .meshkit import Builder, chain_weights, limb_rings, tube

W = sk.world


def _lerp_pts(a, b, n):
    return [vm.lerp(a, b, i / (n - 1)) for i in range(n)]


class BodyStyle:
    def __init__(self, female):
        self.female = female
        # Torso rings: (height, half width, half depth, z centre).
        if female:
            self.torso = [(0.86, 0.125, 0.085, 0.0), (0.93, 0.175, 0.105, 0.0), (1.00, 0.160, 0.095, 0.0),
                          (1.07, 0.128, 0.082, 0.005), (1.14, 0.125, 0.082, 0.01), (1.22, 0.150, 0.100, 0.02),
                          (1.28, 0.158, 0.112, 0.025), (1.34, 0.160, 0.098, 0.01), (1.40, 0.163, 0.085, 0.0),
                          (1.445, 0.120, 0.068, -0.005), (1.475, 0.055, 0.052, 0.0)]
            self.arm = (0.043, 0.036, 0.033, 0.029, 0.025)
            self.leg = (0.088, 0.072, 0.052, 0.046, 0.032)
            self.neck = 0.047
        else:
            self.torso = [(0.86, 0.120, 0.085, 0.0), (0.93, 0.160, 0.100, 0.0), (1.00, 0.155, 0.095, 0.0),
                          (1.07, 0.148, 0.092, 0.005), (1.14, 0.150, 0.093, 0.01), (1.22, 0.162, 0.100, 0.015),
                          (1.30, 0.178, 0.107, 0.015), (1.36, 0.186, 0.102, 0.005), (1.41, 0.176, 0.090, 0.0),
                          (1.45, 0.125, 0.072, -0.005), (1.48, 0.062, 0.058, 0.0)]
            self.arm = (0.050, 0.042, 0.038, 0.033, 0.028)
            self.leg = (0.085, 0.070, 0.055, 0.048, 0.035)
            self.neck = 0.05


TORSO_CHAIN = [("Hips", W("Hips")), ("Spine", W("Spine")), ("Spine1", W("Spine1")), ("Spine2", W("Spine2")),
               ("Neck", W("Neck"))]


def torso_weights(p, side_blend=True):
    w = chain_weights(p, TORSO_CHAIN, blend=0.05)
    # Shoulders follow the shoulder bones a little.
    if side_blend and p[1] > 1.30 and abs(p[0]) > 0.10:
        name = "LeftShoulder" if p[0] > 0 else "RightShoulder"
        f = vm.smoothstep(0.10, 0.17, abs(p[0])) * vm.smoothstep(1.30, 1.40, p[1]) * 0.6
        w = {k: v * (1.0 - f) for k, v in w.items()}
        w[name] = w.get(name, 0.0) + f
    return w


def arm_chain(side):
    pre = "Left" if side > 0 else "Right"
    hand_end = vm.add(W(pre + "Hand"), vm.mul(vm.normalize(sk.LOCAL[pre + "Hand"]), sk.HAND_LENGTH))
    return [(pre + "Arm", W(pre + "Arm")), (pre + "ForeArm", W(pre + "ForeArm")), (pre + "Hand", W(pre + "Hand")),
            (pre + "Hand", hand_end)]


def leg_chain(side):
    pre = "Left" if side > 0 else "Right"
    return [(pre + "UpLeg", W(pre + "UpLeg")), (pre + "Leg", W(pre + "Leg")), (pre + "Foot", W(pre + "Foot")),
            (pre + "ToeBase", W(pre + "ToeBase"))]


def torso_rings(rings, grow=0.0):
    out = []
    for y, hw, hd, zc in rings:
        out.append(((0.0, y, zc), (1.0, 0.0, 0.0), (0.0, 0.0, 1.0), hw + grow, hd + grow))
    return out


def _segment_tube(b, a, c, r0, r1, n, skin_fn, uv, caps=(False, False), segments=12):
    pts = _lerp_pts(a, c, n)
    radii = [r0 + (r1 - r0) * i / (n - 1) for i in range(n)]
    tube(b, limb_rings(pts, radii, forward=(0.0, 0.0, 1.0)), segments, uv, skin_fn, cap_start=caps[0],
         cap_end=caps[1])


def shoulder_cap(b, side, grow, uv):
    """The round of the shoulder over the top of the arm."""
    pre = "Left" if side > 0 else "Right"
    sh = W(pre + "Arm")
    centre = vm.add(sh, (-0.022 * side, -0.022, 0.0))

    def weights(p):
        f = vm.smoothstep(sh[0] - 0.05 * side, sh[0] + 0.03 * side, p[0]) if side > 0 else \
            vm.smoothstep(-(sh[0] - 0.05 * side), -(sh[0] + 0.03 * side), -p[0])
        return {pre + "Shoulder": 1.0 - 0.6 * f, pre + "Arm": 0.6 * f}
    from .meshkit import ellipsoid
    ellipsoid(b, centre, (0.052 + grow, 0.046 + grow, 0.056 + grow), rows=6, cols=12, uv_rect=uv, skin_fn=weights)


def hand(b, side, skin_fn, uv=(0.0, 0.0, 1.0, 1.0), grow=0.0):
    pre = "Left" if side > 0 else "Right"
    wrist = W(pre + "Hand")
    d = vm.normalize(sk.LOCAL[pre + "Hand"])
    # The palm faces the thigh: its width runs front to back (z).
    side_axis = vm.normalize(vm.cross((0.0, 0.0, 1.0), d))
    pts, radii = [], []
    for t, rz, rx in ((0.0, 0.026, 0.020), (0.03, 0.040, 0.019), (0.09, 0.044, 0.017), (0.12, 0.042, 0.013),
                      (0.16, 0.036, 0.010), (0.18, 0.020, 0.008)):
        pts.append(vm.add(wrist, vm.mul(d, t)))
        radii.append((rx + grow, rz + grow))
    rings = []
    for p, (rx, rz) in zip(pts, radii):
        rings.append((p, side_axis, (0.0, 0.0, 1.0), rx, rz))
    tube(b, rings, 12, uv, skin_fn, cap_start=False, cap_end=True)
    # Thumb, from the front of the palm, forward and down.
    base = vm.add(vm.add(wrist, vm.mul(d, 0.035)), (0.0, 0.0, 0.032))
    tip = vm.add(base, vm.add(vm.mul(d, 0.05), (0.0, 0.0, 0.03)))
    _segment_tube(b, base, tip, 0.011 + grow, 0.008 + grow, 3, skin_fn, uv, caps=(False, True), segments=8)


def foot(b, side, skin_fn, uv=(0.0, 0.0, 1.0, 1.0), grow=0.0, sole=0.0, length=1.0):
    pre = "Left" if side > 0 else "Right"
    ankle = W(pre + "Foot")
    x = ankle[0]
    rings = []
    for z, hw, top in ((-0.06, 0.030, 0.065), (-0.03, 0.038, 0.085), (0.02, 0.042, 0.075), (0.08, 0.046, 0.055),
                       (0.14, 0.046, 0.040), (0.19, 0.036, 0.028), (0.21, 0.02, 0.018)):
        z = z * length
        h = top + grow
        c = (x, (h - sole) * 0.5, z + ankle[2] * 0.0)
        rings.append((c, (0.0, 1.0, 0.0), (1.0, 0.0, 0.0), (h + sole) * 0.5, hw + grow))
    tube(b, rings, 12, uv, skin_fn, cap_start=True, cap_end=True, phase=math.pi * 0.25)


def foot_weights(side):
    pre = "Left" if side > 0 else "Right"

    def fn(p):
        f = vm.smoothstep(0.06, 0.14, p[2])
        return {pre + "Foot": 1.0 - f, pre + "ToeBase": f} if f > 0 else {pre + "Foot": 1.0}
    return fn


def pieces(style, material):
    """{piece name: Builder} in unscaled model space."""
    out = {}
    torso = style.torso
    hip_rings = [r for r in torso if r[0] <= 1.07]
    chest_rings = [r for r in torso if r[0] >= 1.07]
    b = Builder()
    tube(b, torso_rings(hip_rings), 16, (0.0, 0.0, 1.0, 0.5), torso_weights, cap_start=True)
    out["Hip01"] = b
    b = Builder()
    tube(b, torso_rings(chest_rings), 16, (0.0, 0.5, 1.0, 1.0), torso_weights, cap_end=True)
    out["Chest01"] = b

    a0, a1, a2, a3, a4 = style.arm
    for side, tag in ((1.0, "L"), (-1.0, "R")):
        pre = "Left" if side > 0 else "Right"
        ch = arm_chain(side)
        sw = lambda p, ch=ch: chain_weights(p, ch, 0.04)
        shoulder, elbow, wrist = W(pre + "Arm"), W(pre + "ForeArm"), W(pre + "Hand")
        mid = vm.lerp(elbow, wrist, 0.5)
        b = Builder()
        _segment_tube(b, vm.sub(shoulder, vm.mul(vm.normalize(vm.sub(elbow, shoulder)), 0.02)), elbow, a0, a1, 5, sw,
                      (0, 0, 1, 1), (True, False))
        shoulder_cap(b, side, 0.0, (0, 0, 1, 1))
        out["Arm%s01" % tag] = b
        b = Builder()
        _segment_tube(b, elbow, mid, a1, a2, 3, sw, (0, 0, 1, 1))
        out["Arm%s02" % tag] = b
        b = Builder()
        _segment_tube(b, mid, wrist, a2, a3, 3, sw, (0, 0, 1, 1))
        out["Arm%s03" % tag] = b
        b = Builder()
        hand(b, side, sw)
        out["Hand%s" % tag] = b

        l0, l1, l2, l3, l4 = style.leg
        lc = leg_chain(side)
        lw = lambda p, lc=lc: chain_weights(p, lc, 0.05)
        hip, knee, ankle = W(pre + "UpLeg"), W(pre + "Leg"), W(pre + "Foot")
        thigh_mid = vm.lerp(hip, knee, 0.5)
        shin_mid = vm.lerp(knee, ankle, 0.5)
        b = Builder()
        _segment_tube(b, vm.add(hip, (0.0, 0.03, 0.0)), thigh_mid, l0, l0 * 0.9, 3, lw, (0, 0, 1, 1), (True, False))
        out["Leg%s01" % tag] = b
        b = Builder()
        _segment_tube(b, thigh_mid, knee, l0 * 0.9, l1 * 0.85, 3, lw, (0, 0, 1, 1))
        out["Leg%s02" % tag] = b
        b = Builder()
        _segment_tube(b, knee, shin_mid, l2, l3, 3, lw, (0, 0, 1, 1))
        out["Leg%s03" % tag] = b
        b = Builder()
        _segment_tube(b, shin_mid, vm.add(ankle, (0.0, -0.01, 0.0)), l3, l4, 3, lw, (0, 0, 1, 1), (False, True))
        out["Leg%s04" % tag] = b
        b = Builder()
        foot(b, side, foot_weights(side))
        out["Foot%s" % ("L" if side > 0 else "R")] = b

    neck_chain = [("Spine2", W("Spine2")), ("Neck", W("Neck")), ("Head", W("Head")),
                  ("Head", vm.add(W("Head"), (0.0, 0.1, 0.0)))]
    b = Builder()
    nb = vm.add(W("Neck"), (0.0, -0.06, -0.005))
    nt = vm.add(W("Head"), (0.0, 0.025, 0.005))
    _segment_tube(b, nb, nt, style.neck * 1.15, style.neck * 0.95, 5,
                  lambda p: chain_weights(p, neck_chain, 0.03), (0, 0, 1, 1), segments=14)
    out["Neck01"] = b
    return out
