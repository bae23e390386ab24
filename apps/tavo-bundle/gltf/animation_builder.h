// glTF animations as engine animation clips.
//
// Every translation, rotation and scale channel of a node under the clip's
// root becomes part of that node's transform curve, its path the node names
// from the root (see SceneGraph::RelativePath). Key times are kept as glTF
// gives them (seconds; a clip may start after 0) and the clip length is the
// last key time. Values are converted to the engine's space (conventions.h).
// LINEAR and STEP keys are kept; CUBICSPLINE curves are sampled at the clip's
// frame rate (and at every key) into linear keys; where one node mixes STEP
// with other channels, its STEP keys become linear keys that jump just before
// each next key. A morph-weight channel becomes one blend-shape curve per
// morph target of the node's mesh, named as the mesh's blend shapes are
// (mesh_builder.h), weights scaled to 0..100. Channels of nodes outside the
// root are left out with a warning.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/animation_clip.h"
#include "engine/status.h"
#include "gltf/scene_graph.h"
#include "gltf/tinygltf.h"

namespace content::gltf {

// Clip of glTF animation `animation` for the nodes under node `root` (with it);
// root -1: every node, paths starting at the scene's root node names. The
// clip is named after the animation ("animation<i>" when it has none).
// The reason when the animation is malformed.
engine::Result<std::shared_ptr<engine::AnimationClip>> BuildClip(const tinygltf::Model& model, const SceneGraph& graph,
                                                                 int animation, int root,
                                                                 std::vector<std::string>& warnings);

}  // namespace content::gltf
