#include "gltf/vrm_springs.h"

#include <vector>

namespace content::gltf {
namespace {

bool NodeIndex(const tinygltf::Value& v, const tinygltf::Model& model, int& out) {
  if (!v.IsInt()) return false;
  out = v.GetNumberAsInt();
  return out >= 0 && static_cast<size_t>(out) < model.nodes.size();
}

// `root` and every node below it (the scene graph is known to be a forest).
void AddSubtree(const tinygltf::Model& model, int root, std::set<int>& out) {
  std::vector<int> open = {root};
  while (!open.empty()) {
    const int n = open.back();
    open.pop_back();
    if (!out.insert(n).second) continue;
    for (const int c : model.nodes[static_cast<size_t>(n)].children) {
      if (c >= 0 && static_cast<size_t>(c) < model.nodes.size()) open.push_back(c);
    }
  }
}

int ArrayLength(const tinygltf::Value& v) { return v.IsArray() ? static_cast<int>(v.ArrayLen()) : 0; }

}  // namespace

SpringImport VrmSpringJoints(const tinygltf::Model& model) {
  SpringImport out;
  if (const auto v0 = model.extensions.find("VRM"); v0 != model.extensions.end()) {
    const tinygltf::Value& secondary = Member(v0->second, "secondaryAnimation");
    const tinygltf::Value& groups = Member(secondary, "boneGroups");
    for (int g = 0; g < ArrayLength(groups); ++g) {
      const tinygltf::Value& bones = Member(Element(groups, g), "bones");
      bool any = false;
      for (int b = 0; b < ArrayLength(bones); ++b) {
        int node = -1;
        if (!NodeIndex(Element(bones, b), model, node)) continue;
        AddSubtree(model, node, out.joints);
        any = true;
      }
      if (any) ++out.chains;
    }
    const tinygltf::Value& colliderGroups = Member(secondary, "colliderGroups");
    for (int c = 0; c < ArrayLength(colliderGroups); ++c) out.colliders += ArrayLength(Member(Element(colliderGroups, c), "colliders"));
  }
  if (const auto v1 = model.extensions.find("VRMC_springBone"); v1 != model.extensions.end()) {
    const tinygltf::Value& springs = Member(v1->second, "springs");
    for (int s = 0; s < ArrayLength(springs); ++s) {
      const tinygltf::Value& joints = Member(Element(springs, s), "joints");
      bool any = false;
      for (int j = 0; j < ArrayLength(joints); ++j) {
        int node = -1;
        if (!NodeIndex(Member(Element(joints, j), "node"), model, node)) continue;
        out.joints.insert(node);
        any = true;
      }
      if (any) ++out.chains;
    }
    out.colliders += ArrayLength(Member(v1->second, "colliders"));
  }
  return out;
}

}  // namespace content::gltf
