"""The scenes: the creator's capsule ("Sapsule"), two chat rooms, a remote
room, and the two single-avatar viewers.

Directions are given in glTF space; the engine's forward (+Z) of a camera,
a light or an anchor is its node's +Z here as well (the importer mirrors X
only), so every such node is turned with quat_look toward where it faces.
"""
import math

from . import vecmath as vm
from .materials import lit_material
from .meshkit import Builder, box, lathe
from .model import Channel, Clip, Document, Image, Node
from .names import CAPSULE_CLOSED_STATE, CAPSULE_OPEN_STATE
from .png import Canvas
from .props import (armchair, backdrop, box_node, floor_lamp, floor_node, mesh_node, mannequin, picture,
                    potted_plant, round_table, sofa, turned_node, wall_node)


def component(node, type_name, **kw):
    c = {"type": type_name}
    c.update(kw)
    node.extras.setdefault("components", []).append(c)
    return c


def looking(name, position, target):
    """A node at `position` whose forward looks at `target`."""
    return Node(name, translation=position, rotation=vm.quat_look(vm.sub(target, position)))


def camera(name, position, target, fov=40.0, main=True, background=(0.2, 0.22, 0.26, 1.0), far=100.0):
    n = looking(name, position, target)
    component(n, "Camera", numbers={"fieldOfView": fov, "nearClipPlane": 0.1, "farClipPlane": far,
                                    "isMainCamera": 1 if main else 0, "clearFlags": 1, "depth": 0},
              vectors={"backgroundColor": list(background)})
    return n


def light(name, direction, color=(1.0, 0.97, 0.92, 1.0), intensity=1.1, shadows=2):
    n = Node(name, rotation=vm.quat_look(direction), translation=(0.0, 4.0, 0.0))
    component(n, "Light", numbers={"type": 0, "intensity": intensity, "shadows": shadows, "shadowStrength": 0.8},
              vectors={"color": list(color)})
    return n


def canvas_ui(name="CanvasUI"):
    n = Node(name)
    component(n, "RectTransform", vectors={"anchorMin": [0, 0, 0], "anchorMax": [1, 1, 0], "pivot": [0.5, 0.5, 0],
                                           "anchoredPosition": [0, 0, 0], "sizeDelta": [0, 0, 0]})
    # Halfway between width and height: a tag is as large on a landscape
    # screen as on the portrait one of the same size.
    component(n, "Canvas", numbers={"sortingOrder": 0, "matchWidthOrHeight": 0.5},
              vectors={"referenceResolution": [720, 1280, 0]})
    return n


def post_volume(name, bloom=True, tone=True, dof=False, priority=1.0, exposure=1.0):
    n = Node(name)
    component(n, "PostProcessVolume", numbers={"priority": priority, "bloom": 1 if bloom else 0,
                                               "bloomThreshold": 0.9, "bloomIntensity": 0.5,
                                               "toneMapping": 1 if tone else 0, "exposure": exposure,
                                               "saturation": 1.05, "contrast": 1.05,
                                               "depthOfField": 1 if dof else 0, "focusDistance": 2.5,
                                               "focusRange": 2.0})
    return n


def _tex(name, w, h, fill, painter=None):
    c = Canvas(w, h, fill)
    if painter:
        painter(c)
    return Image(name, c.png())


def _planks(c):
    w, h = c.w, c.h
    for y in range(0, h, 16):
        k = 0.85 + 0.15 * ((y * 37) % 7) / 6.0
        base = c.get(0, y)
        c.rect(0, y, w, y + 15, tuple(v * k for v in base[:3]))
        c.rect(0, y + 15, w, y + 16, tuple(v * 0.6 for v in base[:3]))
        off = (y * 53) % w
        c.rect(off, y, off + 1, y + 15, tuple(v * 0.6 for v in base[:3]))
    c.noise(0.04, 7)


def _tiles(c):
    for y in range(0, c.h, 32):
        c.rect(0, y, c.w, y + 1, (0.6, 0.6, 0.62))
    for x in range(0, c.w, 32):
        c.rect(x, 0, x + 1, c.h, (0.6, 0.6, 0.62))


def _stripes(c):
    for x in range(0, c.w, 24):
        c.rect(x, 0, x + 10, c.h, tuple(v * 0.93 for v in c.get(x, 0)[:3]))


def _art(c):
    for k, (x, y, r, col) in enumerate(((40, 50, 30, (0.9, 0.5, 0.2)), (90, 40, 22, (0.2, 0.5, 0.8)),
                                        (70, 80, 26, (0.9, 0.8, 0.3)))):
        c.ellipse(x, y, r, r, col)


def _grass(c):
    c.noise(0.08, 19)


# The capsule ---------------------------------------------------------------

def _capsule_half(b, front, y0, y1, radius, cap_top):
    """Half of a vertical pill shape (front: z < 0) from y0 to y1 (plus the
    dome when cap_top)."""
    cols = 16
    start, end = (90.0, 270.0) if front else (-90.0, 90.0)
    rows = []
    heights = [y0 + (y1 - y0) * i / 6 for i in range(7)]
    profile = [(radius, y) for y in heights]
    if cap_top:
        for k in range(1, 7):
            a = math.radians(90.0 * k / 6)
            profile.append((radius * math.cos(a), y1 + radius * 0.8 * math.sin(a)))
    for i, (r, y) in enumerate(profile):
        row = []
        for j in range(cols + 1):
            a = math.radians(start + (end - start) * j / cols)
            row.append(b.vert((r * math.sin(a), y, r * math.cos(a)), (j / cols, 1.0 - i / (len(profile) - 1))))
        rows.append(row)
    b.grid(rows, lambda i, j: (b.pos[rows[i][j]][0], 0.0, b.pos[rows[i][j]][2]))
    # The inside, so an open shell still shows.
    b.grid(rows, lambda i, j: (-b.pos[rows[i][j]][0], 0.0, -b.pos[rows[i][j]][2]))


def capsule(name, front, shell, glass, trim, id_material, controller):
    """"Capsule_skin" (front) or "Capsule_skin_back": an upper shell that
    opens ("Capsule_up", turned about a hinge at the top) and a lower ring
    ("Capsule_down") whose second material shows the barcode."""
    root = Node(name)
    # A door on a vertical hinge at one side: the front swings out to the
    # left of the character, the back to the right.
    hinge = (0.72 if front else -0.72, 0.36, 0.0)
    up = Node("Capsule_up", translation=hinge)
    b = Builder()
    b.submesh()
    _capsule_half(b, front, 0.36, 2.05, 0.72, True)
    b.transform(lambda p: vm.sub(p, hinge))
    # A window band, a little outside the shell.
    b2 = Builder()
    b2.submesh()
    _capsule_half(b2, front, 1.25, 1.75, 0.735, False)
    b2.transform(lambda p: vm.sub(p, hinge))
    up.mesh = _merge(b, b2, [shell, glass], name + "_up")
    root.add(up)
    down = Node("Capsule_down")
    d = Builder()
    d.submesh()
    _capsule_half(d, front, 0.12, 0.36, 0.74, False)
    d.submesh()
    # The ID plate on the outside of the ring.
    z = -0.76 if front else 0.76
    plate = [d.vert((-0.17, 0.15, z), (0.0, 1.0)), d.vert((0.17, 0.15, z), (1.0, 1.0)),
             d.vert((0.17, 0.33, z), (1.0, 0.0)), d.vert((-0.17, 0.33, z), (0.0, 0.0))]
    d.quad(plate[0], plate[1], plate[2], plate[3], (0.0, 0.0, -1.0 if front else 1.0))
    down.mesh = d.to_mesh(name + "_down", [trim, id_material])
    root.add(down)
    component(root, "Animator", assets={"controller": [{"type": "controller", "name": controller}]})
    return root, up


def _merge(a, b, materials, name):
    """A builder's sub-mesh 0 and another builder's sub-mesh 0 as one mesh
    with two sub-meshes."""
    out = Builder()
    out.submesh()
    out.pos.extend(a.pos)
    out.uv.extend(a.uv)
    out.skin.extend(a.skin)
    out.subs[0] = list(a.subs[0])
    base = len(out.pos)
    out.pos.extend(b.pos)
    out.uv.extend(b.uv)
    out.skin.extend(b.skin)
    out.subs.append([i + base for i in b.subs[0]])
    return out.to_mesh(name, materials)


def _id_placeholder():
    def paint(c):
        for x in range(8, 120, 6):
            c.rect(x, 20, x + (3 if (x // 6) % 3 else 2), 108, (0.05, 0.05, 0.08))
    return _tex("capsule_id", 128, 128, (0.96, 0.96, 0.98), paint)


def sapsule_document():
    shell_tex = _tex("capsule_shell", 64, 64, (0.92, 0.94, 0.97), lambda c: c.noise(0.02, 3))
    shell = lit_material("capsule_shell_m", texture=shell_tex, smoothness=0.8)
    glass = lit_material("capsule_glass_m", (0.55, 0.75, 0.95, 1.0), smoothness=0.9,
                         emission=(0.05, 0.12, 0.2, 1.0))
    trim = lit_material("capsule_trim_m", (0.45, 0.5, 0.6, 1.0), smoothness=0.6)
    id_tex = _id_placeholder()
    # The plate draws _IDTexture: the placeholder until the host's barcode arrives.
    id_mat = lit_material("capsule_id_m", texture=id_tex, smoothness=0.3)
    id_mat.textures["_IDTexture"] = id_tex
    id_mat.keywords.append("_IDTEXTURE_ON")
    front, front_up = capsule("Capsule_skin", True, shell, glass, trim, id_mat, "capsule_front")
    back, back_up = capsule("Capsule_skin_back", False, shell, glass, trim, id_mat, "capsule_back")
    plinth = lit_material("capsule_plinth_m", (0.82, 0.84, 0.88, 1.0), smoothness=0.5)
    base = turned_node("CapsuleBase", [(0.0, 0.0), (1.15, 0.0), (1.15, 0.08), (0.95, 0.12), (0.0, 0.12)], plinth,
                       (0.0, 0.0, 0.0), 40)
    white = lit_material("bg_white_m", (0.96, 0.97, 0.99, 1.0), smoothness=0.1)
    black = lit_material("bg_black_m", (0.08, 0.09, 0.14, 1.0), smoothness=0.2)
    bg_black = backdrop("BG_Black", black, 6.0)
    bg_white = backdrop("BG_White", white, 6.3)
    hide = mannequin("HideFemale", lit_material("hide_female_m", (0.55, 0.6, 0.72, 1.0), smoothness=0.4),
                     (0.0, 0.12, 0.0))
    character = Node("characterPoint", translation=(0.0, 0.12, 0.0))
    camera_point = looking("cameraPoint", (0.0, 1.6, -2.0), (0.0, 1.42, 0.0))
    cam = camera("Main Camera", (0.0, 1.5, -5.0), (0.0, 1.15, 0.0), fov=40.0, background=(0.1, 0.11, 0.15, 1.0))
    sun = light("Directional Light", (0.35, -0.75, 0.55))
    roots = [cam, sun, bg_white, bg_black, base, front, back, hide, character, camera_point]
    clips = []
    for cap_up, tag, sign in ((front_up, "front", 1.0), (back_up, "back", -1.0)):
        times = [0.0, 0.5, 1.2]
        rots = [vm.quat_euler(0.0, 0.0, 0.0), vm.quat_euler(0.0, -sign * 35.0, 0.0), vm.quat_euler(0.0, -sign * 125.0, 0.0)]
        clips.append(Clip("capsule_open_" + tag, [Channel(cap_up, "rotation", times, rots)]))
        clips.append(Clip("capsule_closed_" + tag, [Channel(cap_up, "rotation", [0.0, 1.0],
                                                            [rots[0], rots[0]])]))
    return Document("Sapsule", roots, clips)


CAPSULE_CONTROLLERS = {
    "capsule_front": {"default": CAPSULE_CLOSED_STATE,
                      "states": [{"name": CAPSULE_CLOSED_STATE, "clip": "capsule_closed_front"},
                                 {"name": CAPSULE_OPEN_STATE, "clip": "capsule_open_front"}]},
    "capsule_back": {"default": CAPSULE_CLOSED_STATE,
                     "states": [{"name": CAPSULE_CLOSED_STATE, "clip": "capsule_closed_back"},
                                {"name": CAPSULE_OPEN_STATE, "clip": "capsule_open_back"}]},
}
CAPSULE_CLIPS = [("capsule_open_front", "Capsule_skin", False), ("capsule_closed_front", "Capsule_skin", False),
                 ("capsule_open_back", "Capsule_skin_back", False), ("capsule_closed_back", "Capsule_skin_back", False)]


# Chat rooms ------------------------------------------------------------------

SEAT_RADIUS = 1.75
BACK_WALL_HEIGHT = 7.0
SEAT_ANGLES = [-80.0, -48.0, -16.0, 16.0, 48.0, 80.0]
# Face height of a seated man and woman (their seated clips put the hips at 0.545 and 0.56).
HEAD_HEIGHT = {1: 1.23, 2: 1.17}


def seat_transform(i):
    a = math.radians(SEAT_ANGLES[i])
    pos = (SEAT_RADIUS * math.sin(a), 0.0, SEAT_RADIUS * math.cos(a) + 0.3)
    facing = vm.normalize((-math.sin(a), 0.0, -math.cos(a)))
    return pos, facing


class RoomLook:
    def __init__(self, name, floor, walls, accent, seat, frame, table, gendered_points, style):
        self.name = name
        self.floor = floor
        self.walls = walls
        self.accent = accent
        self.seat = seat
        self.frame = frame
        self.table = table
        self.gendered_points = gendered_points
        self.style = style


ROOMS = {
    "chatroom_f_01_4": RoomLook("chatroom_f_01_4", (0.78, 0.6, 0.45), (0.96, 0.88, 0.86), (0.85, 0.45, 0.55),
                                (0.92, 0.62, 0.68), (0.95, 0.93, 0.9), (0.98, 0.96, 0.94), False, "lounge"),
    "chatroom_m_01_4": RoomLook("chatroom_m_01_4", (0.42, 0.32, 0.25), (0.78, 0.82, 0.88), (0.25, 0.42, 0.65),
                                (0.28, 0.36, 0.5), (0.2, 0.2, 0.22), (0.6, 0.45, 0.32), True, "study"),
    "chatroom_garden_01": RoomLook("chatroom_garden_01", (0.35, 0.55, 0.28), (0.62, 0.8, 0.95), (0.95, 0.7, 0.3),
                                   (0.9, 0.86, 0.78), (0.45, 0.32, 0.22), (0.55, 0.4, 0.28), True, "garden"),
}


def _room_geometry(look):
    """The room's own object: floor, walls, furniture; everything 1012 hides
    with the room."""
    root = Node(look.name)
    floor_tex = _tex(look.name + "_floor", 128, 128, look.floor, _grass if look.style == "garden" else _planks)
    floor_mat = lit_material(look.name + "_floor_m", texture=floor_tex, smoothness=0.3)
    wall_tex = _tex(look.name + "_wall", 64, 64, look.walls, _stripes if look.style == "lounge" else None)
    wall_mat = lit_material(look.name + "_wall_m", texture=wall_tex, smoothness=0.05)
    accent = lit_material(look.name + "_accent_m", look.accent + (1.0,), smoothness=0.3)
    seat_mat = lit_material(look.name + "_seat_m", look.seat + (1.0,), smoothness=0.15)
    frame_mat = lit_material(look.name + "_frame_m", look.frame + (1.0,), smoothness=0.5)
    table_mat = lit_material(look.name + "_table_m", look.table + (1.0,), smoothness=0.6)
    root.add(floor_node("Floor", 8.0, 8.0, floor_mat, tiles=8.0, cells=16))
    if look.style != "garden":
        # The back wall rises above the others: the group-photo camera, low and
        # far back, sees it up to 6.4 m.
        root.add(wall_node("WallBack", (8.0, 0.0, 4.2), (-8.0, 0.0, 4.2), BACK_WALL_HEIGHT, wall_mat,
                           (6.0, BACK_WALL_HEIGHT / 5.0), (0.0, 0.0, -1.0)))
        root.add(wall_node("WallLeft", (4.5, 0.0, -8.0), (4.5, 0.0, 6.0), 5.0, wall_mat, (6.0, 1.0), (-1.0, 0.0, 0.0)))
        root.add(wall_node("WallRight", (-4.5, 0.0, 6.0), (-4.5, 0.0, -8.0), 5.0, wall_mat, (6.0, 1.0), (1.0, 0.0, 0.0)))
        root.add(box_node("Skirting", (0.0, 0.05, 4.17), (6.0, 0.05, 0.03), frame_mat))
        window = lit_material(look.name + "_window_m", (0.75, 0.88, 1.0, 1.0), smoothness=0.9,
                              emission=(0.45, 0.55, 0.65, 1.0))
        for k, x in enumerate((-2.6, 2.6)):
            root.add(box_node("Window%02d" % (k + 1), (x, 1.7, 4.18), (0.8, 0.65, 0.02), window))
            root.add(box_node("WindowFrame%02d" % (k + 1), (x, 1.7, 4.19), (0.88, 0.73, 0.01), frame_mat))
        art = lit_material(look.name + "_art_m", texture=_tex(look.name + "_art", 128, 128, (0.95, 0.94, 0.9), _art))
        root.add(picture("Picture", frame_mat, art, (0.0, 1.85, 4.15), vm.quat_look((0.0, 0.0, -1.0)), 1.2, 0.8))
        root.add(sofa("Sofa", seat_mat, (3.7, 0.0, 2.2), vm.quat_look((-1.0, 0.0, -0.4))))
    else:
        hedge = lit_material(look.name + "_hedge_m", (0.2, 0.42, 0.18, 1.0), smoothness=0.1)
        for k, (x, z, w) in enumerate(((0.0, 4.4, 5.5), (-4.6, 1.0, 3.0), (4.6, 1.0, 3.0))):
            half = (w, 0.7, 0.35) if k == 0 else (0.35, 0.7, w)
            root.add(box_node("Hedge%02d" % (k + 1), (x, 0.7, z), half, hedge))
        deck = lit_material(look.name + "_deck_m", texture=_tex(look.name + "_deck", 128, 128, (0.62, 0.45, 0.3),
                                                                _planks), smoothness=0.2)
        root.add(turned_node("Deck", [(0.0, 0.0), (2.9, 0.0), (2.9, 0.06), (0.0, 0.06)], deck, (0.0, 0.0, 0.3), 48))
        sky = lit_material(look.name + "_sky_m", (0.62, 0.8, 0.95, 1.0), emission=(0.5, 0.65, 0.8, 1.0))
        # Tall enough for the group-photo camera, which sees its far side up to 9.3 m.
        root.add(backdrop("Sky", sky, 11.0, height=12.0, start=-120.0, end=120.0))
    root.add(round_table("Table", table_mat, frame_mat, (0.0, 0.0, 0.3), radius=0.62, height=0.46))
    rug = lit_material(look.name + "_rug_m", look.accent + (1.0,), smoothness=0.0)
    if look.style != "garden":
        root.add(turned_node("Rug", [(0.0, 0.005), (2.5, 0.005), (2.5, 0.012), (0.0, 0.012)], rug, (0.0, 0.0, 0.3), 40))
    for i in range(6):
        pos, facing = seat_transform(i)
        back = vm.add(pos, vm.mul(facing, -0.02))
        root.add(armchair("Chair%02d" % (i + 1), seat_mat, frame_mat, back, vm.quat_look(facing)))
    pot = lit_material(look.name + "_pot_m", (0.85, 0.8, 0.72, 1.0), smoothness=0.4)
    leaves = lit_material(look.name + "_leaves_m", (0.25, 0.55, 0.28, 1.0), smoothness=0.2)
    for k, (x, z) in enumerate(((-3.6, 3.5), (3.6, 3.5))):
        root.add(potted_plant("Plant%02d" % (k + 1), pot, leaves, (x, 0.0, z), 1.3))
    shade = lit_material(look.name + "_lampshade_m", (1.0, 0.95, 0.85, 1.0), emission=(0.6, 0.5, 0.35, 1.0))
    root.add(floor_lamp("Lamp", shade, frame_mat, (-3.2, 0.0, 2.6)))
    return root


def room_document(name):
    look = ROOMS[name]
    roots = [_room_geometry(look)]
    # Framed for the host's portrait screen (720 x 1280): all six seats fit across.
    cam = camera("Main Camera", (0.0, 3.4, -5.4), (0.0, 0.65, 0.8), fov=60.0, background=(0.5, 0.55, 0.6, 1.0))
    roots.append(cam)
    roots.append(light("Light", (0.3, -0.8, 0.5)))
    roots.append(Node("Light Probe Group", translation=(0.0, 1.0, 0.3)))
    roots.append(Node("Reflection Probe", translation=(0.0, 1.5, 0.3)))
    roots.append(post_volume("ChatRoomPostFX Profile"))
    if look.gendered_points:
        # The second set of names the show/hide message knows.
        fill = light("light", (-0.5, -0.4, 0.6), color=(0.85, 0.9, 1.0, 1.0), intensity=0.35, shadows=0)
        roots.append(fill)
        roots.append(post_volume("volume", bloom=False, priority=0.5))
    for i in range(6):
        pos, facing = seat_transform(i)
        roots.append(Node("Seat%02d" % (i + 1), translation=pos, rotation=vm.quat_look(facing)))
    for i in range(6):
        x = -1.25 + 0.5 * i
        roots.append(Node("Photo%02d" % (i + 1), translation=(x, 0.0, -1.2), rotation=vm.quat_look((0.0, 0.0, -1.0))))
    roots.append(looking("Photo_Camera01", (0.0, 1.4, -6.4), (0.0, 0.95, -1.2)))
    for i in range(6):
        pos, facing = seat_transform(i)
        if look.gendered_points:
            for tag, sex in (("m", 1), ("f", 2)):
                head = vm.add(pos, (0.0, HEAD_HEIGHT[sex], 0.0))
                head = vm.add(head, vm.mul(facing, 0.12))
                eye = vm.add(vm.add(head, vm.mul(facing, 1.1)), (0.0, 0.06, 0.0))
                roots.append(looking("Point%02d_Camera_%s" % (i + 1, tag), eye, head))
        else:
            head = vm.add(vm.add(pos, (0.0, HEAD_HEIGHT[2], 0.0)), vm.mul(facing, 0.12))
            eye = vm.add(vm.add(head, vm.mul(facing, 1.1)), (0.0, 0.06, 0.0))
            roots.append(looking("Point%02d_Camera" % (i + 1), eye, head))
    roots.append(canvas_ui())
    return Document(name, roots)


# Viewers ----------------------------------------------------------------------

def viewer_document(name, with_backgrounds):
    roots = []
    stage = lit_material(name + "_stage_m", (0.86, 0.88, 0.92, 1.0), smoothness=0.5)
    roots.append(turned_node("Stage", [(0.0, 0.0), (1.3, 0.0), (1.3, 0.05), (1.2, 0.08), (0.0, 0.08)], stage,
                             (0.0, 0.0, 0.0), 40))
    if with_backgrounds:
        white = lit_material(name + "_bg_white_m", (0.95, 0.96, 0.98, 1.0), smoothness=0.1)
        black = lit_material(name + "_bg_black_m", (0.07, 0.08, 0.12, 1.0), smoothness=0.2)
        roots.append(backdrop("BG_White", white, 6.3))
        roots.append(backdrop("BG_Black", black, 6.0))
    else:
        wall = lit_material(name + "_wall_m", (0.55, 0.62, 0.78, 1.0), smoothness=0.1)
        roots.append(backdrop("Backdrop", wall, 6.0))
    for anchor in ("avaterfemale", "avatermale"):
        roots.append(Node(anchor, translation=(0.0, 0.08, 0.0), rotation=vm.quat_look((0.0, 0.0, -1.0))))
    roots.append(camera("Main Camera", (0.0, 1.25, -3.6), (0.0, 0.95, 0.0), fov=40.0,
                        background=(0.3, 0.32, 0.38, 1.0)))
    roots.append(light("Directional Light", (0.3, -0.7, 0.6)))
    return Document(name, roots)
