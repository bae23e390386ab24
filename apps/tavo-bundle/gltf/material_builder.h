// glTF materials as engine material properties.
//
// The metallic-roughness model maps onto the engine's lit-shader properties:
//   baseColorFactor            colour  "_BaseColor"
//   baseColorTexture           texture "_BaseMap"
//   metallicFactor             float   "_Metallic"
//   roughnessFactor            float   "_Smoothness" (1 - roughness)
//   metallicRoughnessTexture   texture "_MetallicGlossMap" (linear)
//   normalTexture (+ scale)    texture "_BumpMap" (linear), float "_BumpScale", keyword "_NORMALMAP"
//   occlusionTexture           texture "_OcclusionMap" (linear), float "_OcclusionStrength"
//   emissiveFactor / Texture   colour  "_EmissionColor", texture "_EmissionMap", keyword "_EMISSION"
//                              (when the factor is not black)
//   alphaMode MASK             keyword "_ALPHATEST_ON", float "_Cutoff"
//   alphaMode BLEND            keyword "_SURFACE_TYPE_TRANSPARENT", float "_Surface" 1
//   doubleSided                float   "_Cull" 0 (2, back faces culled, otherwise)
//   VRM MToon settings         keyword "_MTOON" and the toon properties (mtoon.h)
//   KHR_texture_transform      colour  "<texture>_ST" = (scale x, scale y, offset x, offset y);
//                              a rotation cannot be kept and is reported; "_BaseMap_ST" adds the
//                              keyword "_BASEMAP_ST", with which the skin and scene shaders read it
// Textures are named by glTF image index; KHR_texture_basisu sources count
// as images too (they are reported when decoding is attempted).
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/assets/texture2d.h"
#include "engine/math.h"
#include "gltf/tinygltf.h"

namespace content::gltf {

// How a glTF image is sampled, from the first texture that uses it.
struct ImageUse {
  bool used = false;
  engine::TextureWrapMode wrapMode = engine::TextureWrapMode::Repeat;
  engine::FilterMode filterMode = engine::FilterMode::Bilinear;
  bool mipmaps = true;
  bool linear = false;
};

struct MaterialDescription {
  std::string name;
  std::map<std::string, float, std::less<>> floats;
  std::map<std::string, engine::Vec4, std::less<>> colors;
  // Texture property -> glTF image index.
  std::map<std::string, int, std::less<>> textures;
  std::set<std::string, std::less<>> keywords;
};

struct MToonSummary;

// Describes glTF material `index` ("material<i>" when unnamed), with its
// MToon settings (mtoon.h), and records in `images` (one per glTF image) how
// its textures' images are sampled.
MaterialDescription DescribeMaterial(const tinygltf::Model& model, int index, std::vector<ImageUse>& images,
                                     std::vector<std::string>& warnings, MToonSummary& mtoon);

// The image a glTF texture shows (its source, or a KHR_texture_basisu
// source), or -1.
int TextureImage(const tinygltf::Model& model, int texture);
// Records how `texture` samples its image, unless the image has a use already.
void RecordSampler(const tinygltf::Model& model, int texture, bool linear, ImageUse& use);

}  // namespace content::gltf
