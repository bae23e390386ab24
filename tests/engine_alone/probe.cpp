// Uses the engine through its public headers only: a scene object with a
// transform, a mesh, and the log.
#include <cstdio>
#include <memory>

#include "engine/assets/mesh.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/transform.h"

int main() {
  engine::GameObject* go = engine::GameObject::Create("probe");
  go->transform()->SetPosition(engine::Vec3(1.0f, 2.0f, 3.0f));
  auto mesh = std::make_shared<engine::Mesh>();
  mesh->vertices = {engine::Vec3(0.0f), engine::Vec3(1.0f, 0.0f, 0.0f), engine::Vec3(0.0f, 1.0f, 0.0f)};
  mesh->indices = {0, 1, 2};
  const bool ok = mesh->Validate().Ok() && go->transform()->Position().y == 2.0f;
  engine::Log::Info(ok ? "engine alone: fine" : "engine alone: wrong");
  engine::GameObject::DestroyImmediate(go);
  return ok ? 0 : 1;
}
