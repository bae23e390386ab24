#include "gltf/humanoid_names.h"

namespace content::gltf {
namespace {

const std::map<std::string, std::string>& ModuleNames() {
  static const std::map<std::string, std::string> names = {
      {"hips", "Hips"},
      {"spine", "Spine"},
      {"chest", "Spine1"},
      {"upperChest", "Spine2"},
      {"neck", "Neck"},
      {"head", "Head"},
      {"leftShoulder", "LeftShoulder"},
      {"leftUpperArm", "LeftArm"},
      {"leftLowerArm", "LeftForeArm"},
      {"leftHand", "LeftHand"},
      {"rightShoulder", "RightShoulder"},
      {"rightUpperArm", "RightArm"},
      {"rightLowerArm", "RightForeArm"},
      {"rightHand", "RightHand"},
      {"leftUpperLeg", "LeftUpLeg"},
      {"leftLowerLeg", "LeftLeg"},
      {"leftFoot", "LeftFoot"},
      {"leftToes", "LeftToeBase"},
      {"rightUpperLeg", "RightUpLeg"},
      {"rightLowerLeg", "RightLeg"},
      {"rightFoot", "RightFoot"},
      {"rightToes", "RightToeBase"},
  };
  return names;
}

void Add(const std::string& bone, const tinygltf::Value& node, const tinygltf::Model& model,
         std::map<int, std::string>& out) {
  const auto it = ModuleNames().find(bone);
  if (it == ModuleNames().end() || !node.IsInt()) return;
  const int index = node.GetNumberAsInt();
  if (index >= 0 && static_cast<size_t>(index) < model.nodes.size()) out.emplace(index, it->second);
}

}  // namespace

std::map<int, std::string> HumanoidBoneNames(const tinygltf::Model& model) {
  std::map<int, std::string> out;
  if (const auto v0 = model.extensions.find("VRM"); v0 != model.extensions.end() && v0->second.Has("humanoid")) {
    const tinygltf::Value& bones = Member(Member(v0->second, "humanoid"), "humanBones");
    for (size_t i = 0; bones.IsArray() && i < bones.ArrayLen(); ++i) {
      const tinygltf::Value& b = Element(bones, i);
      if (b.Has("bone") && Member(b, "bone").IsString()) Add(Member(b, "bone").Get<std::string>(), Member(b, "node"), model, out);
    }
  }
  if (const auto v1 = model.extensions.find("VRMC_vrm"); v1 != model.extensions.end() && v1->second.Has("humanoid")) {
    const tinygltf::Value& bones = Member(Member(v1->second, "humanoid"), "humanBones");
    if (bones.IsObject()) {
      for (const std::string& bone : bones.Keys()) Add(bone, Member(Member(bones, bone), "node"), model, out);
    }
  }
  return out;
}

}  // namespace content::gltf
