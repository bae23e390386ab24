// Putting a humanoid model into the rest pose of the module's skeleton, which
// the seat, pose and idle clips are keyed against: every humanoid bone (and
// every node above the hips) turned to the model's axes, so a bone's rotation
// means what it means on the sample skeleton, and the arms hanging 12 degrees
// out from the sides as the sample avatars' do (a VRM stands in a T-pose).
//
// Only the rest pose changes, not the mesh: the arms' turn and the bones' own
// rotations go into the skins' bind poses (a bind pose B of joint j becomes
// N^-1 P B, with P the joint's world transform with the arms lowered and N
// its new one), so at rest the skinned mesh shows the arms lowered, and other
// nodes below a turned bone (fingers, hair, accessories) keep their place on
// it. An unskinned mesh on a humanoid bone itself shows the bone's new axes.
// Clips of the source are not retargeted (they are keyed against the pose
// the model was exported in).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/assets/mesh.h"
#include "gltf/scene_graph.h"
#include "gltf/tinygltf.h"

namespace content::gltf {

// Angle between an arm and the body's side in the module's rest pose.
inline constexpr float kRestArmOutDegrees = 12.0f;

struct PosedSkin {
  // The skin's joints (node indices) and the bind poses to change, one per
  // joint, as mesh_builder.h reads them.
  const std::vector<int>* joints = nullptr;
  std::vector<engine::Mat4>* bindposes = nullptr;
};

struct HumanoidPoseResult {
  // Bones given the model's axes, and the arms lowered, with the degrees
  // each one turned (left, right; 0 where the model lacks the arm).
  int bones = 0;
  float leftArmDegrees = 0.0f;
  float rightArmDegrees = 0.0f;
};

// `humanoid`: node index -> the module's bone name (humanoid_names.h).
HumanoidPoseResult PoseHumanoid(SceneGraph& graph, const std::map<int, std::string>& humanoid,
                                const std::vector<PosedSkin>& skins);

}  // namespace content::gltf
