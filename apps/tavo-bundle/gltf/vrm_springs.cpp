#include "gltf/vrm_springs.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace content::gltf {
namespace {

bool NodeIndex(const tinygltf::Value& v, const tinygltf::Model& model, int& out) {
  if (!v.IsInt()) return false;
  out = v.GetNumberAsInt();
  return out >= 0 && static_cast<size_t>(out) < model.nodes.size();
}

// `root` and every node below it (the scene graph is known to be a forest),
// parents first.
std::vector<int> Subtree(const tinygltf::Model& model, int root) {
  std::vector<int> out;
  std::vector<int> open = {root};
  while (!open.empty()) {
    const int n = open.back();
    open.pop_back();
    if (std::find(out.begin(), out.end(), n) != out.end()) continue;
    out.push_back(n);
    for (const int c : model.nodes[static_cast<size_t>(n)].children) {
      if (c >= 0 && static_cast<size_t>(c) < model.nodes.size()) open.push_back(c);
    }
  }
  return out;
}

int ArrayLength(const tinygltf::Value& v) { return v.IsArray() ? static_cast<int>(v.ArrayLen()) : 0; }

// A finite number member, or the fallback.
float Number(const tinygltf::Value& object, const char* key, float fallback) {
  const tinygltf::Value& v = Member(object, key);
  if (!v.IsNumber()) return fallback;
  const double d = v.GetNumberAsDouble();
  return std::isfinite(d) && std::abs(d) < 1.0e6 ? static_cast<float>(d) : fallback;
}

// A VRM 0.x vector ({"x", "y", "z"}, the exporter's space) in the engine's
// space: the exporter reverses glTF's z, the engine mirrors its x.
engine::Vec3 Vrm0Vector(const tinygltf::Value& v, const engine::Vec3& fallback) {
  if (!v.IsObject()) return fallback;
  return {-Number(v, "x", 0.0f), Number(v, "y", 0.0f), -Number(v, "z", 0.0f)};
}

// A VRM 1.0 vector ([x, y, z], glTF's space) in the engine's space.
engine::Vec3 Vrm1Vector(const tinygltf::Value& v, const engine::Vec3& fallback) {
  if (ArrayLength(v) != 3) return fallback;
  float xyz[3];
  for (int i = 0; i < 3; ++i) {
    const tinygltf::Value& e = Element(v, i);
    const double d = e.IsNumber() ? e.GetNumberAsDouble() : 0.0;
    xyz[i] = std::isfinite(d) && std::abs(d) < 1.0e6 ? static_cast<float>(d) : 0.0f;
  }
  return {-xyz[0], xyz[1], xyz[2]};
}

float NonNegative(float v) { return std::max(0.0f, v); }

// The colliders of groups `groups` (a list of group indices) through
// `groupColliders`, ascending and each once.
std::vector<int> GroupColliders(const tinygltf::Value& groups, const std::vector<std::vector<int>>& groupColliders) {
  std::vector<int> out;
  for (int g = 0; g < ArrayLength(groups); ++g) {
    const tinygltf::Value& index = Element(groups, g);
    if (!index.IsInt()) continue;
    const int i = index.GetNumberAsInt();
    if (i < 0 || static_cast<size_t>(i) >= groupColliders.size()) continue;
    out.insert(out.end(), groupColliders[static_cast<size_t>(i)].begin(), groupColliders[static_cast<size_t>(i)].end());
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

void ReadVrm0(const tinygltf::Model& model, const tinygltf::Value& secondary, SpringImport& out) {
  std::vector<std::vector<int>> groupColliders;
  const tinygltf::Value& colliderGroups = Member(secondary, "colliderGroups");
  for (int g = 0; g < ArrayLength(colliderGroups); ++g) {
    const tinygltf::Value& group = Element(colliderGroups, g);
    std::vector<int>& mine = groupColliders.emplace_back();
    int node = -1;
    if (!NodeIndex(Member(group, "node"), model, node)) continue;
    const tinygltf::Value& colliders = Member(group, "colliders");
    for (int c = 0; c < ArrayLength(colliders); ++c) {
      const tinygltf::Value& collider = Element(colliders, c);
      SpringCollider s;
      s.node = node;
      s.radius = NonNegative(Number(collider, "radius", 0.0f));
      s.offset = s.tail = Vrm0Vector(Member(collider, "offset"), engine::Vec3(0.0f));
      mine.push_back(static_cast<int>(out.colliders.size()));
      out.colliders.push_back(s);
    }
  }
  const tinygltf::Value& groups = Member(secondary, "boneGroups");
  for (int g = 0; g < ArrayLength(groups); ++g) {
    const tinygltf::Value& group = Element(groups, g);
    SpringChainSettings settings;
    settings.stiffness = NonNegative(Number(group, "stiffiness", 1.0f));
    settings.damping = std::clamp(Number(group, "dragForce", 0.4f), 0.0f, 1.0f);
    settings.gravity = Vrm0Vector(Member(group, "gravityDir"), engine::Vec3(0.0f, -1.0f, 0.0f)) *
                       Number(group, "gravityPower", 0.0f);
    settings.hitRadius = NonNegative(Number(group, "hitRadius", 0.02f));
    settings.colliders = GroupColliders(Member(group, "colliderGroups"), groupColliders);
    const tinygltf::Value& bones = Member(group, "bones");
    bool any = false;
    for (int b = 0; b < ArrayLength(bones); ++b) {
      int root = -1;
      if (!NodeIndex(Element(bones, b), model, root)) continue;
      for (const int node : Subtree(model, root)) {
        out.joints.insert(node);
        out.settings.try_emplace(node, settings);
      }
      any = true;
    }
    if (any) ++out.chains;
  }
}

void ReadVrm1(const tinygltf::Model& model, const tinygltf::Value& extension, SpringImport& out) {
  std::vector<int> colliderIndex;  // the file's collider -> out.colliders, -1 when unusable
  const tinygltf::Value& colliders = Member(extension, "colliders");
  for (int c = 0; c < ArrayLength(colliders); ++c) {
    const tinygltf::Value& collider = Element(colliders, c);
    const tinygltf::Value& shape = Member(collider, "shape");
    SpringCollider s;
    colliderIndex.push_back(-1);
    if (!NodeIndex(Member(collider, "node"), model, s.node)) continue;
    const bool capsule = Member(shape, "capsule").IsObject();
    const tinygltf::Value& body = Member(shape, capsule ? "capsule" : "sphere");
    if (!body.IsObject()) continue;
    s.radius = NonNegative(Number(body, "radius", 0.0f));
    s.offset = Vrm1Vector(Member(body, "offset"), engine::Vec3(0.0f));
    s.capsule = capsule;
    s.tail = capsule ? Vrm1Vector(Member(body, "tail"), engine::Vec3(0.0f)) : s.offset;
    colliderIndex.back() = static_cast<int>(out.colliders.size());
    out.colliders.push_back(s);
  }
  std::vector<std::vector<int>> groupColliders;
  const tinygltf::Value& colliderGroups = Member(extension, "colliderGroups");
  for (int g = 0; g < ArrayLength(colliderGroups); ++g) {
    std::vector<int>& mine = groupColliders.emplace_back();
    const tinygltf::Value& list = Member(Element(colliderGroups, g), "colliders");
    for (int c = 0; c < ArrayLength(list); ++c) {
      const tinygltf::Value& index = Element(list, c);
      if (!index.IsInt()) continue;
      const int i = index.GetNumberAsInt();
      if (i >= 0 && static_cast<size_t>(i) < colliderIndex.size() && colliderIndex[static_cast<size_t>(i)] >= 0) {
        mine.push_back(colliderIndex[static_cast<size_t>(i)]);
      }
    }
  }
  const tinygltf::Value& springs = Member(extension, "springs");
  for (int s = 0; s < ArrayLength(springs); ++s) {
    const tinygltf::Value& spring = Element(springs, s);
    const std::vector<int> used = GroupColliders(Member(spring, "colliderGroups"), groupColliders);
    const tinygltf::Value& joints = Member(spring, "joints");
    bool any = false;
    for (int j = 0; j < ArrayLength(joints); ++j) {
      const tinygltf::Value& joint = Element(joints, j);
      int node = -1;
      if (!NodeIndex(Member(joint, "node"), model, node)) continue;
      SpringChainSettings settings;
      settings.stiffness = NonNegative(Number(joint, "stiffness", 1.0f));
      settings.damping = std::clamp(Number(joint, "dragForce", 0.5f), 0.0f, 1.0f);
      settings.gravity = Vrm1Vector(Member(joint, "gravityDir"), engine::Vec3(0.0f, -1.0f, 0.0f)) *
                         Number(joint, "gravityPower", 0.0f);
      settings.hitRadius = NonNegative(Number(joint, "hitRadius", 0.0f));
      settings.colliders = used;
      out.joints.insert(node);
      out.settings.try_emplace(node, std::move(settings));
      any = true;
    }
    if (any) ++out.chains;
  }
}

}  // namespace

std::vector<int> SpringImport::ChainStarts(const tinygltf::Model& model) const {
  std::vector<int> parent(model.nodes.size(), -1);
  for (size_t n = 0; n < model.nodes.size(); ++n) {
    for (const int c : model.nodes[n].children) {
      if (c >= 0 && static_cast<size_t>(c) < parent.size()) parent[static_cast<size_t>(c)] = static_cast<int>(n);
    }
  }
  std::vector<int> out;
  for (const auto& [node, s] : settings) {
    const auto above = settings.find(parent[static_cast<size_t>(node)]);
    if (above == settings.end() || !(above->second == s)) out.push_back(node);
  }
  return out;
}

SpringImport VrmSpringJoints(const tinygltf::Model& model) {
  SpringImport out;
  if (const auto v0 = model.extensions.find("VRM"); v0 != model.extensions.end()) {
    ReadVrm0(model, Member(v0->second, "secondaryAnimation"), out);
  }
  if (const auto v1 = model.extensions.find("VRMC_springBone"); v1 != model.extensions.end()) {
    ReadVrm1(model, v1->second, out);
  }
  return out;
}

}  // namespace content::gltf
