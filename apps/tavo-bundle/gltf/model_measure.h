// What an imported model looks like at rest, in the engine's space: the box
// its meshes fill, and which way it faces.
//
// Skinned vertices are placed by their bones' rest transforms (bone world
// matrix times bind pose, as the renderer does), others by their node's.
// Facing is read from pairs of nodes named for a left and a right side
// ("eyeLeft" / "eyeRight", "UpperArmL" / "UpperArmR", "leg_joint_L_1" /
// "leg_joint_R_1", "hand.l" / "hand.r"): a figure's front is up x (left -
// right) in the engine's axes. Where a pair of eye nodes stands clearly in
// front of the middle of the model, the eyes tell the front instead (rigs
// differ on whose left "eyeLeft" is).
#pragma once

#include <vector>

#include "engine/math.h"
#include "gltf/gltf_importer.h"

namespace content::gltf {

struct ModelMeasure {
  bool hasGeometry = false;
  engine::Vec3 min{0.0f};
  engine::Vec3 max{0.0f};
  // Left-and-right node pairs found; facing is set when there is one.
  int sidePairs = 0;
  bool hasFacing = false;
  // Unit vector in the ground plane.
  engine::Vec3 facing{0.0f, 0.0f, 1.0f};

  engine::Vec3 Size() const { return max - min; }
};

// The model made of the nodes under `roots` (and the roots).
ModelMeasure MeasureModel(const GltfImport& imp, const std::vector<int>& roots);

}  // namespace content::gltf
