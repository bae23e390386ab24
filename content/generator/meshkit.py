"""Building meshes: vertices with skin weights, oriented triangles, tubes,
boxes, ellipsoids and grids, smooth normals, and conversion to MeshData."""
import math

from . import vecmath as vm
from .model import MeshData


class Builder:
    """Collects vertices (position, uv, skin weights by joint name) and
    triangles per sub-mesh. Triangles are oriented counter-clockwise seen from
    the side their `hint` points to (glTF's front faces)."""

    def __init__(self):
        self.pos = []
        self.uv = []
        self.skin = []
        self.subs = []  # [ [indices], ... ]
        self.current = -1

    def submesh(self):
        self.subs.append([])
        self.current = len(self.subs) - 1
        return self.current

    def vert(self, p, uv=(0.0, 0.0), skin=None):
        self.pos.append(tuple(p))
        self.uv.append(tuple(uv))
        self.skin.append(skin or {})
        return len(self.pos) - 1

    def tri(self, a, b, c, hint=None):
        if self.current < 0:
            self.submesh()
        if hint is not None:
            pa, pb, pc = self.pos[a], self.pos[b], self.pos[c]
            n = vm.cross(vm.sub(pb, pa), vm.sub(pc, pa))
            if vm.dot(n, hint) < 0.0:
                b, c = c, b
        self.subs[self.current].extend((a, b, c))

    def quad(self, a, b, c, d, hint=None):
        """a-b-c-d around the quad."""
        self.tri(a, b, c, hint)
        self.tri(a, c, d, hint)

    def grid(self, rows, outward, closed_u=False):
        """Triangles over a grid of vertex indices rows[i][j]; `outward(i, j)`
        gives the side the front faces look to at cell (i, j)."""
        for i in range(len(rows) - 1):
            r0, r1 = rows[i], rows[i + 1]
            n = len(r0) if closed_u else len(r0) - 1
            for j in range(n):
                j1 = (j + 1) % len(r0)
                hint = outward(i, j)
                self.quad(r0[j], r0[j1], r1[j1], r1[j], hint)

    def append(self, other, offset_skin=None):
        base = len(self.pos)
        self.pos.extend(other.pos)
        self.uv.extend(other.uv)
        self.skin.extend(other.skin)
        for s in other.subs:
            self.subs.append([i + base for i in s])
        self.current = len(self.subs) - 1

    def transform(self, fn):
        self.pos = [fn(p) for p in self.pos]

    def to_mesh(self, name, materials, joint_names=None, normals=None):
        md = MeshData(name)
        md.positions = list(self.pos)
        md.uvs = list(self.uv)
        md.submeshes = [list(s) for s in self.subs]
        md.materials = list(materials)
        md.normals = normals if normals is not None else smooth_normals(self.pos, md.submeshes)
        if joint_names is not None:
            index = {n: i for i, n in enumerate(joint_names)}
            for s in self.skin:
                items = sorted(((w, n) for n, w in s.items() if w > 1e-4), key=lambda t: (-t[0], index[t[1]]))[:4]
                total = sum(w for w, _ in items)
                if total <= 0.0:
                    raise ValueError("%s: a vertex without skin weights" % name)
                j = [index[n] for _, n in items] + [0] * (4 - len(items))
                w = [wt / total for wt, _ in items] + [0.0] * (4 - len(items))
                md.joints.append(tuple(j))
                md.weights.append(tuple(w))
        return md


def smooth_normals(positions, submeshes, weld=True):
    """Area-weighted vertex normals; with `weld`, vertices at the same place
    (uv seams) share one normal."""
    acc = [[0.0, 0.0, 0.0] for _ in positions]
    for sm in submeshes:
        for k in range(0, len(sm), 3):
            a, b, c = sm[k], sm[k + 1], sm[k + 2]
            pa, pb, pc = positions[a], positions[b], positions[c]
            n = vm.cross(vm.sub(pb, pa), vm.sub(pc, pa))
            for i in (a, b, c):
                acc[i][0] += n[0]
                acc[i][1] += n[1]
                acc[i][2] += n[2]
    if weld:
        groups = {}
        for i, p in enumerate(positions):
            key = (round(p[0], 5), round(p[1], 5), round(p[2], 5))
            groups.setdefault(key, []).append(i)
        for members in groups.values():
            if len(members) > 1:
                s = [sum(acc[i][k] for i in members) for k in range(3)]
                for i in members:
                    acc[i] = list(s)
    out = []
    for a in acc:
        n = vm.normalize(a)
        out.append(n if n != (0.0, 0.0, 0.0) else (0.0, 1.0, 0.0))
    return out


def frame_for(axis):
    """Two unit vectors perpendicular to `axis` (and each other)."""
    a = vm.normalize(axis)
    ref = (0.0, 0.0, 1.0) if abs(a[2]) < 0.9 else (1.0, 0.0, 0.0)
    e1 = vm.normalize(vm.cross(ref, a))
    e2 = vm.cross(a, e1)
    return e1, e2


def tube(b, rings, segments, uv_rect=(0.0, 0.0, 1.0, 1.0), skin_fn=None, cap_start=False, cap_end=False,
         phase=0.0):
    """A tube through rings (centre, e1, e2, r1, r2): ring k has points
    centre + r1 cos(a) e1 + r2 sin(a) e2. u runs around, v along."""
    u0, v0, u1, v1 = uv_rect
    rows = []
    n = len(rings)
    for i, (c, e1, e2, r1, r2) in enumerate(rings):
        row = []
        for j in range(segments + 1):
            a = 2.0 * math.pi * j / segments + phase
            p = vm.add(c, vm.add(vm.mul(e1, r1 * math.cos(a)), vm.mul(e2, r2 * math.sin(a))))
            uv = (u0 + (u1 - u0) * j / segments, v0 + (v1 - v0) * i / max(1, n - 1))
            row.append(b.vert(p, uv, skin_fn(p) if skin_fn else None))
        rows.append(row)

    def outward(i, j):
        c = vm.lerp(rings[i][0], rings[i + 1][0], 0.5)
        p = b.pos[rows[i][j]]
        return vm.sub(p, c)

    b.grid(rows, outward)
    for cap, idx, sign in ((cap_start, 0, -1.0), (cap_end, n - 1, 1.0)):
        if not cap:
            continue
        c = rings[idx][0]
        other = rings[1][0] if idx == 0 else rings[n - 2][0]
        axis = vm.normalize(vm.sub(c, other))
        centre = b.vert(c, (0.5 * (u0 + u1), v0 if idx == 0 else v1), skin_fn(c) if skin_fn else None)
        ring = rows[idx]
        for j in range(segments):
            b.tri(centre, ring[j], ring[j + 1], axis)
    return rows


def limb_rings(points, radii, squash=1.0, forward=None):
    """Rings along a polyline: radii are (r1, r2) or r per point; e2 points
    as close to `forward` as it can (the front of the limb)."""
    rings = []
    for i, c in enumerate(points):
        if i == 0:
            axis = vm.sub(points[1], points[0])
        elif i == len(points) - 1:
            axis = vm.sub(points[-1], points[-2])
        else:
            axis = vm.sub(points[i + 1], points[i - 1])
        axis = vm.normalize(axis)
        if forward is not None:
            f = vm.sub(forward, vm.mul(axis, vm.dot(forward, axis)))
            if vm.length(f) < 1e-6:
                e1, e2 = frame_for(axis)
            else:
                e2 = vm.normalize(f)
                e1 = vm.cross(e2, axis)
        else:
            e1, e2 = frame_for(axis)
        r = radii[i]
        r1, r2 = (r, r * squash) if not isinstance(r, tuple) else r
        rings.append((c, e1, e2, r1, r2))
    return rings


def ellipsoid(b, centre, radii, rows=10, cols=16, uv_rect=(0.0, 0.0, 1.0, 1.0), skin_fn=None, rotation=None):
    u0, v0, u1, v1 = uv_rect
    grid = []
    for i in range(rows + 1):
        th = math.pi * (i / rows - 0.5)
        row = []
        for j in range(cols + 1):
            ph = 2.0 * math.pi * j / cols
            d = (math.cos(th) * math.sin(ph) * radii[0], math.sin(th) * radii[1], math.cos(th) * math.cos(ph) * radii[2])
            if rotation is not None:
                d = vm.quat_rotate(rotation, d)
            p = vm.add(centre, d)
            row.append(b.vert(p, (u0 + (u1 - u0) * j / cols, v1 - (v1 - v0) * i / rows), skin_fn(p) if skin_fn else None))
        grid.append(row)
    b.grid(grid, lambda i, j: vm.sub(b.pos[grid[i][j]], centre) if i > 0 else vm.sub(b.pos[grid[i + 1][j]], centre))
    return grid


def box(b, centre, half, uv_rect=(0.0, 0.0, 1.0, 1.0), skin_fn=None, rotation=None, bevel_uv=False):
    """An axis box (rotated by `rotation`), four vertices per face."""
    u0, v0, u1, v1 = uv_rect
    cx, cy, cz = centre
    hx, hy, hz = half
    faces = [((1, 0, 0), (0, 0, -1), (0, 1, 0)), ((-1, 0, 0), (0, 0, 1), (0, 1, 0)),
             ((0, 1, 0), (1, 0, 0), (0, 0, -1)), ((0, -1, 0), (1, 0, 0), (0, 0, 1)),
             ((0, 0, 1), (1, 0, 0), (0, 1, 0)), ((0, 0, -1), (-1, 0, 0), (0, 1, 0))]
    for n, t, s in faces:
        corners = []
        for a, bb in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
            d = (n[0] * hx + (t[0] * a + s[0] * bb) * hx, n[1] * hy + (t[1] * a + s[1] * bb) * hy,
                 n[2] * hz + (t[2] * a + s[2] * bb) * hz)
            if rotation is not None:
                d = vm.quat_rotate(rotation, d)
            p = (cx + d[0], cy + d[1], cz + d[2])
            uv = (u0 + (u1 - u0) * (a + 1) * 0.5, v1 - (v1 - v0) * (bb + 1) * 0.5)
            corners.append(b.vert(p, uv, skin_fn(p) if skin_fn else None))
        hint = vm.quat_rotate(rotation, n) if rotation is not None else n
        b.quad(corners[0], corners[1], corners[2], corners[3], hint)


def disc(b, centre, normal, radius, segments=24, uv_rect=(0.0, 0.0, 1.0, 1.0), skin_fn=None, radius2=None):
    u0, v0, u1, v1 = uv_rect
    e1, e2 = frame_for(normal)
    r2 = radius if radius2 is None else radius2
    c = b.vert(centre, ((u0 + u1) * 0.5, (v0 + v1) * 0.5), skin_fn(centre) if skin_fn else None)
    ring = []
    for j in range(segments):
        a = 2 * math.pi * j / segments
        p = vm.add(centre, vm.add(vm.mul(e1, radius * math.cos(a)), vm.mul(e2, r2 * math.sin(a))))
        ring.append(b.vert(p, (u0 + (u1 - u0) * (0.5 + 0.5 * math.cos(a)), v0 + (v1 - v0) * (0.5 + 0.5 * math.sin(a))),
                           skin_fn(p) if skin_fn else None))
    for j in range(segments):
        b.tri(c, ring[j], ring[(j + 1) % segments], normal)


def lathe(b, profile, axis_origin, segments=24, uv_rect=(0.0, 0.0, 1.0, 1.0), skin_fn=None, outward_sign=1.0):
    """A surface of revolution about the vertical axis through `axis_origin`:
    profile is [(radius, height)], from bottom to top."""
    u0, v0, u1, v1 = uv_rect
    ox, oy, oz = axis_origin
    rows = []
    for i, (r, h) in enumerate(profile):
        row = []
        for j in range(segments + 1):
            a = 2 * math.pi * j / segments
            p = (ox + r * math.sin(a), oy + h, oz + r * math.cos(a))
            row.append(b.vert(p, (u0 + (u1 - u0) * j / segments, v1 - (v1 - v0) * i / max(1, len(profile) - 1)),
                              skin_fn(p) if skin_fn else None))
        rows.append(row)

    def outward(i, j):
        p = b.pos[rows[i][j]]
        q = b.pos[rows[i + 1][j]]
        m = vm.lerp(p, q, 0.5)
        d = (m[0] - ox, 0.0, m[2] - oz)
        if vm.length(d) < 1e-6:
            d = (0.0, 1.0 if i == len(rows) - 2 else -1.0, 0.0)
        return vm.mul(d, outward_sign)

    b.grid(rows, outward)
    return rows


def chain_weights(p, chain, blend=0.04):
    """Skin weights of a point near a chain of joints [(name, position), ...]:
    the bone of the nearest segment, blended with its neighbour over `blend`
    metres around each inner joint. The last joint's bone takes what lies past
    it."""
    best, best_d, best_t = 0, 1e9, 0.0
    for i in range(len(chain) - 1):
        a, b = chain[i][1], chain[i + 1][1]
        ab = vm.sub(b, a)
        L2 = vm.dot(ab, ab)
        t = vm.clamp(vm.dot(vm.sub(p, a), ab) / L2, 0.0, 1.0) if L2 > 0 else 0.0
        d = vm.length(vm.sub(p, vm.add(a, vm.mul(ab, t))))
        if d < best_d - 1e-9:
            best, best_d, best_t = i, d, t
    i = best
    a, b = chain[i][1], chain[i + 1][1]
    ab = vm.sub(b, a)
    L = vm.length(ab)
    s = vm.dot(vm.sub(p, a), vm.normalize(ab))
    w = {}
    name = chain[i][0]
    # Past the last joint: the last joint's bone.
    if i == len(chain) - 2:
        nxt = chain[i + 1][0]
        f = vm.smoothstep(L - blend, L + blend, s)
        w[name] = 1.0 - f
        w[nxt] = w.get(nxt, 0.0) + f
    else:
        nxt = chain[i + 1][0]
        f = vm.smoothstep(L - blend, L + blend, s)
        w[name] = 1.0 - f
        w[nxt] = w.get(nxt, 0.0) + f
    if i > 0:
        prv = chain[i - 1][0]
        g = 1.0 - vm.smoothstep(-blend, blend, s)
        if g > 0:
            total = sum(w.values())
            w = {k: v * (1.0 - g) for k, v in w.items()}
            w[prv] = w.get(prv, 0.0) + g * total
    return {k: v for k, v in w.items() if v > 1e-4}
