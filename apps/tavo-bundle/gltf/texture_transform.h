// KHR_texture_transform: a texture reference's offset, rotation and scale of
// the uv, baked into the mesh's uv at import where that is exact.
//
// Baking is exact when every texture of a material that a primitive uses
// reads uv set 0 through one and the same transform: the primitive's uv are
// then transformed once (the primitive's vertices are its own) and the
// material keeps no transform. Other materials keep theirs as "<texture>_ST"
// (material_builder.h).
#pragma once

#include <optional>

#include "engine/math.h"
#include "gltf/tinygltf.h"

namespace content::gltf {

struct UvTransform {
  engine::Vec2 offset{0.0f};
  // Radians, counter-clockwise in uv (the image turns clockwise).
  float rotation = 0.0f;
  engine::Vec2 scale{1.0f};
  // Overrides the texture's uv set when set (-1: not).
  int texCoord = -1;

  // offset + R(rotation) * (scale * uv), as the extension defines it.
  engine::Vec2 Apply(const engine::Vec2& uv) const;
  bool operator==(const UvTransform&) const = default;
};

// The transform of a texture reference; identity without the extension.
UvTransform ReadUvTransform(const tinygltf::ExtensionMap& extensions);

// The one transform that the textures of material `material` share and that
// baking into uv set 0 reproduces exactly; nothing when the material has no
// transform, or its textures differ or read another uv set.
std::optional<UvTransform> BakedUvTransform(const tinygltf::Model& model, int material);

}  // namespace content::gltf
