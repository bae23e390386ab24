"""Textures painted in code: faces (in the head's (phi, theta) space), skin,
hair, cloth atlases, and the scenes' surfaces."""
import math

from . import vecmath as vm
from .head import (EYE_IN, EYE_OUT, MOUTH_HALF, MOUTH_LINE, lid_lower, lid_upper, mouth_open_half)
from .png import Canvas

FACE_W, FACE_H = 1024, 512


def _to_px(phi, theta):
    return (0.5 + phi / 360.0) * FACE_W, (0.5 - theta / 180.0) * FACE_H


def _angles(x, y):
    return (x / FACE_W - 0.5) * 360.0, (0.5 - y / FACE_H) * 180.0


def _cov(dist, soft):
    """Coverage of an edge `dist` degrees inside a shape (negative: outside)."""
    return vm.clamp(0.5 + dist / soft, 0.0, 1.0)


def _mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


class FaceLook:
    def __init__(self, skin, lips, iris, brows, female, tilt, blush=0.0, stubble=0.0, seed=1):
        self.skin = skin
        self.lips = lips
        self.iris = iris
        self.brows = brows
        self.female = female
        self.tilt = tilt
        self.blush = blush
        self.stubble = stubble
        self.seed = seed


def face_texture(look):
    c = Canvas(FACE_W, FACE_H, look.skin)
    skin = look.skin
    # Soft shading: cheeks, jaw shadow or stubble, under the brows.
    for side in (1.0, -1.0):
        if look.blush > 0.0:
            cx, cy = _to_px(side * 38.0, -20.0)
            blush = _mix(skin, (0.93, 0.45, 0.45), 1.0)

            def blush_fn(x, y, cx=cx, cy=cy):
                d = math.hypot((x - cx) / 40.0, (y - cy) / 24.0)
                return (blush, look.blush * max(0.0, 1.0 - d) ** 2) if d < 1.0 else None
            c.shade(cx - 41, cy - 25, cx + 41, cy + 25, blush_fn)
    if look.stubble > 0.0:
        shade = _mix(skin, (0.35, 0.32, 0.32), 0.6)
        x0, y0 = _to_px(-75.0, -28.0)
        x1, y1 = _to_px(75.0, -66.0)

        def stub(x, y):
            ph, th = _angles(x, y)
            a = abs(ph)
            w = vm.smoothstep(-30.0, -42.0, th) * vm.band(a, 0.0, 70.0, 12.0)
            # Leave the lips clear.
            if a < 19.0 and -45.0 < th < -32.0:
                w *= 0.0
            return (shade, look.stubble * w) if w > 0 else None
        c.shade(x0, y0, x1, y1, stub)
    _paint_eyes(c, look)
    _paint_brows(c, look)
    _paint_nose(c, look)
    _paint_lips(c, look)
    return c


def _paint_eyes(c, look):
    tilt = look.tilt
    sclera = (0.96, 0.95, 0.93)
    lash = (0.12, 0.08, 0.07)
    lid_shadow = _mix(look.skin, (0.45, 0.30, 0.28), 0.45)
    for side in (1.0, -1.0):
        x0, y0 = _to_px(side * (EYE_IN - 3.0), 9.0)
        x1, y1 = _to_px(side * (EYE_OUT + 5.0), -6.0)
        xa, xb = min(x0, x1), max(x0, x1)
        icx = 24.0
        icy = 0.15 + tilt * 0.5

        def fn(x, y, side=side):
            ph, th = _angles(x, y)
            a = abs(ph)
            result = None
            # Eyelid crease and shadow above the lid.
            if EYE_IN - 2.0 < a < EYE_OUT + 3.0:
                aa = vm.clamp(a, EYE_IN, EYE_OUT)
                up = lid_upper(aa, tilt)
                crease = up + 2.6 * math.sin(math.pi * vm.clamp((a - EYE_IN + 2) / (EYE_OUT - EYE_IN + 4), 0, 1)) ** 0.5
                k = max(0.0, 1.0 - abs(th - crease) / 0.8) * 0.5
                if th > up and k > 0:
                    result = (lid_shadow, k)
            if not (EYE_IN - 0.5 < a < EYE_OUT + 4.0):
                return result
            aa = vm.clamp(a, EYE_IN, EYE_OUT)
            up, lo = lid_upper(aa, tilt), lid_lower(aa, tilt)
            inside = min(th - lo, up - th)
            colour, alpha = None, 0.0
            if EYE_IN < a < EYE_OUT and inside > -0.3:
                # Sclera, iris, pupil, highlight.
                dx = (a - icx) * 1.36
                dy = (th - icy) * 1.88
                r = math.hypot(dx, dy)
                if r < 2.1:
                    colour = (0.04, 0.03, 0.03)
                elif r < 5.6:
                    ring = (r - 2.1) / 3.5
                    colour = _mix(look.iris, tuple(v * 0.55 for v in look.iris), ring ** 2)
                else:
                    colour = _mix(sclera, (0.85, 0.8, 0.8), vm.smoothstep(6.0, 14.0, r))
                hl = math.hypot(dx + 1.6 * side, dy - 1.6)
                if hl < 1.0:
                    colour = _mix(colour, (1.0, 1.0, 1.0), 0.85)
                # Upper lid shadow on the eyeball.
                colour = _mix(colour, tuple(v * 0.6 for v in colour), vm.smoothstep(up - 1.2, up, th) * 0.6)
                alpha = _cov(inside, 0.35)
            # Lash line along the upper lid, thicker and winged for the women.
            thick = 0.75 if look.female else 0.45
            wing = 0.0
            if look.female and a > EYE_OUT - 4.0:
                wing = (a - (EYE_OUT - 4.0)) * 0.12
            d_lash = th - up
            if -0.25 < d_lash < thick + wing and (EYE_IN - 0.3 < a < EYE_OUT + (3.0 if look.female else 0.5)):
                end = 1.0 - vm.smoothstep(EYE_OUT + (1.5 if look.female else -0.5), EYE_OUT + (3.0 if look.female else 0.5), a)
                colour = lash if colour is None else _mix(colour, lash, 1.0)
                alpha = max(alpha, 0.95 * end * _cov(min(d_lash + 0.25, thick + wing - d_lash), 0.3))
            d_low = lo - th
            if -0.1 < d_low < 0.4 and EYE_IN < a < EYE_OUT:
                colour = _mix(colour if colour is not None else look.skin, (0.35, 0.22, 0.2), 0.7)
                alpha = max(alpha, 0.6)
            if colour is None:
                return result
            return colour, alpha
        c.shade(xa, y0, xb, y1, fn)


def brow_line(a, female):
    """Centre latitude and half thickness of the brow at |phi| a."""
    t = vm.clamp((a - 8.0) / 32.0, 0.0, 1.0)
    centre = 15.4 + 2.0 * math.sin(math.pi * (t ** 0.8)) - 0.6 * t
    half = (1.35 - 0.8 * t) if not female else (0.85 - 0.45 * t)
    return centre, half


def _paint_brows(c, look):
    for side in (1.0, -1.0):
        x0, y0 = _to_px(side * 6.0, 21.0)
        x1, y1 = _to_px(side * 42.0, 11.0)
        xa, xb = min(x0, x1), max(x0, x1)

        def fn(x, y):
            ph, th = _angles(x, y)
            a = abs(ph)
            if not 7.5 < a < 41.0:
                return None
            centre, half = brow_line(a, look.female)
            d = half - abs(th - centre)
            ends = vm.smoothstep(7.5, 10.0, a) * (1.0 - vm.smoothstep(38.0, 41.0, a))
            alpha = _cov(d, 0.35) * ends * 0.92
            if alpha <= 0:
                return None
            # A few hair strokes.
            stroke = 0.85 + 0.15 * math.sin(a * 7.0 + th * 3.0)
            return tuple(v * stroke for v in look.brows), alpha
        c.shade(xa, y0, xb, y1, fn)


def _paint_nose(c, look):
    dark = _mix(look.skin, (0.25, 0.12, 0.1), 0.75)
    for side in (1.0, -1.0):
        cx, cy = _to_px(side * 5.0, -25.3)
        c.ellipse(cx, cy, 4.5, 2.2, dark + (0.85,), soft=1.5)
    shade = _mix(look.skin, (0.5, 0.35, 0.3), 0.35)
    for side in (1.0, -1.0):
        x0, y0 = _to_px(side * 3.0, 6.0)
        x1, y1 = _to_px(side * 11.0, -24.0)
        xa, xb = min(x0, x1), max(x0, x1)

        def fn(x, y):
            ph, th = _angles(x, y)
            w = vm.bump(abs(ph), 7.0, 3.0) * vm.band(th, -22.0, 2.0, 4.0) * 0.25
            return (shade, w) if w > 0.01 else None
        c.shade(xa, y0, xb, y1, fn)


def lip_edges(a):
    """Upper edge of the upper lip and lower edge of the lower lip at |phi| a."""
    f = max(0.0, 1.0 - (a / (MOUTH_HALF + 0.5)) ** 2.2)
    bow = 0.55 * vm.bump(a, 4.0, 3.2) - 0.35 * vm.bump(a, 0.0, 1.8)
    top = MOUTH_LINE + (3.6 + bow) * f ** 0.55
    bottom = MOUTH_LINE - 4.4 * f ** 0.6
    return top, bottom


def _paint_lips(c, look):
    x0, y0 = _to_px(-(MOUTH_HALF + 2.0), -32.0)
    x1, y1 = _to_px(MOUTH_HALF + 2.0, -44.0)
    dark = (0.22, 0.06, 0.07)

    def fn(x, y):
        ph, th = _angles(x, y)
        a = abs(ph)
        if a > MOUTH_HALF + 1.0:
            return None
        top, bottom = lip_edges(a)
        h = mouth_open_half(a) if a <= MOUTH_HALF else 0.0
        if MOUTH_LINE - h - 0.05 <= th <= MOUTH_LINE + h + 0.05 and a < MOUTH_HALF:
            return dark, 1.0
        d = min(th - bottom, top - th)
        if d <= -0.4:
            return None
        upper = th > MOUTH_LINE
        col = look.lips if not upper else tuple(v * 0.9 for v in look.lips)
        # Lighter in the middle of the lower lip.
        if not upper:
            col = _mix(col, (1.0, 0.8, 0.8), 0.25 * vm.bump(th, MOUTH_LINE - 2.4, 1.6) * vm.bump(a, 0.0, 9.0))
        return col, _cov(d, 0.5) * 0.95
    c.shade(x0, y0, x1, y1, fn)


def skin_texture(skin, seed, size=256):
    c = Canvas(size, size, skin)
    c.noise(0.015, seed)
    return c


def flat(color, size=8):
    return Canvas(size, size, color)


def hair_texture(color, seed, size=(128, 256)):
    """Strands: stripes of lighter and darker hair along v."""
    w, h = size
    c = Canvas(w, h, color)
    state = seed
    for x in range(w):
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        k = 0.75 + 0.5 * ((state >> 8) % 1000) / 1000.0
        col = tuple(vm.clamp(v * k, 0.0, 1.0) for v in color)
        for y in range(h):
            shade = 0.9 + 0.1 * math.sin(y * 0.15 + x * 0.3)
            c.blend(x, y, tuple(v * shade for v in col), 0.7)
    return c


def cloth_atlas(top, bottom, shoes, trim, seed, pattern="plain", size=256):
    """The cloth atlas: top (shirt / blouse), bottom (trousers / skirt),
    shoes, trim (belt, waist band, tights), in the quadrants the cloth
    meshes map."""
    c = Canvas(size, size, top)
    half = size // 2
    c.rect(half, 0, size, half, bottom)
    c.rect(0, half, half, size, shoes)
    c.rect(half, half, size, size, trim)
    if pattern == "stripes":
        dark = tuple(v * 0.8 for v in top)
        for y in range(0, half, 16):
            c.rect(0, y, half, y + 6, dark)
    elif pattern == "checks":
        dark = tuple(v * 0.82 for v in top)
        for y in range(0, half, 16):
            for x in range(0, half, 16):
                if (x // 16 + y // 16) % 2 == 0:
                    c.rect(x, y, x + 16, y + 16, dark)
    elif pattern == "dots":
        light = tuple(min(1.0, v * 1.35 + 0.1) for v in top)
        for y in range(6, half, 16):
            for x in range(6 + (y // 16 % 2) * 8, half, 16):
                c.ellipse(x, y, 3, 3, light)
    # Seams and soles.
    c.rect(0, half + half // 2 + 20, half, size, tuple(v * 0.45 for v in shoes))
    c.noise(0.03, seed)
    return c
