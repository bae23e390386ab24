"""The head: a latitude-longitude face grid with lens-shaped eye and mouth
bands, ears, skin weights to the face bones, the 51 expression shapes and the
71 face shapes.

The surface is a function of longitude phi (degrees, 0 at the front, + on
the character's left) and latitude theta (degrees, + up). Texture
coordinates are linear in both, so the face texture is painted in the same
(phi, theta) space (textures.py): the painted lids and lips lie exactly on
vertex rows, which is what lets a blend shape close an eye or open the mouth
by moving rows.

Every shape is a remap of a vertex's (phi, theta), an offset along the
surface normal, a translation or a rotation, weighted by smooth region masks.
"""
import math

from . import vecmath as vm
from .meshkit import Builder, ellipsoid
from .names import BLEND_SHAPE_PREFIX, EXPRESSIONS, FACE_SHAPES, FACE_BONES

PHI_POS = [0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 33, 36, 40, 45, 52, 60, 70, 80, 90, 100, 112, 125, 140, 155,
           168, 180]
PHI = [-p for p in reversed(PHI_POS[1:])] + PHI_POS
THETA = [-90, -82, -74, -66, -60, -55, -50, -46, -42.5, -40.5, -38.5, -37.5, -35.5, -34, -31, -28, -25, -22, -19,
         -16, -12, -9, -6, -3.2, -1.6, 0, 1.6, 3.2, 6, 9, 12, 15, 18, 22, 27, 33, 40, 48, 56, 64, 72, 80, 90]

# Eye: columns |phi| 12..36, lid band rows nominal -3.2..3.2.
EYE_IN, EYE_OUT = 12.0, 36.0
EYE_BAND = 3.2
# Mouth: corners at |phi| 17, band rows nominal -37.5 (upper lip edge), -38.5 (lower lip edge).
MOUTH_HALF = 17.0
MOUTH_LINE = -38.0
MOUTH_UPPER_ROW = -37.5
MOUTH_LOWER_ROW = -38.5


def eye_t(a):
    return (a - EYE_IN) / (EYE_OUT - EYE_IN)


def lid_upper(a, tilt=0.5):
    t = vm.clamp(eye_t(a), 0.0, 1.0)
    return 3.3 * math.sin(math.pi * t ** 0.9) ** 0.55 + tilt * t


def lid_lower(a, tilt=0.5):
    t = vm.clamp(eye_t(a), 0.0, 1.0)
    return -2.5 * math.sin(math.pi * t) ** 0.8 + tilt * t


def mouth_open_half(a):
    """Half height of the mouth band at |phi| a (0 at the corners)."""
    if a <= MOUTH_HALF:
        return 0.5 * (1.0 - (a / MOUTH_HALF) ** 2)
    return 0.5 * vm.smoothstep(MOUTH_HALF, 30.0, a)


class HeadStyle:
    """Proportions of a head (metres, relative to the Head joint)."""

    def __init__(self, female):
        self.female = female
        self.centre = (0.0, 0.085, 0.02)
        self.rx = 0.075 if female else 0.078
        self.ry = 0.106 if female else 0.108
        self.rz_front = 0.093 if female else 0.095
        self.rz_back = 0.098 if female else 0.100
        self.jaw_taper = 0.27 if female else 0.17
        self.nose = 0.85 if female else 1.0
        self.lips = 1.0 if female else 0.85
        self.chin = 0.8 if female else 1.1
        self.tilt = 0.8 if female else 0.3


class Vertex:
    __slots__ = ("phi0", "tn", "phi", "theta", "d", "row", "col")


class Head:
    def __init__(self, style):
        self.s = style
        self.verts = []
        self.rows = []
        for i, tn in enumerate(THETA):
            row = []
            for j, ph in enumerate(PHI):
                v = Vertex()
                v.phi0, v.tn, v.row, v.col = float(ph), float(tn), i, j
                v.phi = float(ph)
                v.theta = self._rest_theta(abs(ph), float(tn))
                v.d = self.displacement(v.phi, v.theta)
                row.append(len(self.verts))
                self.verts.append(v)
            self.rows.append(row)

    # Rest geometry ---------------------------------------------------------

    def _rest_theta(self, a, tn):
        if EYE_IN <= a <= EYE_OUT and -EYE_BAND <= tn <= EYE_BAND:
            lo, up = lid_lower(a, self.s.tilt), lid_upper(a, self.s.tilt)
            return lo + (tn + EYE_BAND) / (2 * EYE_BAND) * (up - lo)
        if tn in (MOUTH_UPPER_ROW, MOUTH_LOWER_ROW):
            h = mouth_open_half(a)
            return MOUTH_LINE + (h if tn == MOUTH_UPPER_ROW else -h)
        return tn

    def base(self, phi, theta):
        """Point and outward normal of the smooth head surface."""
        s = self.s
        p, t = math.radians(phi), math.radians(theta)
        dx, dy, dz = math.sin(p) * math.cos(t), math.sin(t), math.cos(p) * math.cos(t)
        taper = vm.smoothstep(-5.0, -72.0, theta)
        rx = s.rx * (1.0 - s.jaw_taper * taper)
        if dz >= 0.0:
            rz = s.rz_front * (1.0 - 0.10 * vm.smoothstep(-35.0, -80.0, theta)) * (1.0 - 0.05 * vm.smoothstep(25.0, 70.0, theta))
        else:
            rz = s.rz_back * (1.0 - 0.50 * vm.smoothstep(-12.0, -75.0, theta))
        ry = s.ry if theta >= 0 else s.ry * 0.97
        c = s.centre
        point = (c[0] + dx * rx, c[1] + dy * ry, c[2] + dz * rz)
        normal = vm.normalize((dx / rx, dy / ry, dz / rz))
        return point, normal

    def displacement(self, phi, theta):
        """Features along the normal: nose, brows, eyes, cheeks, lips, chin."""
        s = self.s
        a = abs(phi)
        d = 0.0
        # Nose: a ridge from the brows to the tip, wings beside the tip.
        if -30.0 < theta < 12.0 and a < 16.0:
            ridge = 0.003 + 0.017 * vm.smoothstep(8.0, -17.0, theta)
            ridge *= 1.0 - vm.smoothstep(-19.0, -26.5, theta)
            width = 3.5 + 4.5 * vm.smoothstep(4.0, -20.0, theta)
            d += s.nose * ridge * vm.bump(phi, 0.0, width * 1.7)
            d += s.nose * 0.004 * vm.bump(phi, 0.0, 6.0) * vm.bump(theta, -18.0, 5.0)
            d += s.nose * 0.007 * vm.bump(a, 7.5, 4.5) * vm.bump(theta, -22.5, 4.5)
        # Eye sockets and the eyeballs inside the lids.
        if 4.0 < a < 46.0 and -14.0 < theta < 14.0:
            d -= 0.006 * vm.bump(a, 24.0, 20.0) * vm.bump(theta, 0.0, 12.0)
            if EYE_IN < a < EYE_OUT:
                up, lo = lid_upper(a, s.tilt), lid_lower(a, s.tilt)
                if lo <= theta <= up:
                    d += 0.005 * math.sin(math.pi * eye_t(a)) ** 0.5
        # Brow ridge.
        d += 0.004 * vm.bump(theta, 15.0, 9.0) * vm.band(a, 0.0, 34.0, 14.0)
        # Cheekbones.
        d += 0.004 * vm.bump(a, 42.0, 15.0) * vm.bump(theta, -10.0, 12.0)
        # Lips, with a crease at the mouth line.
        if -48.0 < theta < -28.0 and a < 24.0:
            d += s.lips * 0.006 * vm.bump(theta, -36.0, 2.5) * vm.band(a, 0.0, 11.0, 5.0)
            d += s.lips * 0.0065 * vm.bump(theta, -40.4, 2.8) * vm.band(a, 0.0, 10.0, 5.0)
            d -= 0.0015 * vm.bump(theta, MOUTH_LINE, 1.2) * vm.band(a, 0.0, MOUTH_HALF, 3.0)
            d -= 0.0015 * vm.bump(a, 0.0, 3.0) * vm.bump(theta, -31.0, 3.0)
        # Chin.
        d += s.chin * 0.007 * vm.bump(theta, -53.0, 9.0) * vm.band(a, 0.0, 10.0, 12.0)
        # Temples.
        d -= 0.003 * vm.bump(a, 72.0, 16.0) * vm.bump(theta, 18.0, 16.0)
        return d

    def point(self, phi, theta, d):
        p, n = self.base(phi, theta)
        return vm.add(p, vm.mul(n, d))

    def rest(self, v):
        return self.point(v.phi, v.theta, v.d)

    # Skin weights -----------------------------------------------------------

    def weights(self, v):
        a, th, phi = abs(v.phi), v.theta, v.phi
        left = vm.smoothstep(-2.0, 2.0, phi)
        right = 1.0 - left
        w = {}
        eye = vm.band(a, 10.0, 38.0, 5.0)
        w["eye_L"] = 0.45 * eye * vm.band(th, -5.0, 5.0, 5.0) * left
        w["eye_R"] = 0.45 * eye * vm.band(th, -5.0, 5.0, 5.0) * right
        w["eye_5_1_L"] = 0.35 * eye * vm.band(th, 1.0, 9.0, 4.0) * left
        w["eye_5_1_R"] = 0.35 * eye * vm.band(th, 1.0, 9.0, 4.0) * right
        w["eye_6_1_L"] = 0.35 * eye * vm.band(th, -9.0, -1.0, 4.0) * left
        w["eye_6_1_R"] = 0.35 * eye * vm.band(th, -9.0, -1.0, 4.0) * right
        w["eye_1_1"] = 0.4 * vm.band(a, 5.0, 13.0, 4.0) * vm.band(th, -6.0, 6.0, 4.0) * left
        w["eye_1_2"] = 0.4 * vm.band(a, 5.0, 13.0, 4.0) * vm.band(th, -6.0, 6.0, 4.0) * right
        w["nose_1_1"] = 0.7 * vm.band(a, 0.0, 8.0, 5.0) * vm.band(th, -27.0, 4.0, 4.0)
        w["mouth_1_1"] = 0.75 * vm.band(a, 0.0, 20.0, 8.0) * vm.band(th, -45.0, -31.0, 4.0)
        w["head_4_1"] = 0.7 * vm.smoothstep(-42.0, -56.0, th) * vm.band(a, 0.0, 60.0, 25.0)
        w["foreHead"] = 0.6 * vm.band(th, 22.0, 45.0, 8.0) * vm.band(a, 0.0, 45.0, 15.0)
        w["head_1_1"] = 0.5 * vm.band(a, 32.0, 75.0, 10.0) * vm.band(th, -32.0, -6.0, 8.0)
        w["hairAll"] = 0.8 * vm.smoothstep(40.0, 64.0, th)
        w["Neck"] = 0.5 * vm.smoothstep(-70.0, -90.0, th)
        w = {k: x for k, x in w.items() if x > 0.01}
        total = sum(w.values())
        if total > 0.9:
            w = {k: x * 0.9 / total for k, x in w.items()}
            total = 0.9
        w["Head"] = 1.0 - total
        return w

    # Shapes -----------------------------------------------------------------

    def shapes(self):
        """(name, function vertex -> new position or None), in mesh order."""
        ex = _expressions(self)
        fs = _face_shapes(self)
        out = []
        for n in EXPRESSIONS:
            out.append((BLEND_SHAPE_PREFIX + n, ex[n]))
        for n in FACE_SHAPES:
            out.append((BLEND_SHAPE_PREFIX + n, fs[n]))
        return out

    def moved(self, v, dphi=0.0, dtheta=0.0, dr=0.0, dxyz=None):
        p = self.point(v.phi + dphi, v.theta + dtheta, v.d + dr)
        if dxyz is not None:
            p = vm.add(p, dxyz)
        return p

    def jaw_weight(self, v):
        """How much of the jaw's turn a vertex follows (1 on the lower lip and
        chin, 0 on the upper lip, smooth on the cheeks)."""
        a, th = abs(v.phi), v.theta
        g = vm.smoothstep(-27.0, -47.0, th) * (1.0 - vm.smoothstep(65.0, 100.0, a))
        m = 1.0 - vm.smoothstep(10.0, 19.0, a)
        if v.tn <= MOUTH_LOWER_ROW:
            return g + (1.0 - g) * m
        return g * (1.0 - m)

    def jaw_turn(self, v, degrees, p=None):
        c = self.s.centre
        hinge = (0.0, c[1] - 0.03, c[2] - 0.012)
        w = self.jaw_weight(v)
        if w <= 1e-4:
            return p
        q = vm.quat_axis_angle((1.0, 0.0, 0.0), degrees * w)
        base = p if p is not None else self.rest(v)
        return vm.add(hinge, vm.quat_rotate(q, vm.sub(base, hinge)))

    # Building ---------------------------------------------------------------

    def build(self, face_material, body_material, head_joint_world, scale=1.0):
        """The head mesh in model space: the Head joint sits at
        `head_joint_world`, everything is then scaled by `scale` about the
        model origin (the root bone's scale)."""
        off = head_joint_world

        def place(p):
            return ((p[0] + off[0]) * scale, (p[1] + off[1]) * scale, (p[2] + off[2]) * scale)

        b = Builder()
        b.submesh()
        idx = []
        for v in self.verts:
            u = 0.5 + v.phi / 360.0
            t = 0.5 - v.theta / 180.0
            idx.append(b.vert(place(self.rest(v)), (u, t), self.weights(v)))
        c = self.s.centre

        def outward(i, j):
            v = self.verts[self.rows[i][j]]
            p, n = self.base(v.phi, v.theta)
            return n
        b.grid([[idx[k] for k in row] for row in self.rows], outward)
        grid_count = len(self.verts)
        # Ears, in the body skin material.
        b.submesh()
        for side in (1.0, -1.0):
            p, n = self.base(90.0 * side, -2.0)
            centre = vm.add(p, vm.mul(n, 0.003))
            q = vm.quat_mul(vm.quat_axis_angle((0.0, 1.0, 0.0), -12.0 * side), vm.quat_axis_angle((1.0, 0.0, 0.0), -14.0))
            ellipsoid(b, centre, (0.0065, 0.029, 0.019), rows=6, cols=10, uv_rect=(0.42, 0.42, 0.58, 0.58),
                      skin_fn=lambda _p: {"Head": 1.0}, rotation=q)
        ear_start = grid_count
        for i in range(ear_start, len(b.pos)):
            b.pos[i] = place(b.pos[i])
        md = b.to_mesh("head", [face_material, body_material], FACE_BONES)

        # Shapes: deltas of the grid vertices; ears stay.
        tris = [t for sm in md.submeshes for t in sm]
        adjacency, groups = _topology(md.positions, tris)
        rest = md.positions
        for name, fn in self.shapes():
            dp = [(0.0, 0.0, 0.0)] * len(rest)
            moved = {}
            for k, v in enumerate(self.verts):
                p = fn(v)
                if p is None:
                    continue
                p = place(p)
                d = vm.sub(p, rest[k])
                if abs(d[0]) + abs(d[1]) + abs(d[2]) > 1e-7:
                    dp[k] = d
                    moved[k] = p
            if not moved:
                raise ValueError("shape %s moves nothing" % name)
            dn = _normal_deltas(rest, md.normals, tris, adjacency, groups, moved)
            md.targets.append((name, dp, dn))
        return md


def _topology(positions, tris):
    adjacency = [[] for _ in positions]
    for t in range(0, len(tris), 3):
        for k in range(3):
            adjacency[tris[t + k]].append(t)
    by_place = {}
    for i, p in enumerate(positions):
        by_place.setdefault((round(p[0], 5), round(p[1], 5), round(p[2], 5)), []).append(i)
    groups = [None] * len(positions)
    for members in by_place.values():
        for i in members:
            groups[i] = members
    return adjacency, groups


def _normal_deltas(rest, normals, tris, adjacency, groups, moved):
    def pos(i):
        return moved.get(i, rest[i])

    touched = {}
    for k in moved:
        for t in adjacency[k]:
            for i in tris[t:t + 3]:
                for g in groups[i]:
                    touched[g] = True
    dn = [(0.0, 0.0, 0.0)] * len(rest)
    for i in sorted(touched):
        acc = [0.0, 0.0, 0.0]
        for g in groups[i]:
            for t in adjacency[g]:
                a, b, c = tris[t], tris[t + 1], tris[t + 2]
                n = vm.cross(vm.sub(pos(b), pos(a)), vm.sub(pos(c), pos(a)))
                acc[0] += n[0]
                acc[1] += n[1]
                acc[2] += n[2]
        n = vm.normalize(acc)
        if n == (0.0, 0.0, 0.0):
            continue
        d = vm.sub(n, normals[i])
        if abs(d[0]) + abs(d[1]) + abs(d[2]) > 1e-6:
            dn[i] = d
    return dn


# Region helpers ----------------------------------------------------------------

def _left(v):
    return vm.smoothstep(-3.0, 3.0, v.phi)


def _right(v):
    return 1.0 - _left(v)


def _sign(v):
    return 1.0 if v.phi > 0 else -1.0 if v.phi < 0 else 0.0


def _eye_cols(v, soft=0.0):
    return vm.band(abs(v.phi), EYE_IN, EYE_OUT, soft)


def _eye_sin(v):
    a = abs(v.phi)
    if not EYE_IN < a < EYE_OUT:
        return 0.0
    return math.sin(math.pi * eye_t(a))


def _in_band(v):
    return EYE_IN <= abs(v.phi) <= EYE_OUT and -EYE_BAND <= v.tn <= EYE_BAND


def _above_lid_k(tn):
    return {6.0: 0.55, 9.0: 0.25, 12.0: 0.08}.get(tn, 0.0)


def _below_lid_k(tn):
    return {-6.0: 0.5, -9.0: 0.2, -12.0: 0.05}.get(tn, 0.0)


def _lid_move(h, v, upper_amount, lower_amount, profile):
    """Moves the upper lid by `upper_amount` degrees and the lower lid by
    `lower_amount` at the columns `profile(v)` weighs; band rows between
    follow proportionally, rows outside the band follow partly."""
    w = profile(v)
    if w <= 0.0:
        return None
    tn = v.tn
    if _in_band(v):
        f = (tn + EYE_BAND) / (2 * EYE_BAND)
        dt = (lower_amount + (upper_amount - lower_amount) * f) * w
    elif tn > EYE_BAND:
        dt = upper_amount * _above_lid_k(tn) * w
    else:
        dt = lower_amount * _below_lid_k(tn) * w
    if dt == 0.0:
        return None
    return h.moved(v, dtheta=dt)


def _lip_mask(v, lo=-45.0, hi=-32.0, width=18.0):
    return vm.band(v.theta, lo, hi, 5.0) * vm.band(abs(v.phi), 0.0, width, 7.0)


def _upper_lip(v, lo=-37.5, hi=-32.0):
    if v.tn < MOUTH_UPPER_ROW:
        return 0.0
    return vm.band(v.theta, lo, hi, 2.5) * vm.band(abs(v.phi), 0.0, 14.0, 5.0)


def _lower_lip(v, lo=-45.0, hi=-38.5):
    if v.tn > MOUTH_LOWER_ROW:
        return 0.0
    return vm.band(v.theta, lo, hi, 3.0) * vm.band(abs(v.phi), 0.0, 14.0, 5.0)


def _corner(v, side):
    a = abs(v.phi)
    s = _left(v) if side > 0 else _right(v)
    return s * vm.bump(a, MOUTH_HALF, 11.0) * vm.bump(v.theta, MOUTH_LINE, 8.0)


def _brow(v, lo=6.0, hi=42.0):
    return vm.band(v.theta, 11.0, 22.0, 5.0) * vm.band(abs(v.phi), lo, hi, 5.0)


def _nose_wing(v):
    return vm.band(abs(v.phi), 4.0, 12.0, 3.0) * vm.band(v.theta, -27.0, -18.0, 4.0)


def _nose_tip(v):
    return vm.band(abs(v.phi), 0.0, 6.0, 3.0) * vm.band(v.theta, -23.0, -13.0, 4.0)


def _lower_face(v, lo=-90.0, hi=-40.0, width=50.0):
    return vm.band(v.theta, lo, hi, 12.0) * vm.band(abs(v.phi), 0.0, width, 25.0)


def _m(h, mask_fn, **kw):
    """A shape that moves a region by fixed amounts weighted by its mask."""
    def fn(v):
        w = mask_fn(v)
        if w <= 1e-4:
            return None
        args = {}
        for k, val in kw.items():
            if k == "dxyz":
                args[k] = vm.mul(val, w)
            elif callable(val):
                args[k] = val(v) * w
            else:
                args[k] = val * w
        return h.moved(v, **args)
    return fn


def _expressions(h):
    e = {}
    for side, tag, sidef in ((1.0, "L", _left), (-1.0, "R", _right)):
        def eye_side(v, sidef=sidef):
            return sidef(v)

        def blink(v, sidef=sidef):
            s = sidef(v)
            if s <= 0.0:
                return None
            a = abs(v.phi)
            tilt = h.s.tilt
            if _in_band(v):
                return h.moved(v, dtheta=(lid_lower(a, tilt) - v.theta) * s)
            k = _above_lid_k(v.tn)
            if k and 9.0 <= a <= 40.0:
                aa = vm.clamp(a, EYE_IN, EYE_OUT)
                gap = lid_upper(aa, tilt) - lid_lower(aa, tilt)
                fade = vm.band(a, EYE_IN, EYE_OUT, 5.0)
                return h.moved(v, dtheta=-gap * k * fade * s)
            return None
        e["eyeBlink_" + tag] = blink

        def look_v(amount, lid_follow, sidef=sidef):
            def fn(v):
                s = sidef(v) * _eye_sin(v)
                if s <= 0.0:
                    return None
                if _in_band(v):
                    inner = 1.0 - abs(v.tn) / EYE_BAND
                    lid = lid_follow if (v.tn > 0) == (amount > 0) else 0.0
                    dt = amount * inner + lid * (abs(v.tn) / EYE_BAND) * amount
                    return h.moved(v, dtheta=dt * s)
                return None
            return fn
        e["eyeLookDown_" + tag] = look_v(-1.6, 0.35)
        e["eyeLookUp_" + tag] = look_v(1.6, 0.35)

        def look_h(toward_nose, sidef=sidef, side=side):
            def fn(v):
                s = sidef(v) * _eye_sin(v)
                if s <= 0.0 or not _in_band(v):
                    return None
                dphi = (-side if toward_nose else side) * 5.0 * s
                return h.moved(v, dphi=dphi)
            return fn
        e["eyeLookIn_" + tag] = look_h(True)
        e["eyeLookOut_" + tag] = look_h(False)

        def squint(v, sidef=sidef):
            s = sidef(v)
            if s <= 0.0:
                return None
            base = _lid_move(h, v, 0.0, 1.6, lambda vv: _eye_sin(vv) ** 0.5)
            cheek = vm.band(abs(v.phi), 14.0, 42.0, 6.0) * vm.band(v.theta, -20.0, -5.0, 4.0)
            if base is None and cheek <= 0.0:
                return None
            p = base if base is not None else h.rest(v)
            if cheek > 0.0 and not _in_band(v):
                p = vm.add(p, vm.sub(h.moved(v, dtheta=1.2 * cheek), h.rest(v)))
            return vm.add(h.rest(v), vm.mul(vm.sub(p, h.rest(v)), s))
        e["eyeSquint_" + tag] = squint

        def wide(v, sidef=sidef):
            s = sidef(v)
            if s <= 0.0:
                return None
            p = _lid_move(h, v, 1.8, -0.3, lambda vv: _eye_sin(vv) ** 0.5 if EYE_IN < abs(vv.phi) < EYE_OUT else
                          0.5 * vm.band(abs(vv.phi), EYE_IN, EYE_OUT, 5.0))
            if p is None:
                return None
            return vm.add(h.rest(v), vm.mul(vm.sub(p, h.rest(v)), s))
        e["eyeWide_" + tag] = wide

        e["mouthSmile_" + tag] = _m(h, lambda v, side=side: _corner(v, side), dtheta=4.0,
                                     dphi=lambda v: 2.5 * _sign(v), dr=-0.001)
        e["mouthFrown_" + tag] = _m(h, lambda v, side=side: _corner(v, side), dtheta=-3.5,
                                     dphi=lambda v: 0.5 * _sign(v))
        e["mouthDimple_" + tag] = _m(h, lambda v, side=side: _corner(v, side), dphi=lambda v: 2.0 * _sign(v),
                                      dr=-0.003)
        e["mouthStretch_" + tag] = _m(h, lambda v, side=side: _corner(v, side), dphi=lambda v: 3.5 * _sign(v),
                                       dtheta=-1.5)
        e["mouthPress_" + tag] = _m(h, lambda v, sidef=sidef: sidef(v) * _lip_mask(v),
                                     dtheta=lambda v: 0.6 if v.tn <= MOUTH_LOWER_ROW else -0.3, dr=-0.002)
        e["mouthLowerDown_" + tag] = _m(h, lambda v, sidef=sidef: sidef(v) * _lower_lip(v, -47.0) *
                                         vm.band(abs(v.phi), 0.0, 12.0, 6.0), dtheta=-3.0)
        e["mouthUpperUp_" + tag] = _m(h, lambda v, sidef=sidef: sidef(v) * _upper_lip(v, -37.5, -30.0) *
                                       vm.band(abs(v.phi), 0.0, 12.0, 6.0), dtheta=2.5)
        e["browDown_" + tag] = _m(h, lambda v, sidef=sidef: sidef(v) * _brow(v),
                                   dtheta=lambda v: -3.0 + 1.0 * vm.smoothstep(8.0, 40.0, abs(v.phi)), dr=-0.001)
        e["browOuterUp_" + tag] = _m(h, lambda v, sidef=sidef: sidef(v) * _brow(v) *
                                      vm.smoothstep(18.0, 32.0, abs(v.phi)), dtheta=3.5)
        e["cheekSquint_" + tag] = _m(h, lambda v, sidef=sidef: sidef(v) * vm.band(abs(v.phi), 16.0, 45.0, 6.0) *
                                      vm.band(v.theta, -20.0, -5.0, 4.0) * (0.0 if _in_band(v) else 1.0),
                                      dtheta=2.0, dr=0.001)
        e["noseSneer_" + tag] = _m(h, lambda v, sidef=sidef: sidef(v) * vm.band(abs(v.phi), 3.0, 13.0, 3.0) *
                                    vm.band(v.theta, -27.0, -8.0, 4.0), dtheta=2.5, dr=0.001)

    e["jawForward"] = _m(h, h.jaw_weight, dxyz=(0.0, 0.0, 0.008))
    e["jawLeft"] = _m(h, h.jaw_weight, dxyz=(0.008, 0.0, 0.0))
    e["jawRight"] = _m(h, h.jaw_weight, dxyz=(-0.008, 0.0, 0.0))

    def jaw_open(v):
        return h.jaw_turn(v, 16.0)
    e["jawOpen"] = jaw_open

    def mouth_close(v):
        m = vm.band(abs(v.phi), 0.0, MOUTH_HALF, 5.0)
        if v.tn <= MOUTH_LOWER_ROW and m > 0.0:
            lip = vm.band(v.theta, -50.0, -38.5, 6.0)
            return h.moved(v, dtheta=1.0 * m * lip)
        up = _upper_lip(v)
        if up > 0.0:
            return h.moved(v, dtheta=-0.5 * up)
        return None
    e["mouthClose"] = mouth_close
    e["mouthFunnel"] = _m(h, _lip_mask, dr=0.006, dphi=lambda v: -0.25 * v.phi,
                          dtheta=lambda v: -1.2 if v.tn <= MOUTH_LOWER_ROW else 1.0 * (v.tn < -30))
    e["mouthPucker"] = _m(h, _lip_mask, dr=0.007, dphi=lambda v: -0.4 * v.phi)
    e["mouthLeft"] = _m(h, lambda v: _lip_mask(v, -50.0, -28.0, 24.0), dphi=4.0)
    e["mouthRight"] = _m(h, lambda v: _lip_mask(v, -50.0, -28.0, 24.0), dphi=-4.0)
    e["mouthRollLower"] = _m(h, _lower_lip, dr=-0.005, dtheta=1.0)
    e["mouthRollUpper"] = _m(h, _upper_lip, dr=-0.005, dtheta=-1.0)
    e["mouthShrugLower"] = _m(h, lambda v: _lower_lip(v, -56.0), dtheta=2.0, dr=0.002)
    e["mouthShrugUpper"] = _m(h, lambda v: _upper_lip(v, -37.5, -29.0), dtheta=1.5)
    e["browInnerUp"] = _m(h, lambda v: vm.band(v.theta, 11.0, 30.0, 6.0) * vm.band(abs(v.phi), 0.0, 14.0, 12.0),
                          dtheta=lambda v: 3.5 if v.theta < 22.0 else 1.5)
    e["cheekPuff"] = _m(h, lambda v: vm.bump(abs(v.phi), 42.0, 24.0) * vm.bump(v.theta, -32.0, 16.0), dr=0.010)
    return e


def _face_shapes(h):
    f = {}
    ups = lambda v: _eye_sin(v) ** 0.5
    inner = lambda v: ups(v) * (1.0 - vm.smoothstep(0.35, 0.65, eye_t(abs(v.phi))))
    outer = lambda v: ups(v) * vm.smoothstep(0.35, 0.65, eye_t(abs(v.phi)))
    mid = lambda v: ups(v) * vm.bump(eye_t(abs(v.phi)), 0.5, 0.4)

    def lids(up, lo, prof):
        return lambda v: _lid_move(h, v, up, lo, prof)
    f["eye_2_1_stare"] = lids(1.2, -0.8, ups)
    f["eye_2_2_close"] = lids(-0.9, 0.6, ups)
    f["eye_3_1_upper_mid_eyelid"] = lids(1.2, 0.0, mid)
    f["eye_3_6_upper_outer_eyelid_min"] = lids(-1.0, 0.0, outer)
    f["eye_3_2_upper_eyelid"] = lids(-0.9, 0.0, ups)
    f["eye_3_4_upper_outer_eyelid_max"] = lids(1.0, 0.0, outer)
    f["eye_3_5_upper_inner_eyelid_min"] = lids(-1.0, 0.0, inner)
    f["eye_3_3_upper_inner_eyelid_max"] = lids(1.0, 0.0, inner)
    f["eye_4_1_lower_eyelid_min"] = lids(0.0, 0.8, ups)
    f["eye_4_2_lower_eyelid_max"] = lids(0.0, -0.8, ups)
    f["eye_4_3_lower_Inner_eyelid_max"] = lids(0.0, -0.8, inner)
    f["eye_4_4_lower_outer_eyelid_max"] = lids(0.0, -0.8, outer)
    f["eye_4_5_lower_Inner_eyelid_min"] = lids(0.0, 0.8, inner)
    f["eye_4_6_lower_outter_eyelid_min"] = lids(0.0, 0.8, outer)

    bridge = lambda v: vm.band(abs(v.phi), 0.0, 6.0, 4.0) * vm.band(v.theta, -12.0, 10.0, 5.0)
    f["nose_5_2_bridge_min"] = _m(h, bridge, dr=-0.004)
    f["nose_5_1_bridge_max"] = _m(h, bridge, dr=0.004)
    f["nose_4_1_wings_width_min"] = _m(h, _nose_wing, dphi=lambda v: -1.8 * _sign(v))
    f["nose_3_4_wings_width_max"] = _m(h, _nose_wing, dphi=lambda v: 1.8 * _sign(v))
    f["nose_3_3_wings_down"] = _m(h, _nose_wing, dtheta=-1.5)
    f["nose_3_2_wings_up"] = _m(h, _nose_wing, dtheta=1.5)
    f["nose_3_1_tip_min"] = _m(h, _nose_tip, dr=-0.005)
    f["nose_2_5_tip_max"] = _m(h, _nose_tip, dr=0.005)
    f["nose_2_3_tip_width_min"] = _m(h, lambda v: vm.band(abs(v.phi), 0.0, 10.0, 3.0) *
                                     vm.band(v.theta, -25.0, -13.0, 4.0), dphi=lambda v: -0.3 * v.phi)
    f["nose_2_2_tip_down"] = _m(h, _nose_tip, dtheta=-1.5)
    f["nose_2_1_tip_up"] = _m(h, _nose_tip, dtheta=1.5)
    f["nose_2_4_max"] = _m(h, lambda v: vm.band(abs(v.phi), 0.0, 12.0, 4.0) * vm.band(v.theta, -28.0, 8.0, 4.0),
                           dr=0.003, dphi=lambda v: 0.15 * v.phi, dtheta=lambda v: 0.06 * (v.theta + 10.0))

    outer_b = lambda v: _brow(v) * vm.smoothstep(24.0, 34.0, abs(v.phi))
    mid_b = lambda v: _brow(v) * vm.bump(abs(v.phi), 23.0, 9.0)
    inner_b = lambda v: _brow(v) * (1.0 - vm.smoothstep(12.0, 20.0, abs(v.phi)))
    f["eyebrow_4_2_outter_min"] = _m(h, outer_b, dtheta=-2.0)
    f["eyebrow_4_1_outter_max"] = _m(h, outer_b, dtheta=2.0)
    f["eyebrow_3_2_mid_min"] = _m(h, mid_b, dtheta=-2.0)
    f["eyebrow_3_1_mid_max"] = _m(h, mid_b, dtheta=2.0)
    f["eyebrow_2_2_inner_corner_min"] = _m(h, inner_b, dtheta=-2.0)
    f["eyebrow_2_1_inner_corner_max"] = _m(h, inner_b, dtheta=2.0)
    f["eyebrow_1_4_spacing_max"] = _m(h, _brow, dphi=lambda v: 2.0 * _sign(v))
    f["eyebrow_1_3_spacing_min"] = _m(h, _brow, dphi=lambda v: -2.0 * _sign(v))
    f["eyebrow_1_2_up_min"] = _m(h, _brow, dtheta=-2.0)
    f["eyebrow_1_1_up_max"] = _m(h, _brow, dtheta=2.0)
    f["eyebrow_5_1_shorten"] = _m(h, lambda v: _brow(v) * vm.smoothstep(24.0, 36.0, abs(v.phi)),
                                  dphi=lambda v: -0.3 * (abs(v.phi) - 20.0) * _sign(v))

    up_lat = lambda v: _upper_lip(v, -37.5, -33.0) * vm.band(abs(v.phi), 5.0, 13.0, 3.0)
    up_mid = lambda v: _upper_lip(v, -37.5, -33.0) * vm.band(abs(v.phi), 0.0, 5.0, 3.0)
    lo_lat = lambda v: _lower_lip(v) * vm.band(abs(v.phi), 5.0, 13.0, 3.0)
    lo_mid = lambda v: _lower_lip(v) * vm.band(abs(v.phi), 0.0, 5.0, 3.0)
    f["mouth_5_4_lip_upper_tubercles_max"] = _m(h, up_lat, dr=0.003)
    f["mouth_5_3_lip_upper_tubercles_min"] = _m(h, up_lat, dr=-0.003)
    f["mouth_5_2_lip_tubercle_max"] = _m(h, up_mid, dr=0.003, dtheta=-0.4)
    f["mouth_5_1_lip_centural_tubercle_min"] = _m(h, up_mid, dr=-0.003)
    mouth = lambda v: _lip_mask(v, -46.0, -31.0, 20.0)
    f["mouth_4_4_width_max"] = _m(h, mouth, dphi=lambda v: 0.18 * v.phi)
    f["mouth_4_3_width_min"] = _m(h, mouth, dphi=lambda v: -0.15 * v.phi)
    both_corners = lambda v: _corner(v, 1.0) + _corner(v, -1.0)
    f["mouth_4_2_corner_down"] = _m(h, both_corners, dtheta=-2.0)
    f["mouth_4_1_corner_up"] = _m(h, both_corners, dtheta=2.0)
    f["mouth_3_4_lip_lowwer_tubercles_max"] = _m(h, lo_lat, dr=0.003)
    f["mouth_3_3_lip_lowwer_tubercles_min"] = _m(h, lo_lat, dr=-0.003)
    f["mouth_3_2_lip_lowwer_centrual_tubercles_max"] = _m(h, lo_mid, dr=0.003)
    f["mouth_3_1_lip_lowwer_thickness_min"] = _m(h, lambda v: _lower_lip(v, -45.0, -40.0) *
                                                 (0.0 if v.tn > -40.5 else 1.0), dtheta=1.0)
    edge = lambda v: (1.0 if v.tn in (-35.5, -34.0) else 0.0) * vm.band(abs(v.phi), 0.0, 14.0, 5.0)
    f["mouth_2_4_edge_upper_min"] = _m(h, edge, dtheta=-1.0)
    f["mouth_2_3_edge_upper_max"] = _m(h, edge, dtheta=1.0)
    bow = lambda v: (1.0 if v.tn in (-35.5, -34.0) else 0.0)
    f["mouth_2_2_lip_upper_CupidsBow_min"] = _m(h, lambda v: bow(v) * vm.bump(abs(v.phi), 4.0, 4.0), dtheta=-0.8)
    f["mouth_2_1_lip_upper_CupidsBow_max"] = _m(h, lambda v: bow(v) * (vm.bump(abs(v.phi), 4.0, 4.0) +
                                                                        vm.bump(abs(v.phi), 0.0, 2.5)),
                                                dtheta=lambda v: 0.8 if abs(v.phi) > 1.5 else -0.6)

    jaw_line = lambda v: vm.band(v.theta, -62.0, -30.0, 8.0) * vm.band(abs(v.phi), 40.0, 90.0, 15.0)
    f["head_8_4_face_jawLine_max"] = _m(h, jaw_line, dr=0.006)
    f["head_8_3_face_jawLine_min"] = _m(h, jaw_line, dr=-0.006)
    lobe = lambda v: vm.band(v.theta, -30.0, -10.0, 8.0) * vm.band(abs(v.phi), 65.0, 100.0, 12.0)
    f["head_8_2_earlobe_line_min"] = _m(h, lobe, dr=-0.005)
    f["head_8_1_earlobe_line_max"] = _m(h, lobe, dr=0.005)
    chin = lambda v: _lower_face(v, -90.0, -44.0, 30.0)
    jaw_front = lambda v: _lower_face(v, -90.0, -40.0, 50.0)
    f["head_7_4_jaw_backward"] = _m(h, jaw_front, dxyz=(0.0, 0.0, -0.006))
    f["head_7_3_jaw_forward"] = _m(h, jaw_front, dxyz=(0.0, 0.0, 0.006))
    f["head_7_2_chin_down"] = _m(h, chin, dxyz=(0.0, -0.006, 0.0))
    f["head_7_1_chin_up"] = _m(h, chin, dxyz=(0.0, 0.005, 0.0))
    chin_w = lambda v: _lower_face(v, -90.0, -45.0, 28.0)
    f["head_6_2_chin_width_max"] = _m(h, chin_w, dphi=lambda v: 0.25 * v.phi)
    f["head_6_1_chin_width_min"] = _m(h, chin_w, dphi=lambda v: -0.2 * v.phi)
    cheek = lambda v: vm.band(abs(v.phi), 30.0, 70.0, 10.0) * vm.band(v.theta, -36.0, -12.0, 8.0)
    f["head_5_2_cheek_max"] = _m(h, cheek, dr=0.005)
    f["head_5_1_cheek_min"] = _m(h, cheek, dr=-0.005)
    bone = lambda v: vm.band(abs(v.phi), 32.0, 55.0, 8.0) * vm.band(v.theta, -14.0, -2.0, 6.0) * (0.0 if _in_band(v) else 1.0)
    f["head_3_2_cheekBone_min"] = _m(h, bone, dr=-0.004)
    f["head_3_1_cheekBone_max"] = _m(h, bone, dr=0.004)
    sides = lambda v: vm.band(abs(v.phi), 35.0, 110.0, 20.0) * vm.band(v.theta, -60.0, 20.0, 15.0)
    def widen(amount):
        def fn(v):
            w = sides(v)
            return None if w <= 1e-4 else h.moved(v, dxyz=(amount * _sign(v) * w, 0.0, 0.0))
        return fn
    f["head_2_4_face_width_max"] = widen(0.006)
    f["head_2_3_face_width_min"] = widen(-0.006)
    low = lambda v: vm.smoothstep(-22.0, -60.0, v.theta) * vm.band(abs(v.phi), 0.0, 80.0, 25.0)
    f["head_2_2_jaw_up"] = _m(h, low, dxyz=(0.0, 0.006, 0.0))
    f["head_2_1_jaw_down"] = _m(h, low, dxyz=(0.0, -0.008, 0.0))
    return f
