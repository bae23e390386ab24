// A model built in code for face-driving tests: a skeleton down to the head
// bone and a head renderer whose mesh carries the expression shapes (all but
// the ones a case leaves out), and records as the host delivers them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "avatar/CatchFace.h"
#include "engine/assets/mesh.h"
#include "engine/assets/skinned_mesh_renderer.h"
#include "engine/game_object.h"

namespace tavo::test {

inline constexpr size_t kJawOpen = 17;  // index of "jawOpen" in the host's weight vector

inline std::shared_ptr<engine::Mesh> ExpressionMesh(const std::vector<std::string>& leaveOut) {
  auto mesh = std::make_shared<engine::Mesh>("head_mesh");
  mesh->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  mesh->indices = {0, 1, 2};
  mesh->subMeshes.push_back({0, 3});
  // A shape before the expressions, so mesh indices differ from weight indices.
  mesh->blendShapes.push_back({"blendShape1.eye_2_1_stare", {engine::BlendShapeFrame{}}});
  for (std::string_view name : CatchFace::m_bsNameAll) {
    if (std::find(leaveOut.begin(), leaveOut.end(), name) != leaveOut.end()) continue;
    engine::BlendShape shape{std::string(CatchFace::blengshapStr) + std::string(name), {}};
    engine::BlendShapeFrame f;
    f.deltaVertices = {{0, 0.01f, 0}, {0, 0, 0}, {0, 0, 0}};
    shape.frames.push_back(f);
    mesh->blendShapes.push_back(shape);
  }
  return mesh;
}

struct Model {
  engine::GameObject* root = nullptr;
  engine::Transform* head = nullptr;
  engine::SkinnedMeshRenderer* renderer = nullptr;
};

// root/Hips/Spine/Spine1/Spine2/Neck/Head under the model, the head bone
// turned to (10, 20, 0) degrees, and a renderer object named `rendererName`.
inline Model BuildModel(const std::string& rendererName, const std::vector<std::string>& leaveOut = {}) {
  Model m;
  m.root = engine::GameObject::Create("avatar");
  engine::Transform* at = m.root->transform();
  for (const char* bone : {"root", "Hips", "Spine", "Spine1", "Spine2", "Neck", "Head"}) {
    at = engine::GameObject::Create(bone, at)->transform();
  }
  m.head = at;
  m.head->SetLocalEulerAngles({10.0f, 20.0f, 0.0f});
  engine::GameObject* headObject = engine::GameObject::Create(rendererName, m.root->transform());
  m.renderer = headObject->AddComponent<engine::SkinnedMeshRenderer>();
  m.renderer->SetSharedMesh(ExpressionMesh(leaveOut));
  return m;
}

inline std::shared_ptr<const CatchFaceData> Record(std::string user, std::vector<float> euler, std::vector<float> weights) {
  auto r = std::make_shared<CatchFaceData>();
  r->userID = std::move(user);
  r->eulerAngles = std::move(euler);
  r->blendShapes = std::move(weights);
  return r;
}

inline float Weight(const engine::SkinnedMeshRenderer* r, std::string_view name) {
  return r->GetBlendShapeWeight(r->sharedMesh()->GetBlendShapeIndex(std::string(CatchFace::blengshapStr) + std::string(name)));
}

inline bool Near(const engine::Vec3& a, const engine::Vec3& b) { return glm::length(a - b) < 1e-3f; }

// The same rotation (euler angles wrap round).
inline bool SameRotation(const engine::Transform* t, const engine::Vec3& degrees) {
  return std::abs(glm::dot(t->localRotation, engine::QuatFromEuler(degrees))) > 1.0f - 1e-5f;
}

}  // namespace tavo::test
