"""Writes every source file and recipe of the sample content, and the files
the content holds as they are (avatarParts.json, config.json, textures,
scene.json, index.json).

The plan returned lists (recipe, bundle file) pairs for tavo-bundle; bundle
files are paths relative to the content root.
"""
import json
import os

from . import kit, recipes
from .clips import RIG, animation_document
from .glb import write_glb
from .materials import lit_material
from .names import (ALL_CLIPS, CAPSULE_OPEN_STATE, PLAYER_CONTROLLER, SCENE_SHADER, SCENE_SHADER_BUNDLE,
                    SKIN_SHADER, SKIN_SHADER_BUNDLE)
from .scenes import CAPSULE_CLIPS, CAPSULE_CONTROLLERS, room_document, sapsule_document, viewer_document
from .textures import cloth_atlas
from .ui import PANELS, ui_document

PACKAGE = "assets/Android"

# Shared cloth materials ("avatarmaterial") and the decoration material.
CLOTH_MATERIALS = [
    ("cloth_denim", ((0.28, 0.4, 0.62), (0.18, 0.22, 0.34), (0.9, 0.9, 0.88), (0.5, 0.35, 0.2)), "plain"),
    ("cloth_sunset", ((0.95, 0.55, 0.25), (0.55, 0.2, 0.18), (0.25, 0.15, 0.1), (0.9, 0.8, 0.3)), "stripes"),
    ("cloth_forest", ((0.22, 0.45, 0.3), (0.36, 0.3, 0.22), (0.2, 0.16, 0.12), (0.75, 0.7, 0.55)), "checks"),
    ("cloth_lilac", ((0.7, 0.6, 0.88), (0.4, 0.34, 0.6), (0.95, 0.95, 0.96), (0.3, 0.25, 0.4)), "dots"),
]
DECORATIONS = [("gold", "cloth_gold", ((0.9, 0.75, 0.3), (0.3, 0.25, 0.15), (0.12, 0.1, 0.08), (0.95, 0.85, 0.5)),
                "stripes")]

REMOTE_SCENE_FOLDER = "garden"
REMOTE_SCENE = "chatroom_garden_01"
REMOTE_ANIMATION = "animation_garden"
REDIRECT_FOLDER = "study_redirect"


def _json(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(data, f, indent=2, ensure_ascii=False)
        f.write("\n")


def _bytes(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


class Plan:
    def __init__(self, src):
        self.src = src
        self.items = []

    def recipe(self, bundle, output_dir, assets, dependencies=None):
        path = os.path.join(self.src, "recipes", output_dir.replace("/", "_") + "__" + bundle + ".json")
        recipes.write(path, bundle, assets, dependencies)
        self.items.append({"recipe": path, "output": output_dir + "/" + bundle.lower()})


def avatar_sources(desc, src, out, shader_dir):
    """One avatar: sources under src/avatars/<id>, files under out; returns
    its recipe items."""
    plan = Plan(src)
    d = os.path.join(src, "avatars", desc.id)
    os.makedirs(d, exist_ok=True)
    images = kit.images_for(desc)
    base = kit.base_document(desc, images)
    write_glb(base, os.path.join(d, "base.glb"))
    parts = kit.part_documents(desc, images)
    for k, doc in parts.items():
        write_glb(doc, os.path.join(d, k + ".glb"))
    folder = "avatars/%s/%%s/UAsset" % desc.id
    base_dir, hair_dir, face_dir = folder % "base", folder % "hair", folder % "face"
    plan.recipe(desc.bundle("base"), base_dir,
                recipes.template_assets(base, os.path.join(d, "base.glb"), desc.bundle("base"), base.roots[0]))
    plan.recipe(SKIN_SHADER_BUNDLE, base_dir, [recipes.shader_entry(SKIN_SHADER, shader_dir)])
    plan.recipe(desc.bundle("cloth"), base_dir,
                recipes.template_assets(parts["cloth"], os.path.join(d, "cloth.glb"), desc.bundle("cloth"),
                                        parts["cloth"].roots[0]))
    plan.recipe(desc.bundle("hair"), hair_dir,
                recipes.template_assets(parts["hair"], os.path.join(d, "hair.glb"), desc.bundle("hair"),
                                        parts["hair"].roots[0]))
    if "glasses" in parts:
        plan.recipe(desc.bundle("glasses"), hair_dir,
                    recipes.template_assets(parts["glasses"], os.path.join(d, "glasses.glb"), desc.bundle("glasses"),
                                            parts["glasses"].roots[0]))
    records = kit.avatar_parts(desc)
    for part, record in records.items():
        _json(os.path.join(out, folder % part, "avatarParts.json"), record)
    _bytes(os.path.join(out, face_dir, "face.png"), images["face"].png)
    _bytes(os.path.join(out, face_dir, "body.png"), images["body"].png)
    _json(os.path.join(out, face_dir, "config.json"), kit.face_config(desc))
    return plan.items


def _animation_bundle(plan, src, name, output_dir, variant):
    doc = animation_document(variant)
    path = os.path.join(src, "animation", name + ".glb")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    write_glb(doc, path)
    assets = [{"type": "clip", "name": c, "source": path, "animation": c, "root": RIG, "loop": True}
              for c in ALL_CLIPS]
    assets.append({"type": "controller", "name": PLAYER_CONTROLLER, "default": ALL_CLIPS[0],
                   "states": [{"name": c, "clip": c} for c in ALL_CLIPS]})
    plan.recipe(name, output_dir, assets)


def _scene_bundle(plan, src, doc, bundle, output_dir, extra_assets=(), dependencies=(SCENE_SHADER_BUNDLE,)):
    path = os.path.join(src, "scenes", bundle + ".glb")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    write_glb(doc, path)
    assets = recipes.template_assets(doc, path, doc.scene_name)
    plan.recipe(bundle, output_dir, assets + list(extra_assets), list(dependencies))
    return path


def shared_sources(src, out, shader_dir):
    """Package bundles, the remote scene folder, decorations."""
    plan = Plan(src)
    plan.recipe(SCENE_SHADER_BUNDLE, PACKAGE, [recipes.shader_entry(SCENE_SHADER, shader_dir)])
    # The creator's capsule, with its clips and controllers.
    sap = sapsule_document()
    sap_path = os.path.join(src, "scenes", "sapsule.glb")
    capsule = [{"type": "clip", "name": name, "source": sap_path, "animation": name, "root": root, "loop": loop}
               for name, root, loop in CAPSULE_CLIPS]
    capsule += [dict({"type": "controller", "name": n}, **c) for n, c in CAPSULE_CONTROLLERS.items()]
    _scene_bundle(plan, src, sap, "sapsule", PACKAGE, capsule)
    for room in ("chatroom_f_01_4", "chatroom_m_01_4"):
        _scene_bundle(plan, src, room_document(room), room, PACKAGE)
    _scene_bundle(plan, src, viewer_document("avatarplayer", True), "avatarplayer", PACKAGE)
    _scene_bundle(plan, src, viewer_document("chatplayer", False), "chatplayer", PACKAGE)
    _animation_bundle(plan, src, "animation", PACKAGE, "")
    # UI: the name tag and the panels, one bundle each (loaded by name).
    ui = ui_document()
    ui_path = os.path.join(src, "ui", "ui.glb")
    os.makedirs(os.path.dirname(ui_path), exist_ok=True)
    write_glb(ui, ui_path)
    for root in ui.roots:
        plan.recipe(root.name.lower(), PACKAGE, recipes.template_assets(ui, ui_path, root.name, root))
    # Shared cloth materials.
    mats = []
    for name, colors, pattern in CLOTH_MATERIALS:
        png = os.path.join(src, "materials", name + ".png")
        _bytes(png, cloth_atlas(*colors, seed=len(name), pattern=pattern).png())
        mats += recipes.standalone_material(lit_material(name, smoothness=0.15), png)
    plan.recipe("avatarmaterial", PACKAGE, mats, [SCENE_SHADER_BUNDLE])
    # Decorations: a bundle named like its material, in its own folder.
    for folder, name, colors, pattern in DECORATIONS:
        png = os.path.join(src, "materials", name + ".png")
        _bytes(png, cloth_atlas(*colors, seed=len(name), pattern=pattern).png())
        plan.recipe(name, "decorations/" + folder,
                    recipes.standalone_material(lit_material(name, smoothness=0.45), png))
    # The remote room: its scene bundle (with its own scene shader, since the
    # package manifest does not know it) and its animation bundle, beside scene.json.
    remote_dir = "scenes/" + REMOTE_SCENE_FOLDER
    _scene_bundle(plan, src, room_document(REMOTE_SCENE), REMOTE_SCENE, remote_dir,
                  [recipes.shader_entry(SCENE_SHADER, shader_dir)], ())
    _animation_bundle(plan, src, REMOTE_ANIMATION, remote_dir, "garden")
    _json(os.path.join(out, remote_dir, "scene.json"),
          {"num": 6, "szName": REMOTE_SCENE, "szBundleName": REMOTE_SCENE, "szShaderBundleName": SCENE_SHADER_BUNDLE,
           "szAnimationBundleName": REMOTE_ANIMATION, "isLocal": False})
    _json(os.path.join(out, "scenes", REDIRECT_FOLDER, "scene.json"),
          {"num": 6, "szName": "chatroom_m_01_4", "szBundleName": "chatroom_m_01_4",
           "szShaderBundleName": SCENE_SHADER_BUNDLE, "szAnimationBundleName": "", "isLocal": True})
    return plan.items


def index(out):
    """index.json: what the content holds, for tests and scripts."""
    avatars = []
    for desc in kit.AVATARS:
        avatars.append({"id": desc.id, "name": desc.name, "gender": desc.gender,
                        "assetURLs": ["avatars/%s/%s/" % (desc.id, p) for p in ("base", "hair", "face")],
                        "baseModel": desc.bundle("base"), "cloth": desc.bundle("cloth"), "hair": desc.bundle("hair"),
                        "glasses": desc.bundle("glasses") if desc.glasses else "",
                        "completeConfig": not desc.partial_config})
    data = {
        "avatars": avatars,
        "materials": [name for name, _, _ in CLOTH_MATERIALS],
        "decorations": [{"material": name, "folder": "decorations/%s/" % folder} for folder, name, _, _ in DECORATIONS],
        "scenes": [
            {"folder": "scenes/%s/" % REMOTE_SCENE_FOLDER, "isLocal": False, "szName": REMOTE_SCENE,
             "szAnimationBundleName": REMOTE_ANIMATION},
            {"folder": "scenes/%s/" % REDIRECT_FOLDER, "isLocal": True, "szName": "chatroom_m_01_4",
             "szAnimationBundleName": ""},
        ],
        "localScenes": ["Sapsule", "chatroom_f_01_4", "chatroom_m_01_4", "chatplayer", "avatarplayer"],
        "panels": list(PANELS),
        "nameTag": "player_name",
        "capsuleOpenState": CAPSULE_OPEN_STATE,
    }
    _json(os.path.join(out, "index.json"), data)
