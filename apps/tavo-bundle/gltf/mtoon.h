// VRM's toon material (MToon: VRM 0.x "materialProperties" entries of shader
// "VRM/MToon", VRM 1.0 "VRMC_materials_mtoon") as the skin shader's toon
// branch (keyword "_MTOON", content/shaders/Skin_SSS.frag):
//   shade colour, shade texture      colour "_ShadeColor", texture "_ShadeMap"
//   shading shift, shading toony     floats "_ShadingShift", "_ShadingToony"
//   rim colour, fresnel power, lift  colour "_RimColor", floats "_RimFresnelPower", "_RimLift"
//   rim lighting mix                 float  "_RimLightingMix"
// VRM 1.0 values are taken as they are; VRM 0.x colours are sRGB (turned
// linear) and its shade shift and toony, which place the step on n.l alone,
// become the 1.0 pair that places the same step. Outlines, matcap, rim
// texture, UV animation and the lighting-balance settings are not read.
#pragma once

#include <string>
#include <vector>

#include "gltf/material_builder.h"
#include "gltf/tinygltf.h"

namespace content::gltf {

// What the materials' MToon settings gave, for the pack's one warning line.
struct MToonSummary {
  int materials = 0;
  int outlined = 0;
  std::vector<std::string> otherShaders;
};

// Adds material `index`'s MToon settings to `d` (nothing for a material
// without them) and records the shade texture's sampling in `images`.
void DescribeMToon(const tinygltf::Model& model, int index, MaterialDescription& d, std::vector<ImageUse>& images,
                   MToonSummary& summary);

// The warning line for what was read and left out; empty when no material
// had MToon or another VRM shader.
std::string MToonWarning(const MToonSummary& summary);

}  // namespace content::gltf
