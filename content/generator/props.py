"""Scene props: unskinned meshes (boxes, turned shapes, chairs, tables,
lamps, plants) as nodes with mesh renderers."""
import math

from . import vecmath as vm
from .meshkit import Builder, box, disc, ellipsoid, lathe, limb_rings, tube
from .model import Node


def mesh_node(name, builder, materials, translation=(0.0, 0.0, 0.0), rotation=(0.0, 0.0, 0.0, 1.0)):
    n = Node(name, translation=translation, rotation=rotation)
    n.mesh = builder.to_mesh(name, materials)
    return n


def box_node(name, centre, half, material, uv_scale=1.0, rotation=None):
    b = Builder()
    b.submesh()
    box(b, (0.0, 0.0, 0.0), half, (0.0, 0.0, uv_scale, uv_scale))
    return mesh_node(name, b, [material], translation=centre, rotation=rotation or (0.0, 0.0, 0.0, 1.0))


def floor_node(name, half_x, half_z, material, tiles=4.0, y=0.0, cells=12):
    """A floor made of cells (so every part of it is near some vertex)."""
    b = Builder()
    b.submesh()
    rows = []
    for i in range(cells + 1):
        row = []
        for j in range(cells + 1):
            u, v = j / cells, i / cells
            row.append(b.vert((-half_x + 2 * half_x * u, y, -half_z + 2 * half_z * v), (u * tiles, v * tiles)))
        rows.append(row)
    b.grid(rows, lambda i, j: (0.0, 1.0, 0.0))
    return mesh_node(name, b, [material])


def wall_node(name, a, c, height, material, tiles=(3.0, 1.0), facing=None):
    """A vertical quad from floor point a to floor point c, seen from `facing`."""
    b = Builder()
    b.submesh()
    p0, p1 = a, c
    v = [b.vert((p0[0], 0.0, p0[2]), (0.0, tiles[1])), b.vert((p1[0], 0.0, p1[2]), (tiles[0], tiles[1])),
         b.vert((p1[0], height, p1[2]), (tiles[0], 0.0)), b.vert((p0[0], height, p0[2]), (0.0, 0.0))]
    b.quad(v[0], v[1], v[2], v[3], facing)
    return mesh_node(name, b, [material])


def turned_node(name, profile, material, translation, segments=28):
    b = Builder()
    b.submesh()
    lathe(b, profile, (0.0, 0.0, 0.0), segments)
    return mesh_node(name, b, [material], translation=translation)


def armchair(name, seat_material, frame_material, translation, rotation, seat_height=0.43):
    """An armchair whose seat faces its node's +Z."""
    b = Builder()
    b.submesh()
    h = seat_height
    box(b, (0.0, h - 0.08, 0.0), (0.30, 0.08, 0.28))                # seat cushion
    box(b, (0.0, h + 0.28, -0.25), (0.30, 0.36, 0.07))              # back
    for s in (1.0, -1.0):
        box(b, (0.31 * s, h + 0.05, -0.02), (0.07, 0.21, 0.28))     # arms
    b.submesh()
    box(b, (0.0, (h - 0.16) * 0.5, 0.0), (0.33, (h - 0.16) * 0.5, 0.30))  # base
    return mesh_node(name, b, [seat_material, frame_material], translation=translation, rotation=rotation)


def round_table(name, top_material, leg_material, translation, radius=0.6, height=0.45):
    b = Builder()
    b.submesh()
    lathe(b, [(0.0, height), (radius, height), (radius, height - 0.04), (0.0, height - 0.04)], (0.0, 0.0, 0.0), 36)
    b.submesh()
    lathe(b, [(0.0, 0.0), (0.28, 0.0), (0.28, 0.03), (0.06, 0.05), (0.06, height - 0.04), (0.0, height - 0.04)],
          (0.0, 0.0, 0.0), 24)
    return mesh_node(name, b, [top_material, leg_material], translation=translation)


def floor_lamp(name, shade_material, pole_material, translation, height=1.6):
    b = Builder()
    b.submesh()
    lathe(b, [(0.0, height - 0.32), (0.22, height - 0.32), (0.14, height), (0.0, height)], (0.0, 0.0, 0.0), 20)
    b.submesh()
    lathe(b, [(0.0, 0.0), (0.18, 0.0), (0.18, 0.03), (0.018, 0.04), (0.018, height - 0.3), (0.0, height - 0.3)],
          (0.0, 0.0, 0.0), 12)
    return mesh_node(name, b, [shade_material, pole_material], translation=translation)


def potted_plant(name, pot_material, leaf_material, translation, scale=1.0):
    b = Builder()
    b.submesh()
    lathe(b, [(0.0, 0.0), (0.14 * scale, 0.0), (0.18 * scale, 0.34 * scale), (0.0, 0.34 * scale)], (0.0, 0.0, 0.0), 16)
    b.submesh()
    for k, (dx, dy, dz, r) in enumerate(((0.0, 0.62, 0.0, 0.24), (0.13, 0.5, 0.06, 0.16), (-0.12, 0.52, -0.05, 0.17),
                                         (0.02, 0.85, 0.03, 0.15), (-0.05, 0.45, 0.12, 0.13))):
        ellipsoid(b, (dx * scale, dy * scale, dz * scale), (r * scale, r * 0.8 * scale, r * scale), rows=6, cols=10)
    return mesh_node(name, b, [pot_material, leaf_material], translation=translation)


def sofa(name, seat_material, translation, rotation, width=1.8):
    b = Builder()
    b.submesh()
    box(b, (0.0, 0.22, 0.0), (width * 0.5, 0.22, 0.42))
    box(b, (0.0, 0.62, -0.34), (width * 0.5, 0.25, 0.1))
    for s in (1.0, -1.0):
        box(b, ((width * 0.5 - 0.08) * s, 0.5, 0.0), (0.1, 0.16, 0.42))
    return mesh_node(name, b, [seat_material], translation=translation, rotation=rotation)


def picture(name, frame_material, art_material, translation, rotation, w=0.9, h=0.6):
    b = Builder()
    b.submesh()
    box(b, (0.0, 0.0, 0.0), (w * 0.5 + 0.04, h * 0.5 + 0.04, 0.02))
    b.submesh()
    v = [b.vert((-w * 0.5, -h * 0.5, 0.021), (0.0, 1.0)), b.vert((w * 0.5, -h * 0.5, 0.021), (1.0, 1.0)),
         b.vert((w * 0.5, h * 0.5, 0.021), (1.0, 0.0)), b.vert((-w * 0.5, h * 0.5, 0.021), (0.0, 0.0))]
    b.quad(v[0], v[1], v[2], v[3], (0.0, 0.0, 1.0))
    return mesh_node(name, b, [frame_material, art_material], translation=translation, rotation=rotation)


def mannequin(name, material, translation, scale=0.94):
    """A plain figure, the creator's stand-in until the avatar arrives."""
    b = Builder()
    b.submesh()
    s = scale
    ellipsoid(b, (0.0, 1.64 * s, 0.02 * s), (0.075 * s, 0.105 * s, 0.09 * s), rows=8, cols=12)
    rings = limb_rings([(0.0, 0.9 * s, 0.0), (0.0, 1.1 * s, 0.0), (0.0, 1.3 * s, 0.0), (0.0, 1.45 * s, 0.0),
                        (0.0, 1.55 * s, 0.0)], [(0.16 * s, 0.1 * s), (0.13 * s, 0.09 * s), (0.17 * s, 0.1 * s),
                                                 (0.12 * s, 0.07 * s), (0.045 * s, 0.045 * s)],
                        forward=(0.0, 0.0, 1.0))
    tube(b, rings, 14, cap_start=True, cap_end=True)
    for side in (1.0, -1.0):
        for a, c, r in (((0.17 * side, 1.41, 0.0), (0.23 * side, 0.93, 0.0), 0.042),
                        ((0.09 * side, 0.9, 0.0), (0.09 * side, 0.06, 0.0), 0.07)):
            a, c = vm.mul(a, s), vm.mul(c, s)
            tube(b, limb_rings([a, vm.lerp(a, c, 0.5), c], [r * s, r * s * 0.85, r * s * 0.7]), 10,
                 cap_start=True, cap_end=True)
    return mesh_node(name, b, [material], translation=translation)


def backdrop(name, material, radius, height=6.0, start=-100.0, end=100.0, centre=(0.0, 0.0, 0.0)):
    """A curved wall around the back of a set, seen from inside."""
    b = Builder()
    b.submesh()
    cols = 32
    rows = []
    for i, y in enumerate((-0.01, height)):
        row = []
        for j in range(cols + 1):
            a = math.radians(start + (end - start) * j / cols)
            p = (centre[0] + radius * math.sin(a), y, centre[2] + radius * math.cos(a))
            row.append(b.vert(p, (j / cols, 1.0 - i)))
        rows.append(row)
    b.grid(rows, lambda i, j: vm.sub(centre, b.pos[rows[0][j]]))
    # The floor of the set.
    c = b.vert((centre[0], 0.0, centre[2]), (0.5, 0.5))
    ring = rows[0]
    for j in range(cols):
        b.tri(c, ring[j], ring[j + 1], (0.0, 1.0, 0.0))
    return mesh_node(name, b, [material])
