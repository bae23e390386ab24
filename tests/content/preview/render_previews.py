#!/usr/bin/env python3
"""Pictures of the generated sample content, drawn from its .glb sources by
the software rasteriser here (no GPU, no engine):

  render_previews.py --src BUILD/content-src --out docs/images

content-avatars.png (the six avatars), content-faces.png (expressions and face shapes on
one head), content-capsule.png (the open capsule with an avatar), content-chatroom.png
(six avatars seated in the room), content-viewer.png (the avatar viewer).
Avatars are drawn as the module shows them after merging the body: the body
pieces under the clothes are left out.
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "content"))
from compose import Model  # noqa: E402
from gltf_read import Gltf  # noqa: E402
from raster import Camera, Raster  # noqa: E402
from generator import vecmath as vm  # noqa: E402
from generator.names import HIDE_MAP  # noqa: E402
from generator.png import decode_png, encode_png  # noqa: E402

AVATARS = ["m01", "m02", "m03", "f01", "f02", "f03"]
FEMALE = {"f01", "f02", "f03"}


def avatar(src, ident, placement=None):
    m = Model(os.path.join(src, "avatars", ident, "base.glb"), placement)
    for part in ("cloth", "hair", "glasses"):
        p = os.path.join(src, "avatars", ident, part + ".glb")
        if os.path.exists(p):
            m.add_part(p)
    m.hidden = set(HIDE_MAP)
    return m


def scene(path):
    return Model(path)


def node_world(g, name):
    worlds = g.world()
    return worlds[g.node_index(name)]


def save(r, path, downsample=2):
    with open(path, "wb") as f:
        f.write(r.png(downsample))
    print("wrote", path)


def tile(images, cols, path):
    decoded = [decode_png(open(p, "rb").read()) for p in images]
    w, h = decoded[0][0], decoded[0][1]
    rows = (len(decoded) + cols - 1) // cols
    out = bytearray(b"\xff" * (w * cols * h * rows * 4))
    W = w * cols
    for i, (_, _, px) in enumerate(decoded):
        x0, y0 = (i % cols) * w, (i // cols) * h
        for y in range(h):
            out[((y0 + y) * W + x0) * 4:((y0 + y) * W + x0 + w) * 4] = px[y * w * 4:(y + 1) * w * 4]
    with open(path, "wb") as f:
        f.write(encode_png(W, h * rows, out))
    print("wrote", path)


def render_avatars(src, out, anim):
    r = Raster(1800, 1000)
    for k, ident in enumerate(AVATARS):
        x = -2.5 + k * 1.0
        m = avatar(src, ident, vm.mat4_trs((x, 0.0, 0.0), vm.quat_euler(0, 0, 0), (1, 1, 1)))
        m.pose(anim, "ani_idle_female" if ident in FEMALE else "ani_idle_male", 0.0)
        m.draw(r, Camera((0.0, 1.25, 6.4), (0.0, 0.95, 0.0), fov=32))
    save(r, os.path.join(out, "content-avatars.png"))


def render_faces(src, out, tmp):
    shots = [("neutral", {}), ("jawOpen", {"jawOpen": 1.0}), ("eyeBlink_L", {"eyeBlink_L": 1.0}),
             ("mouthSmile_R", {"mouthSmile_R": 1.0}), ("browInnerUp", {"browInnerUp": 1.0}),
             ("smile + wide eyes", {"mouthSmile_L": 1.0, "mouthSmile_R": 1.0, "eyeWide_L": 0.8, "eyeWide_R": 0.8}),
             ("nose_2_5_tip_max", {"nose_2_5_tip_max": 1.0}), ("head_2_4_face_width_max", {"head_2_4_face_width_max": 1.0})]
    files = []
    for k, (label, weights) in enumerate(shots):
        m = avatar(src, "f02")
        m.weights = {"blendShape1." + n: w for n, w in weights.items()}
        r = Raster(400, 440)
        eye = (0.0, 1.55, 0.62) if k < 7 else (0.22, 1.55, 0.58)
        m.draw(r, Camera(eye, (0.0, 1.51, 0.0), fov=26))
        p = os.path.join(tmp, "face_%d.png" % k)
        save(r, p)
        files.append(p)
    tile(files, 4, os.path.join(out, "content-faces.png"))


def render_capsule(src, out, anim):
    sap = os.path.join(src, "scenes", "sapsule.glb")
    s = scene(sap)
    s.hidden = {"HideFemale", "BG_White"}
    s.overrides = {}
    g = s.g
    s.pose(g, "capsule_open_front", 1.2)
    s.pose(g, "capsule_open_back", 1.2)
    point = node_world(g, "characterPoint")
    place = vm.mat4_mul(point, vm.mat4_trs((0, 0, 0), vm.quat_euler(0, -180, 0), (1, 1, 1)))
    a = avatar(src, "f01", place)
    a.pose(anim, "ani_idle_female", 0.0)
    r = Raster(720, 1280)
    cam = Camera((0.0, 1.5, -5.0), (0.0, 1.15, 0.0), fov=40)
    s.draw(r, cam)
    a.draw(r, cam)
    save(r, os.path.join(out, "content-capsule.png"))


def render_room(src, out, anim):
    room = os.path.join(src, "scenes", "chatroom_f_01_4.glb")
    s = scene(room)
    g = s.g
    r = Raster(1280, 720)
    cam = Camera((0.0, 2.6, -4.6), (0.0, 0.7, 0.9), fov=42)
    s.draw(r, cam)
    for k, ident in enumerate(AVATARS):
        seat = node_world(g, "Seat%02d" % (k + 1))
        a = avatar(src, ident, seat)
        sex = "female" if ident in FEMALE else "male"
        a.pose(anim, "ani_sit%02d_%s" % (k + 1, sex), 0.0)
        a.draw(r, cam)
    save(r, os.path.join(out, "content-chatroom.png"))


def render_viewer(src, out, anim):
    s = scene(os.path.join(src, "scenes", "avatarplayer.glb"))
    s.hidden = {"BG_Black"}
    anchor = node_world(s.g, "avatermale")
    a = avatar(src, "m02", anchor)
    a.pose(anim, "ani_photo04", 0.0)
    r = Raster(720, 1280)
    cam = Camera((0.0, 1.25, -3.6), (0.0, 0.95, 0.0), fov=40)
    s.draw(r, cam)
    a.draw(r, cam)
    save(r, os.path.join(out, "content-viewer.png"))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--src", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--only", default="")
    a = ap.parse_args()
    os.makedirs(a.out, exist_ok=True)
    tmp = os.path.join(a.src, "preview")
    os.makedirs(tmp, exist_ok=True)
    anim = Gltf(os.path.join(a.src, "animation", "animation.glb"))
    jobs = {"avatars": lambda: render_avatars(a.src, a.out, anim), "faces": lambda: render_faces(a.src, a.out, tmp),
            "capsule": lambda: render_capsule(a.src, a.out, anim), "chatroom": lambda: render_room(a.src, a.out, anim),
            "viewer": lambda: render_viewer(a.src, a.out, anim)}
    for name, job in jobs.items():
        if not a.only or name in a.only.split(","):
            job()


if __name__ == "__main__":
    main()
