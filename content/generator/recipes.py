"""Recipes for tavo-bundle: which assets of which source go into a bundle.

A template or scene entry takes its meshes from the glTF file; its
materials are listed as entries of their own (shader and properties from the
generator's materials), and so are the textures those properties name. The
components the glTF file cannot carry (cameras, lights, animators, UI
widgets) go in the entry's "components", addressed by node path.
"""
import json
import os



def _materials_of(roots):
    seen = {}
    for r in roots:
        for n in r.walk():
            if n.mesh is not None:
                for m in n.mesh.materials:
                    if m is not None and m.name not in seen:
                        seen[m.name] = m
    return list(seen.values())


def _components(roots):
    out = []
    for r in roots:
        for n in r.walk():
            for c in n.extras.get("components", []):
                entry = {"node": n.path_from(None), "type": c["type"]}
                for key in ("enabled", "numbers", "strings", "vectors", "floatLists", "assets", "nodes"):
                    if key in c:
                        entry[key] = c[key]
                out.append(entry)
    return out


def material_entry(m, source):
    e = {"type": "material", "name": m.name, "source": source, "material": m.name, "shader": m.shader}
    if m.floats:
        e["floats"] = {k: round(v, 6) for k, v in m.floats.items()}
    if m.colors:
        e["colors"] = {k: [round(x, 6) for x in v] for k, v in m.colors.items()}
    if m.textures:
        e["textures"] = {k: (img.name if img is not None else None) for k, img in m.textures.items()}
    if m.keywords:
        e["keywords"] = list(m.keywords)
    return e


def texture_entries(materials, source):
    """Entries for every image a material names (the base map included), once."""
    out, seen = [], {}
    for m in materials:
        imgs = ([m.texture] if m.texture is not None else []) + [i for i in m.textures.values() if i is not None]
        for img in imgs:
            if img.name not in seen:
                seen[img.name] = True
                out.append({"type": "texture", "name": img.name, "source": source, "image": img.name})
    return out


def template_assets(doc, source, name, node=None):
    """A prefab (from `node`) or a scene template (node None) with its
    materials and textures."""
    roots = doc.roots if node is None else [node]
    mats = _materials_of(roots)
    entry = {"type": "template" if node is not None else "scene", "name": name, "source": source}
    if node is not None:
        entry["node"] = node.name
    comps = _components(roots)
    if comps:
        entry["components"] = comps
    shaders = sorted({m.shader for m in mats if m.shader})
    if shaders:
        entry["shader"] = shaders[0]
    return [entry] + [material_entry(m, source) for m in mats] + texture_entries(mats, source)


def standalone_material(m, texture_file):
    """A material entry whose base map comes from a PNG file."""
    e = {"type": "material", "name": m.name, "shader": m.shader}
    if m.floats:
        e["floats"] = {k: round(v, 6) for k, v in m.floats.items()}
    colors = dict(m.colors)
    colors["_BaseColor"] = m.color
    e["colors"] = {k: [round(x, 6) for x in v] for k, v in colors.items()}
    e["textures"] = {"_BaseMap": os.path.splitext(os.path.basename(texture_file))[0]}
    return [e, {"type": "texture", "source": texture_file}]


def shader_entry(name, shader_dir, lod=600):
    return {"type": "shader", "name": name, "vertex": os.path.join(shader_dir, name + ".vert"),
            "fragment": os.path.join(shader_dir, name + ".frag"), "lod": lod}


def write(path, bundle, assets, dependencies=None):
    r = {"bundle": bundle}
    if dependencies:
        r["dependencies"] = list(dependencies)
    r["assets"] = assets
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(r, f, indent=1, ensure_ascii=False)
        f.write("\n")


