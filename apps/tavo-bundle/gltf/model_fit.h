// Baking an import's scale and turn (import_options.h) into what it built,
// and giving ARKit expression shapes their face-driving names.
//
// With C = scale * rotation, everything is changed so that every world
// position the model shows at any pose becomes C times the old one: root
// nodes turn and their translation is turned and scaled, other translations
// are scaled; a skinned mesh's vertices (which live in the skin's bind space)
// are taken through C and its bind poses become S B C^-1 (S the scale), an
// unskinned mesh's vertices are scaled in their node's space; clip keys follow
// the nodes they animate. A shift moves the root nodes only: skinned vertices
// follow their bones.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/assets/animation_clip.h"
#include "engine/assets/mesh.h"
#include "gltf/scene_graph.h"

namespace content::gltf {

void FitMesh(engine::Mesh& mesh, bool skinned, float scale, const engine::Quat& rotation);

// `isRoot` tells whether a transform curve animates a root node.
void FitClip(engine::AnimationClip& clip, const std::function<bool(const engine::TransformCurve&)>& isRoot, float scale,
             const engine::Quat& rotation, const engine::Vec3& offset);

// Renames the mesh's ARKit expression shapes to their face-driving names
// (face_names.h). A shape whose new name another shape already has keeps its
// own, with a warning (`label` names the mesh).
void UseFaceShapeNames(engine::Mesh& mesh, const std::string& label, std::vector<std::string>& warnings);
// The same for a clip's blend-shape curves.
void UseFaceShapeNames(engine::AnimationClip& clip);

}  // namespace content::gltf
