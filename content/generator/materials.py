"""Materials of the kit: the skin material (shader "Skin_SSS") with every
property the body merge copies, and the lit material (shader "SceneLitLux")
of clothes, hair, glasses and scenes."""
from .model import Image, Material
from .names import SCENE_SHADER, SKIN_SHADER
from .png import Canvas

_SKIN_MAPS = {}


def _map(name, color, size=4):
    if name not in _SKIN_MAPS:
        _SKIN_MAPS[name] = Image(name, Canvas(size, size, color).png())
    return _SKIN_MAPS[name]


def skin_lut():
    if "skin_lut" not in _SKIN_MAPS:
        c = Canvas(64, 4, (0, 0, 0))
        for x in range(64):
            t = x / 63.0
            col = (min(1.0, t * 1.3), t ** 1.3, t ** 1.6)
            for y in range(4):
                c.blend(x, y, col, 1.0)
        _SKIN_MAPS["skin_lut"] = Image("skin_lut", c.png())
    return _SKIN_MAPS["skin_lut"]


def skin_material(name, texture, tint=(1.0, 1.0, 1.0, 1.0)):
    flat_normal = _map("skin_flat_normal", (0.5, 0.5, 1.0))
    return Material(
        name, color=tint, texture=texture, shader=SKIN_SHADER, roughness=0.6,
        floats={"_ReceiveShadows": 1.0, "_SkinShadowBias": 0.002, "_SkinShadowSamplingBias": 0.5,
                "_Roughness": 0.55, "_OcclusionStrength": 1.0, "_ApplyNormal": 0.0, "_BumpScale": 1.0,
                "_ApplyDetailNormal": 0.0, "_DetailBumpScale": 0.3, "_Curvature": 0.35,
                "_TranslucencyPower": 4.0, "_TranslucencyStrength": 0.4, "_Distortion": 0.3,
                "_EnableBackscatter": 1.0, "_Backscatter": 0.5, "_AmbientReflectionStrength": 0.3},
        colors={"_SpecularColor": (0.22, 0.2, 0.2, 1.0), "_SubsurfaceColor": (0.85, 0.25, 0.2, 1.0)},
        textures={"_MRAMap": _map("skin_mra", (0.0, 1.0, 0.0)), "_BumpMap": flat_normal,
                  "_DetailBumpMap": flat_normal, "_SSSMap": _map("skin_sss_mask", (1.0, 0.0, 0.0)),
                  "_SkinLUT": skin_lut()},
        keywords=["_BACKSCATTER"])


def lit_material(name, color=(1.0, 1.0, 1.0, 1.0), texture=None, smoothness=0.2, emission=None, double_sided=False):
    colors = {}
    if emission is not None:
        colors["_EmissionColor"] = emission
    m = Material(name, color=color, texture=texture, shader=SCENE_SHADER, roughness=1.0 - smoothness,
                 floats={"_Smoothness": smoothness}, colors=colors, double_sided=double_sided)
    return m
