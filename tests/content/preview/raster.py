"""A small z-buffered triangle rasteriser: perspective camera, textured or
coloured triangles, Lambert plus ambient light, PNG output."""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "content"))
from generator import vecmath as vm  # noqa: E402
from generator.png import encode_png  # noqa: E402


class Texture:
    def __init__(self, width, height, rgba):
        self.w, self.h, self.px = width, height, rgba

    def sample(self, u, v):
        x = int((u % 1.0) * self.w) % self.w
        y = int((v % 1.0) * self.h) % self.h
        o = (y * self.w + x) * 4
        p = self.px
        return (p[o] / 255.0, p[o + 1] / 255.0, p[o + 2] / 255.0)


class Camera:
    """Looks from `eye` at `target`; `fov` vertical, degrees."""

    def __init__(self, eye, target, fov=35.0, up=(0.0, 1.0, 0.0)):
        self.eye = eye
        f = vm.normalize(vm.sub(target, eye))
        r = vm.normalize(vm.cross(f, up))
        u = vm.cross(r, f)
        self.f, self.r, self.u = f, r, u
        self.fov = fov

    @staticmethod
    def from_pose(position, forward, fov):
        return Camera(position, vm.add(position, forward), fov)


class Raster:
    def __init__(self, width, height, background=(0.92, 0.93, 0.95)):
        self.w, self.h = width, height
        self.color = [background] * (width * height)
        self.depth = [1e30] * (width * height)
        self.light = vm.normalize((-0.4, 0.8, 0.6))
        self.ambient = 0.45

    def draw(self, cam, positions, normals, uvs, tris, texture=None, color=(1.0, 1.0, 1.0), double_sided=False):
        w, h = self.w, self.h
        scale = 0.5 * h / math.tan(math.radians(cam.fov) * 0.5)
        proj = []
        for p in positions:
            d = vm.sub(p, cam.eye)
            z = vm.dot(d, cam.f)
            if z <= 0.02:
                proj.append(None)
                continue
            proj.append((w * 0.5 + vm.dot(d, cam.r) * scale / z, h * 0.5 - vm.dot(d, cam.u) * scale / z, z))
        light = self.light
        for k in range(0, len(tris), 3):
            ia, ib, ic = tris[k], tris[k + 1], tris[k + 2]
            pa, pb, pc = proj[ia], proj[ib], proj[ic]
            if pa is None or pb is None or pc is None:
                continue
            area = (pb[0] - pa[0]) * (pc[1] - pa[1]) - (pb[1] - pa[1]) * (pc[0] - pa[0])
            # Front faces are counter-clockwise in the world; the screen's y
            # points down, so they come out clockwise here (area < 0).
            if area >= 0 and not double_sided:
                continue
            if area == 0:
                continue
            xmin = max(0, int(min(pa[0], pb[0], pc[0])))
            xmax = min(w - 1, int(max(pa[0], pb[0], pc[0])) + 1)
            ymin = max(0, int(min(pa[1], pb[1], pc[1])))
            ymax = min(h - 1, int(max(pa[1], pb[1], pc[1])) + 1)
            if xmin > xmax or ymin > ymax:
                continue
            na, nb, nc = normals[ia], normals[ib], normals[ic]
            flip = -1.0 if area > 0 else 1.0
            la = max(0.0, flip * vm.dot(na, light))
            lb = max(0.0, flip * vm.dot(nb, light))
            lc = max(0.0, flip * vm.dot(nc, light))
            if uvs is not None and texture is not None:
                ua, ub, uc = uvs[ia], uvs[ib], uvs[ic]
            iza, izb, izc = 1.0 / pa[2], 1.0 / pb[2], 1.0 / pc[2]
            inv = 1.0 / area
            depth, col = self.depth, self.color
            amb = self.ambient
            for y in range(ymin, ymax + 1):
                py = y + 0.5
                row = y * w
                for x in range(xmin, xmax + 1):
                    px = x + 0.5
                    w0 = ((pb[0] - px) * (pc[1] - py) - (pb[1] - py) * (pc[0] - px)) * inv
                    w1 = ((pc[0] - px) * (pa[1] - py) - (pc[1] - py) * (pa[0] - px)) * inv
                    w2 = 1.0 - w0 - w1
                    if w0 < 0 or w1 < 0 or w2 < 0:
                        continue
                    iz = w0 * iza + w1 * izb + w2 * izc
                    z = 1.0 / iz
                    o = row + x
                    if z >= depth[o]:
                        continue
                    depth[o] = z
                    lum = amb + (1.0 - amb) * (w0 * la + w1 * lb + w2 * lc)
                    if texture is not None and uvs is not None:
                        b0, b1, b2 = w0 * iza * z, w1 * izb * z, w2 * izc * z
                        t = texture.sample(b0 * ua[0] + b1 * ub[0] + b2 * uc[0], b0 * ua[1] + b1 * ub[1] + b2 * uc[1])
                        c = (t[0] * color[0], t[1] * color[1], t[2] * color[2])
                    else:
                        c = color
                    col[o] = (c[0] * lum, c[1] * lum, c[2] * lum)

    def png(self, downsample=1):
        w, h = self.w // downsample, self.h // downsample
        out = bytearray(w * h * 4)
        n = downsample * downsample
        for y in range(h):
            for x in range(w):
                r = g = b = 0.0
                for dy in range(downsample):
                    for dx in range(downsample):
                        c = self.color[(y * downsample + dy) * self.w + x * downsample + dx]
                        r += c[0]
                        g += c[1]
                        b += c[2]
                o = (y * w + x) * 4
                out[o] = max(0, min(255, int(r / n * 255)))
                out[o + 1] = max(0, min(255, int(g / n * 255)))
                out[o + 2] = max(0, min(255, int(b / n * 255)))
                out[o + 3] = 255
        return encode_png(w, h, out)
