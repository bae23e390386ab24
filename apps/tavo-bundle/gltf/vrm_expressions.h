// VRM expression presets as face-driving shapes.
//
// A VRM model carries its expressions as presets (VRM 0.x blendShapeGroups,
// VRM 1.0 expressions), each a weighted sum of morph targets. Where a preset
// means what one of the 51 expressions means, the import adds a blend shape
// of the face-driving name made of that sum: blinkLeft / blinkRight (or
// blink, half to each eye) -> eyeBlink_L / eyeBlink_R; aa -> jawOpen;
// oh -> mouthFunnel; ou -> mouthPucker; ee -> mouthStretch_L and _R;
// ih (lips drawn apart over the teeth) -> mouthUpperUp_L and _R and
// mouthLowerDown_L and _R; happy -> mouthSmile_L and _R; lookUp, lookDown, lookLeft, lookRight ->
// the eyes' look shapes. A preset that drives several weights is split in
// equal shares over them (halves for both sides, quarters for ih), so that a
// tracker sending all of them gives the whole preset. A mesh that has the
// expression already (an ARKit-named "perfect sync" model) keeps its own.
// The emotion presets other than happy have no counterpart and are left out.
#pragma once

#include <string>
#include <vector>

#include "engine/assets/mesh.h"
#include "gltf/tinygltf.h"

namespace content::gltf {

// One face-driving shape to add to glTF mesh `mesh`: the sum of its morph
// targets `targets` (index, weight 0..1).
struct ExpressionShape {
  int mesh = -1;
  std::string name;
  std::vector<std::pair<int, float>> targets;
};

// The shapes the model's presets give, and a line naming what was mapped
// ("" for a model without VRM presets).
std::vector<ExpressionShape> VrmExpressionShapes(const tinygltf::Model& model, std::string& summary);

// One line naming what of the model's expressions face driving cannot use:
// presets without a counterpart (the emotions but happy, blinks and looks
// aside), custom expressions, and expressions that change materials (VRM 1.0
// textureTransformBinds and materialColorBinds, VRM 0.x materialValues: face
// driving sets blend shapes only). "" when nothing is left out.
std::string VrmExpressionsLeftOut(const tinygltf::Model& model);

// Adds to `mesh` (built from glTF mesh `meshIndex`) the shapes of `shapes`
// for it that it does not have yet.
void AddExpressionShapes(engine::Mesh& mesh, int meshIndex, const std::vector<ExpressionShape>& shapes);

}  // namespace content::gltf
