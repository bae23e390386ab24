// Checks of a model meant as an avatar part ("kind" in a recipe, or the
// parts `tavo-bundle avatar` writes): its size and facing against the
// module's conventions (metres, +Y up, facing +Z as the sample avatars do),
// and, for a base or a head, which of the 51 face-driving expressions its
// meshes carry.
#pragma once

#include <string>
#include <vector>

#include "gltf/gltf_importer.h"
#include "gltf/model_measure.h"

namespace content {

struct KindCheck {
  // Lines for the user, each saying which key fixes what it found.
  std::vector<std::string> warnings;
  // What would bring the model in: a factor for the scale in use, and a turn
  // about +Y (degrees, glTF's sense: the recipe's "rotation" y) to add.
  float scaleBy = 1.0f;
  float turnDegrees = 0.0f;
};

// `label` names the model in the lines ("template 'fox_base' (base)");
// `scale` is the scale in use, for the suggested value.
KindCheck CheckKind(const std::string& kind, const gltf::ModelMeasure& measure, float scale, const std::string& label);

struct FaceShapeCount {
  std::string mesh;
  std::string node;
  int nodeIndex = -1;
  std::vector<std::string> missing;
  int found = 0;
};

// The meshes of `meshes` with at least one face-driving expression shape.
std::vector<FaceShapeCount> CountFaceShapes(const gltf::GltfImport& imp, const std::vector<int>& roots);

// Lines reporting `counts` for `label` (one per mesh; a warning when none
// has any, or when the mesh is not on a node face driving finds).
std::vector<std::string> FaceShapeReport(const std::vector<FaceShapeCount>& counts, const std::string& label);

}  // namespace content
