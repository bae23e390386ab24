// A VRM model's humanoid bone map (VRM 0.x "humanBones" list, VRM 1.0
// "humanBones" object) and the module's names for those bones: the sample
// avatars' skeleton, which the seat and pose clips animate and face driving
// turns (root/Hips/Spine/Spine1/Spine2/Neck/Head, LeftShoulder, LeftArm,
// LeftForeArm, LeftHand, LeftUpLeg, LeftLeg, LeftFoot, LeftToeBase and the
// right side's).
#pragma once

#include <map>
#include <string>

#include "gltf/tinygltf.h"

namespace content::gltf {

// glTF node index -> the module's bone name, for the humanoid bones that
// have one; empty for a model without a VRM humanoid.
std::map<int, std::string> HumanoidBoneNames(const tinygltf::Model& model);

}  // namespace content::gltf
