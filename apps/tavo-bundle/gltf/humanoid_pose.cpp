#include "gltf/humanoid_pose.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace content::gltf {
namespace {

// The shortest turn taking unit vector `from` onto unit vector `to`.
engine::Quat TurnBetween(const engine::Vec3& from, const engine::Vec3& to) {
  const float c = glm::dot(from, to);
  if (c < -0.9999f) return engine::Quat(0.0f, 0.0f, 0.0f, 1.0f);  // opposite: half a turn about Z
  const engine::Vec3 axis = glm::cross(from, to);
  return glm::normalize(engine::Quat(1.0f + c, axis.x, axis.y, axis.z));
}

engine::Vec3 Origin(const engine::Mat4& m) { return engine::Vec3(m[3]); }

int FindBone(const std::map<int, std::string>& humanoid, const std::string& name) {
  for (const auto& [node, bone] : humanoid) {
    if (bone == name) return node;
  }
  return -1;
}

// A transform without shear as translation, rotation and scale.
void Split(const engine::Mat4& m, NodeInfo& out) {
  out.position = Origin(m);
  glm::mat3 axes(m);
  for (int i = 0; i < 3; ++i) {
    out.scale[i] = glm::length(axes[i]);
    if (out.scale[i] > 0.0f) axes[i] /= out.scale[i];
  }
  if (glm::determinant(axes) < 0.0f) {
    out.scale.x = -out.scale.x;
    axes[0] = -axes[0];
  }
  out.rotation = glm::normalize(glm::quat_cast(axes));
}

}  // namespace

HumanoidPoseResult PoseHumanoid(SceneGraph& graph, const std::map<int, std::string>& humanoid,
                                const std::vector<PosedSkin>& skins) {
  HumanoidPoseResult result;
  const std::vector<NodeInfo>& nodes = graph.nodes();
  const size_t count = nodes.size();
  if (humanoid.empty()) return result;

  std::vector<engine::Mat4> rest(count);
  for (size_t i = 0; i < count; ++i) rest[i] = graph.WorldMatrix(static_cast<int>(i));

  // The arms lowered: each arm's subtree turned about its shoulder joint so
  // the upper arm points down and out as on the sample skeleton.
  std::vector<engine::Mat4> posed = rest;
  std::vector<bool> moved(count, false);
  const float out = glm::radians(kRestArmOutDegrees);
  for (const char* side : {"Left", "Right"}) {
    const int arm = FindBone(humanoid, std::string(side) + "Arm");
    const int fore = FindBone(humanoid, std::string(side) + "ForeArm");
    if (arm < 0 || fore < 0) continue;
    const engine::Vec3 shoulder = Origin(rest[static_cast<size_t>(arm)]);
    const engine::Vec3 along = Origin(rest[static_cast<size_t>(fore)]) - shoulder;
    if (glm::length(along) < 1e-6f) continue;
    const engine::Vec3 from = glm::normalize(along);
    const engine::Vec3 to(from.x >= 0.0f ? std::sin(out) : -std::sin(out), -std::cos(out), 0.0f);
    const engine::Quat turn = TurnBetween(from, to);
    const engine::Mat4 about = glm::translate(engine::Mat4(1.0f), shoulder) * glm::mat4_cast(turn) *
                               glm::translate(engine::Mat4(1.0f), -shoulder);
    for (size_t i = 0; i < count; ++i) {
      if (!graph.IsUnder(static_cast<int>(i), arm)) continue;
      posed[i] = about * rest[i];
      moved[i] = true;
    }
    const float degrees = glm::degrees(std::acos(glm::clamp(glm::dot(from, to), -1.0f, 1.0f)));
    (side[0] == 'L' ? result.leftArmDegrees : result.rightArmDegrees) = degrees;
  }

  // The bones that take the model's axes: the humanoid ones and every node
  // above the hips.
  std::vector<bool> plain(count, false);
  for (const auto& [node, bone] : humanoid) plain[static_cast<size_t>(node)] = true;
  if (const int hips = FindBone(humanoid, "Hips"); hips >= 0) {
    for (int p = nodes[static_cast<size_t>(hips)].parent; p != -1; p = nodes[static_cast<size_t>(p)].parent) {
      plain[static_cast<size_t>(p)] = true;
    }
  }
  std::vector<engine::Mat4> fresh = posed;
  for (size_t i = 0; i < count; ++i) {
    if (!plain[i]) continue;
    fresh[i] = glm::translate(engine::Mat4(1.0f), Origin(posed[i]));
    ++result.bones;
  }

  for (size_t i = 0; i < count; ++i) {
    const int parent = nodes[i].parent;
    const bool parentChanged = parent >= 0 && (plain[static_cast<size_t>(parent)] || moved[static_cast<size_t>(parent)]);
    if (!plain[i] && !moved[i] && !parentChanged) continue;
    const engine::Mat4 local = parent < 0 ? fresh[i] : glm::inverse(fresh[static_cast<size_t>(parent)]) * fresh[i];
    NodeInfo t;
    Split(local, t);
    if (plain[i] && (parent < 0 || plain[static_cast<size_t>(parent)])) {
      t.rotation = engine::Quat(1.0f, 0.0f, 0.0f, 0.0f);
      t.scale = engine::Vec3(1.0f);
    }
    graph.SetTransform(static_cast<int>(i), t.position, t.rotation, t.scale);
  }

  // A turned bone's skinned vertices stay where the lowered pose puts them.
  for (const PosedSkin& skin : skins) {
    for (size_t j = 0; j < skin.joints->size() && j < skin.bindposes->size(); ++j) {
      const int node = (*skin.joints)[j];
      if (node < 0 || static_cast<size_t>(node) >= count || !plain[static_cast<size_t>(node)]) continue;
      const size_t n = static_cast<size_t>(node);
      (*skin.bindposes)[j] = glm::inverse(fresh[n]) * posed[n] * (*skin.bindposes)[j];
    }
  }
  return result;
}

}  // namespace content::gltf
