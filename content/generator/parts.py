"""Parts that attach to the base skeleton by bone names: clothes, hair and
glasses. Each part template carries its own copy of the bones it is skinned
to, as a part exported from a modelling tool does."""
import math

from . import vecmath as vm
from . import skeleton as sk
from .body import (BodyStyle, arm_chain, foot, foot_weights, leg_chain, shoulder_cap, torso_rings, torso_weights)
from .head import Head, HeadStyle
from .meshkit import Builder, chain_weights, limb_rings, tube

W = sk.world

# Cloth atlas regions (u0, v0, u1, v1): every cloth material paints the same layout.
UV_TOP = (0.02, 0.02, 0.48, 0.48)
UV_BOTTOM = (0.52, 0.02, 0.98, 0.48)
UV_SHOES = (0.02, 0.52, 0.48, 0.98)
UV_TRIM = (0.52, 0.52, 0.98, 0.98)


def _arm_sleeve(b, style, side, grow, uv, to_wrist=True):
    pre = "Left" if side > 0 else "Right"
    ch = arm_chain(side)
    sw = lambda p: chain_weights(p, ch, 0.04)
    a0, a1, a2, a3, a4 = style.arm
    shoulder, elbow, wrist = W(pre + "Arm"), W(pre + "ForeArm"), W(pre + "Hand")
    end = vm.lerp(elbow, wrist, 1.0 if to_wrist else 0.35)
    down = vm.normalize(vm.sub(elbow, shoulder))
    fore = vm.normalize(vm.sub(end, elbow))
    pts = [vm.sub(shoulder, vm.mul(down, 0.02)), vm.add(shoulder, vm.mul(down, 0.01)), vm.lerp(shoulder, elbow, 0.5),
           vm.sub(elbow, vm.mul(down, 0.06)), vm.sub(elbow, vm.mul(down, 0.03)), elbow,
           vm.add(elbow, vm.mul(fore, 0.03)), vm.add(elbow, vm.mul(fore, 0.06)), vm.lerp(elbow, end, 0.6),
           vm.add(end, vm.mul(fore, -0.005))]
    radii = [a0 + grow, a0 + grow, (a0 + a1) * 0.5 + grow, a1 + grow * 1.05, a1 + grow, a1 + grow, a1 + grow,
             a2 + grow, (a2 + a3) * 0.5 + grow, a3 + grow + 0.006]
    tube(b, limb_rings(pts, radii, forward=(0.0, 0.0, 1.0)), 12, uv, sw)
    shoulder_cap(b, side, grow, uv)


def _leg_tube(b, style, side, grow, uv, top_y, bottom_y, flare=0.0):
    pre = "Left" if side > 0 else "Right"
    lc = leg_chain(side)
    l0, l1, l2, l3, l4 = style.leg
    hip, knee, ankle = W(pre + "UpLeg"), W(pre + "Leg"), W(pre + "Foot")
    pts, radii = [], []
    kn = knee[1]
    profile = [(top_y, l0 + 0.01), (hip[1] - 0.05, l0), (hip[1] - 0.12, l0 * 0.96), ((hip[1] + kn) * 0.5, l0 * 0.9),
               (kn + 0.10, l1 * 1.02), (kn + 0.06, l1), (kn + 0.03, l1 * 0.97), (kn, l1 * 0.95), (kn - 0.03, l2 * 1.02),
               (kn - 0.06, l2), (kn - 0.10, l2 * 0.98), ((kn + ankle[1]) * 0.5, l3), (bottom_y, l4 + flare)]
    for y, r in profile:
        if y > top_y or y < bottom_y:
            continue
        t = (hip[1] - y) / (hip[1] - ankle[1])
        x = hip[0] + (ankle[0] - hip[0]) * vm.clamp(t, 0.0, 1.0)
        z = hip[2] + (ankle[2] - hip[2]) * vm.clamp(t, 0.0, 1.0)
        pts.append((x, y, z))
        radii.append(r + grow)
    lw = lambda p: chain_weights(p, lc, 0.035)
    tube(b, limb_rings(pts, radii, forward=(0.0, 0.0, 1.0)), 12, uv, lw, cap_start=True)


def _shoe(b, side, grow, uv):
    foot(b, side, foot_weights(side), uv, grow=grow, sole=0.012, length=1.06)


def _skirt_weights(p):
    side = 1.0 if p[0] > 0 else -1.0
    pre = "Left" if side > 0 else "Right"
    t = vm.clamp((1.02 - p[1]) / 0.6, 0.0, 1.0)
    f = 0.75 * t * vm.smoothstep(0.0, 0.07, abs(p[0]))
    w = {"Hips": 1.0 - f}
    if f > 0:
        knee_f = vm.smoothstep(0.6, 1.0, t) * 0.3
        w[pre + "UpLeg"] = f * (1.0 - knee_f)
        if knee_f > 0:
            w[pre + "Leg"] = f * knee_f
    return w


def cloth_builder(female, kind):
    """One skinned mesh for a whole outfit, painted through the atlas."""
    style = BodyStyle(female)
    b = Builder()
    b.submesh()
    g = 0.012
    if not female or kind == "suit":
        # Shirt, tucked into the trousers; collar around the neck.
        rings = [r for r in style.torso if r[0] >= 0.96]
        top = torso_rings(rings, grow=g)
        c, e1, e2, r1, r2 = top[-1]
        top[-1] = (vm.add(c, (0.0, 0.028, 0.0)), e1, e2, style.neck + 0.006, style.neck + 0.005)
        tube(b, top, 16, UV_TOP, torso_weights)
        for side in (1.0, -1.0):
            _arm_sleeve(b, style, side, g, UV_TOP, to_wrist=True)
        # Trousers: waist band, seat, two legs.
        hip_rings = [r for r in style.torso if r[0] <= 1.0]
        hips = torso_rings(hip_rings, grow=g + 0.006)
        tube(b, hips, 16, UV_BOTTOM, torso_weights, cap_start=True)
        for side in (1.0, -1.0):
            _leg_tube(b, style, side, g + 0.006, UV_BOTTOM, W("Hips")[1] - 0.04, 0.075, flare=0.01)
        # Belt.
        y = hip_rings[-1][0]
        belt = [((0.0, y - 0.01, 0.0), (1.0, 0.0, 0.0), (0.0, 0.0, 1.0), hip_rings[-1][1] + g + 0.01,
                 hip_rings[-1][2] + g + 0.01),
                ((0.0, y + 0.02, 0.0), (1.0, 0.0, 0.0), (0.0, 0.0, 1.0), hip_rings[-1][1] + g + 0.008,
                 hip_rings[-1][2] + g + 0.008)]
        tube(b, belt, 16, UV_TRIM, torso_weights)
    else:
        # Blouse with sleeves, a long skirt, tights and flat shoes.
        rings = [r for r in style.torso if r[0] >= 0.98]
        top = torso_rings(rings, grow=g)
        c, e1, e2, r1, r2 = top[-1]
        top[-1] = (vm.add(c, (0.0, 0.02, 0.0)), e1, e2, style.neck + 0.008, style.neck + 0.007)
        tube(b, top, 16, UV_TOP, torso_weights)
        for side in (1.0, -1.0):
            _arm_sleeve(b, style, side, g, UV_TOP, to_wrist=True)
        skirt = []
        y0 = 1.04
        bottom = 0.34 if kind == "dress" else 0.44
        w0 = [r for r in style.torso if r[0] <= y0][-1]
        for i in range(6):
            t = i / 5.0
            y = y0 + (bottom - y0) * t
            hw = w0[1] + g + 0.02 + (0.27 - w0[1]) * (t ** 0.8) + 0.03 * math.sin(t * math.pi)
            hd = w0[2] + g + 0.02 + (0.20 - w0[2]) * (t ** 0.8)
            skirt.append(((0.0, y, 0.01), (1.0, 0.0, 0.0), (0.0, 0.0, 1.0), hw, hd))
        rows = tube(b, skirt, 24, UV_BOTTOM, _skirt_weights)
        # The inside of the skirt, seen from below.
        start = len(b.subs[0])
        tube(b, skirt, 24, UV_BOTTOM, _skirt_weights)
        inner = b.subs[0][start:]
        for k in range(0, len(inner), 3):
            inner[k + 1], inner[k + 2] = inner[k + 2], inner[k + 1]
        b.subs[0][start:] = inner
        for side in (1.0, -1.0):
            _leg_tube(b, style, side, 0.004, UV_TRIM, W("Hips")[1] - 0.03, 0.075)
        # Waist band.
        band = [((0.0, y0 + 0.025, 0.01), (1.0, 0.0, 0.0), (0.0, 0.0, 1.0), w0[1] + g + 0.022, w0[2] + g + 0.022),
                ((0.0, y0 - 0.02, 0.01), (1.0, 0.0, 0.0), (0.0, 0.0, 1.0), w0[1] + g + 0.025, w0[2] + g + 0.024)]
        tube(b, band, 24, UV_TRIM, torso_weights)
    for side in (1.0, -1.0):
        _shoe(b, side, 0.008, UV_SHOES)
    return b


# Hair --------------------------------------------------------------------------

class HairStyle:
    """A cap over the skull bounded by a hairline, with optional long back
    hair or a ponytail on spring bones."""

    def __init__(self, hairline, thickness, drape=0.0, ponytail=False, fringe=0.0):
        self.hairline = hairline    # [(|phi|, theta)], piecewise linear
        self.thickness = thickness  # metres at the crown
        self.drape = drape          # length of long hair below the nape (metres)
        self.ponytail = ponytail
        self.fringe = fringe        # extra drop of the front hairline at the middle (degrees)


def _hairline(style, phi):
    a = abs(phi)
    pts = style.hairline
    for (a0, t0), (a1, t1) in zip(pts, pts[1:]):
        if a0 <= a <= a1:
            f = (a - a0) / (a1 - a0)
            return t0 + (t1 - t0) * f
    return pts[-1][1]


SPRING_BONES = [("hair_spring_01", "hairAll", (0.0, -0.08, -0.11)),
                ("hair_spring_02", "hair_spring_01", (0.0, -0.09, -0.03)),
                ("hair_spring_03", "hair_spring_02", (0.0, -0.09, 0.0))]


def hair_builder(female, style):
    head = Head(HeadStyle(female))
    hw = W("Head")
    b = Builder()
    b.submesh()
    cols = 40
    rows = 14
    grid = []
    hair_w = lambda p: {"hairAll": 0.7, "Head": 0.3}
    for i in range(rows + 1):
        row = []
        for j in range(cols + 1):
            phi = -180.0 + 360.0 * j / cols
            line = _hairline(style, phi) - style.fringe * vm.bump(phi, 0.0, 40.0)
            t = i / rows
            theta = line + (90.0 - line) * (1.0 - (1.0 - t) ** 1.6)
            p, n = head.base(phi, theta)
            d = head.displacement(phi, theta)
            thick = style.thickness * (0.35 + 0.65 * vm.smoothstep(0.0, 0.35, t)) * (
                0.7 + 0.3 * vm.smoothstep(-40.0, 60.0, theta))
            if i == 0:
                thick = 0.002
            q = vm.add(vm.add(p, vm.mul(n, d + thick)), hw)
            row.append(b.vert(q, (j / cols, 1.0 - t), hair_w(q)))
        grid.append(row)
    centre = vm.add(head.s.centre, hw)
    b.grid(grid, lambda i, j: vm.sub(b.pos[grid[i][j]], centre))
    # The underside of the rim, so the edge has some thickness.
    rim = []
    for j in range(cols + 1):
        phi = -180.0 + 360.0 * j / cols
        line = _hairline(style, phi) - style.fringe * vm.bump(phi, 0.0, 40.0)
        p, n = head.base(phi, line)
        q = vm.add(vm.add(p, vm.mul(n, head.displacement(phi, line) - 0.002)), hw)
        rim.append(b.vert(q, (j / cols, 1.0), hair_w(q)))
    for j in range(cols):
        b.quad(rim[j], rim[j + 1], grid[0][j + 1], grid[0][j], (0.0, -1.0, 0.0))
    if style.drape > 0.0:
        _drape(b, head, hw, style)
    if style.ponytail:
        base = vm.add(hw, vm.add(sk.LOCAL["hairAll"], SPRING_BONES[0][2]))
        chain = [("hairAll", vm.add(hw, sk.LOCAL["hairAll"])), ("hair_spring_01", base)]
        p2 = vm.add(base, SPRING_BONES[1][2])
        p3 = vm.add(p2, SPRING_BONES[2][2])
        chain += [("hair_spring_02", p2), ("hair_spring_03", p3), ("hair_spring_03", vm.add(p3, (0.0, -0.06, 0.0)))]
        pts = [vm.add(base, (0.0, 0.02, 0.03)), base, vm.lerp(base, p2, 0.5), p2, vm.lerp(p2, p3, 0.5), p3,
               vm.add(p3, (0.0, -0.05, 0.0))]
        radii = [0.028, 0.03, 0.028, 0.025, 0.022, 0.017, 0.006]
        tube(b, limb_rings(pts, radii), 10, (0.3, 0.0, 0.7, 1.0), lambda p: chain_weights(p, chain, 0.03),
             cap_start=True, cap_end=True)
        # A band where the tail is tied.
        band = [(vm.add(base, (0.0, 0.012, 0.02)), (1.0, 0.0, 0.0), vm.normalize((0.0, -0.6, 0.8)), 0.033, 0.033),
                (vm.add(base, (0.0, -0.004, 0.0)), (1.0, 0.0, 0.0), vm.normalize((0.0, -0.6, 0.8)), 0.033, 0.033)]
        b.submesh()
        tube(b, band, 10, (0.0, 0.0, 1.0, 1.0), lambda p: {"hair_spring_01": 1.0})
    return b


def _drape(b, head, hw, style):
    """Long hair falling from the back of the head to the shoulder blades."""
    cols = 24
    rows = 8
    grid = []
    start_theta = -15.0
    for i in range(rows + 1):
        t = i / rows
        row = []
        for j in range(cols + 1):
            phi = 180.0 + (-95.0 + 190.0 * j / cols)
            phi = phi - 360.0 if phi > 180.0 else phi
            p, n = head.base(phi, start_theta)
            top = vm.add(vm.add(p, vm.mul(n, style.thickness * 0.9)), hw)
            flat = (top[0] * (1.0 + 0.25 * t), top[1] - style.drape * t, top[2] * (1.0 + 0.1 * t) - 0.04 * t)
            if i == 0:
                flat = top
            w = {"Head": 0.6 * (1.0 - t) + 0.1, "hairAll": 0.3 * (1.0 - t), "Neck": 0.6 * t}
            if t > 0.6:
                w["Spine2"] = 0.4 * (t - 0.6) / 0.4
            row.append(b.vert(flat, (j / cols, 0.5 + 0.5 * t), w))
        grid.append(row)
    centre = vm.add(vm.add(head.s.centre, hw), (0.0, -0.1, 0.02))

    def outward(i, j):
        p = b.pos[grid[i][j]]
        return (p[0] - centre[0], 0.0, p[2] - centre[2])
    b.grid(grid, outward)
    # Two-sided: the same sheet facing in.
    b.grid(grid, lambda i, j: vm.mul(outward(i, j), -1.0))


# Glasses --------------------------------------------------------------------

def glasses_builder(female, shape):
    """Two rims, a bridge and temples to the ears, all on the Head bone."""
    head = Head(HeadStyle(female))
    hw = W("Head")
    b = Builder()
    b.submesh()
    skin = lambda p: {"Head": 1.0}
    eye_p, _ = head.base(24.0, 0.0)
    z = eye_p[2] + 0.024
    rx, ry = (0.025, 0.0175) if shape == "round" else (0.027, 0.016)
    rim_r = 0.0024
    for side in (1.0, -1.0):
        cx = 0.031 * side
        cy = head.s.centre[1] + 0.001
        pts = []
        n = 20
        for k in range(n + 1):
            a = 2 * math.pi * k / n
            if shape == "round":
                ex, ey = rx * math.cos(a), ry * math.sin(a)
            else:
                c, s = math.cos(a), math.sin(a)
                ex = rx * math.copysign(abs(c) ** 0.6, c)
                ey = ry * math.copysign(abs(s) ** 0.6, s)
            pts.append(vm.add(hw, (cx + ex, cy + ey, z - 0.004 * (ex / rx) ** 2 * side * side)))
        rings = limb_rings(pts, [rim_r] * len(pts))
        tube(b, rings, 6, (0, 0, 1, 1), skin)
        # Temple: from the outer edge back to the ear, then down behind it.
        ear_p, _ = head.base(90.0 * side, 0.0)
        start = vm.add(hw, (cx + rx * side, cy + ry * 0.3, z - 0.006))
        mid = vm.add(hw, (ear_p[0] + 0.004 * side, cy + 0.004, ear_p[2] + 0.005))
        end = vm.add(mid, (-0.002 * side, -0.022, -0.018))
        tube(b, limb_rings([start, vm.lerp(start, mid, 0.5), mid, end], [0.0022] * 4), 6, (0, 0, 1, 1), skin,
             cap_end=True)
    bridge = [vm.add(hw, (0.031 - rx, head.s.centre[1] + 0.004, z)),
              vm.add(hw, (0.0, head.s.centre[1] + 0.008, z + 0.003)),
              vm.add(hw, (-0.031 + rx, head.s.centre[1] + 0.004, z))]
    tube(b, limb_rings(bridge, [0.0022] * 3), 6, (0, 0, 1, 1), skin)
    return b
