"""Generator of the sample content: glTF 2.0 (.glb), PNG and JSON sources and
the recipes that tavo-bundle packs into bundles.

Everything here is deterministic: the same code writes the same bytes.
Coordinates are glTF's: right-handed, +Y up, metres; characters face +Z and
their left hand is on +X.
"""
