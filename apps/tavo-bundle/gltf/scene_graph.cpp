#include "gltf/scene_graph.h"

#include <cmath>
#include <limits>
#include <glm/gtc/matrix_transform.hpp>
#include <map>
#include <set>

#include "gltf/conventions.h"

namespace content::gltf {
namespace {

bool Finite(const engine::Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const engine::Quat& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// A double of the file as a float; NaN (refused below as not finite) when it
// does not fit one.
float Narrow(double v) {
  return std::abs(v) <= std::numeric_limits<float>::max() ? static_cast<float>(v)
                                                           : std::numeric_limits<float>::quiet_NaN();
}

// The local transform of a glTF node, in glTF space, as floats (translation
// xyz, rotation xyzw, scale xyz). A matrix is split into the three.
void LocalTransform(const tinygltf::Node& n, float t[3], float r[4], float s[3]) {
  t[0] = t[1] = t[2] = 0.0f;
  r[0] = r[1] = r[2] = 0.0f;
  r[3] = 1.0f;
  s[0] = s[1] = s[2] = 1.0f;
  if (n.matrix.size() == 16) {
    glm::dmat4 m(1.0);
    for (int c = 0; c < 4; ++c) {
      for (int row = 0; row < 4; ++row) m[c][row] = n.matrix[static_cast<size_t>(c * 4 + row)];
    }
    glm::dvec3 scale(glm::length(glm::dvec3(m[0])), glm::length(glm::dvec3(m[1])), glm::length(glm::dvec3(m[2])));
    if (glm::determinant(glm::dmat3(m)) < 0.0) scale.x = -scale.x;
    glm::dmat3 basis(1.0);
    for (int c = 0; c < 3; ++c) {
      basis[c] = scale[c] != 0.0 ? glm::dvec3(m[c]) / scale[c] : glm::dvec3(c == 0, c == 1, c == 2);
    }
    const glm::dquat q = glm::normalize(glm::quat_cast(basis));
    for (int i = 0; i < 3; ++i) {
      t[i] = Narrow(m[3][i]);
      s[i] = Narrow(scale[i]);
    }
    r[0] = Narrow(q.x);
    r[1] = Narrow(q.y);
    r[2] = Narrow(q.z);
    r[3] = Narrow(q.w);
    return;
  }
  if (n.translation.size() == 3) {
    for (int i = 0; i < 3; ++i) t[i] = Narrow(n.translation[static_cast<size_t>(i)]);
  }
  if (n.rotation.size() == 4) {
    for (int i = 0; i < 4; ++i) r[i] = Narrow(n.rotation[static_cast<size_t>(i)]);
  }
  if (n.scale.size() == 3) {
    for (int i = 0; i < 3; ++i) s[i] = Narrow(n.scale[static_cast<size_t>(i)]);
  }
}

// Gives every node in `siblings` a name no earlier sibling has.
void MakeUnique(const std::vector<int>& siblings, std::vector<NodeInfo>& nodes, std::vector<std::string>& warnings) {
  std::set<std::string> used;
  for (const int i : siblings) {
    std::string& name = nodes[static_cast<size_t>(i)].name;
    if (used.insert(name).second) continue;
    const std::string original = name;
    for (int n = 1;; ++n) {
      std::string candidate = original + "_" + std::to_string(n);
      if (used.insert(candidate).second) {
        name = std::move(candidate);
        break;
      }
    }
    warnings.push_back("node " + std::to_string(i) + " '" + original + "' renamed '" + name +
                       "' (a sibling has the same name)");
  }
}

}  // namespace

engine::Status SceneGraph::Build(const tinygltf::Model& model, std::vector<std::string>& warnings) {
  const size_t count = model.nodes.size();
  nodes_.assign(count, NodeInfo{});
  for (size_t i = 0; i < count; ++i) {
    const tinygltf::Node& n = model.nodes[i];
    NodeInfo& info = nodes_[i];
    info.name = n.name.empty() ? "node" + std::to_string(i) : n.name;
    float t[3], r[4], s[3];
    LocalTransform(n, t, r, s);
    info.position = MirrorPoint(t);
    info.rotation = MirrorRotation(r);
    info.scale = engine::Vec3(s[0], s[1], s[2]);
    if (!Finite(info.position) || !Finite(info.rotation) || !Finite(info.scale)) {
      return engine::Failure{"node " + std::to_string(i) + " has a transform that is not finite"};
    }
    if (glm::length(info.rotation) > 0.0f) info.rotation = glm::normalize(info.rotation);
    for (const int c : n.children) {
      if (c < 0 || static_cast<size_t>(c) >= count || static_cast<size_t>(c) == i) {
        return engine::Failure{"node " + std::to_string(i) + " has a bad child " + std::to_string(c)};
      }
      if (nodes_[static_cast<size_t>(c)].parent != -1) {
        return engine::Failure{"node " + std::to_string(c) + " has more than one parent"};
      }
      nodes_[static_cast<size_t>(c)].parent = static_cast<int>(i);
      info.children.push_back(c);
    }
  }
  // With single parents, a cycle is a chain that never reaches a root.
  for (size_t i = 0; i < count; ++i) {
    int depth = 0;
    for (int p = static_cast<int>(i); p != -1; p = nodes_[static_cast<size_t>(p)].parent) {
      if (++depth > kMaxNodeDepth) {
        return engine::Failure{"node " + std::to_string(i) + " lies in a cycle or deeper than " + std::to_string(kMaxNodeDepth) +
                " levels"};
      }
    }
  }

  scene_roots_.clear();
  for (size_t s = 0; s < model.scenes.size(); ++s) {
    std::vector<int> roots;
    std::set<int> seen;
    for (const int n : model.scenes[s].nodes) {
      if (n < 0 || static_cast<size_t>(n) >= count || nodes_[static_cast<size_t>(n)].parent != -1 ||
          !seen.insert(n).second) {
        return engine::Failure{"scene " + std::to_string(s) + " names a bad root node " + std::to_string(n)};
      }
      roots.push_back(n);
    }
    scene_roots_.push_back(std::move(roots));
  }
  if (scene_roots_.empty()) {
    std::vector<int> roots;
    for (size_t i = 0; i < count; ++i) {
      if (nodes_[i].parent == -1) roots.push_back(static_cast<int>(i));
    }
    scene_roots_.push_back(std::move(roots));
  }
  default_scene_ =
      model.defaultScene >= 0 && static_cast<size_t>(model.defaultScene) < scene_roots_.size() ? model.defaultScene : 0;

  for (const auto& roots : scene_roots_) MakeUnique(roots, nodes_, warnings);
  for (NodeInfo& info : nodes_) MakeUnique(info.children, nodes_, warnings);
  return {};
}

const std::vector<int>& SceneGraph::SceneRoots(int scene) const {
  static const std::vector<int> kNone;
  if (scene < 0 || static_cast<size_t>(scene) >= scene_roots_.size()) return kNone;
  return scene_roots_[static_cast<size_t>(scene)];
}

bool SceneGraph::IsUnder(int node, int ancestor) const {
  for (int p = node; p != -1; p = nodes_[static_cast<size_t>(p)].parent) {
    if (p == ancestor) return true;
  }
  return false;
}

std::string SceneGraph::RelativePath(int ancestor, int node) const {
  std::vector<const std::string*> names;
  for (int p = node; p != ancestor && p != -1; p = nodes_[static_cast<size_t>(p)].parent) {
    names.push_back(&nodes_[static_cast<size_t>(p)].name);
  }
  std::string path;
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    if (!path.empty()) path += '/';
    path += **it;
  }
  return path;
}

engine::Mat4 SceneGraph::WorldMatrix(int node) const {
  engine::Mat4 m(1.0f);
  for (int p = node; p != -1; p = nodes_[static_cast<size_t>(p)].parent) {
    const NodeInfo& n = nodes_[static_cast<size_t>(p)];
    m = glm::translate(engine::Mat4(1.0f), n.position) * glm::mat4_cast(n.rotation) *
        glm::scale(engine::Mat4(1.0f), n.scale) * m;
  }
  return m;
}

bool SceneGraph::Rename(int node, const std::string& name) {
  NodeInfo& n = nodes_[static_cast<size_t>(node)];
  if (n.name == name) return true;
  std::vector<int> siblings;
  if (n.parent >= 0) {
    siblings = nodes_[static_cast<size_t>(n.parent)].children;
  } else {
    for (size_t i = 0; i < nodes_.size(); ++i) {
      if (nodes_[i].parent == -1) siblings.push_back(static_cast<int>(i));
    }
  }
  for (const int s : siblings) {
    if (nodes_[static_cast<size_t>(s)].name == name) return false;
  }
  n.name = name;
  return true;
}

void SceneGraph::SetTransform(int node, const engine::Vec3& position, const engine::Quat& rotation,
                              const engine::Vec3& scale) {
  NodeInfo& n = nodes_[static_cast<size_t>(node)];
  n.position = position;
  n.rotation = rotation;
  n.scale = scale;
}

void SceneGraph::Fit(float scale, const engine::Quat& rotation, const engine::Vec3& offset) {
  for (NodeInfo& n : nodes_) {
    if (n.parent == -1) {
      n.position = rotation * n.position;
      n.rotation = glm::normalize(rotation * n.rotation);
    }
    n.position *= scale;
    if (n.parent == -1) n.position += offset;
  }
}

int SceneGraph::FindNode(std::string_view name) const {
  for (size_t i = 0; i < nodes_.size(); ++i) {
    if (nodes_[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace content::gltf
