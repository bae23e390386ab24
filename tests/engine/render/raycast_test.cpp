#include "engine/render/raycast.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/assets/mesh_renderer.h"
#include "engine/assets/skinned_mesh_renderer.h"
#include "engine/game_object.h"
#include "../core/test_support.h"

namespace engine::render {
namespace {

// A unit cube's eight corners (-0.5..0.5), optionally skinned wholly to bone 0.
std::shared_ptr<Mesh> CubeMesh(bool skinned) {
  auto m = std::make_shared<Mesh>("cube");
  for (int c = 0; c < 8; ++c) {
    m->vertices.push_back({(c & 1) ? 0.5f : -0.5f, (c & 2) ? 0.5f : -0.5f, (c & 4) ? 0.5f : -0.5f});
  }
  if (skinned) {
    BoneWeight w;
    w.weight = {1.0f, 0.0f, 0.0f, 0.0f};
    m->boneWeights.assign(8, w);
    m->bindposes.push_back(Mat4(1.0f));
  }
  return m;
}

Ray RayAt(Vec3 origin, Vec3 direction) {
  Ray r;
  r.origin = origin;
  r.direction = glm::normalize(direction);
  return r;
}

TEST(Bounds, RaysEnterTheBoxWhereTheSlabsOverlap) {
  const Bounds box{{-1, -1, -1}, {1, 1, 1}};
  struct Case {
    const char* what;
    Ray ray;
    bool hits;
    float distance;
  };
  const Case cases[] = {
      {"straight on", RayAt({0, 0, -5}, {0, 0, 1}), true, 4.0f},
      {"from the side", RayAt({5, 0.5f, 0}, {-1, 0, 0}), true, 4.0f},
      {"diagonal through a corner region", RayAt({-3, -3, 0}, {1, 1, 0}), true, 2.0f * std::sqrt(2.0f)},
      {"passes beside", RayAt({0, 2, -5}, {0, 0, 1}), false, 0.0f},
      {"points away", RayAt({0, 0, -5}, {0, 0, -1}), false, 0.0f},
      {"parallel outside a slab", RayAt({0, 1.5f, -5}, {0, 0, 1}), false, 0.0f},
      {"starts inside", RayAt({0.2f, 0, 0}, {0, 1, 0}), true, 0.0f},
  };
  for (const Case& c : cases) {
    float d = -1.0f;
    EXPECT_EQ(box.IntersectRay(c.ray, d), c.hits) << c.what;
    if (c.hits) {
      EXPECT_NEAR(d, c.distance, 1e-4f) << c.what;
    }
  }
}

class RaycastTest : public engine::test::EngineTest {};

TEST_F(RaycastTest, TheNearestDrawnBoxWinsAndHiddenOnesAreSkipped) {
  auto cube = CubeMesh(false);
  auto place = [&](const char* name, Vec3 at, Vec3 scale) {
    GameObject* g = GameObject::Create(name);
    g->transform()->localPosition = at;
    g->transform()->localScale = scale;
    g->AddComponent<MeshFilter>()->sharedMesh = cube;
    return g->AddComponent<MeshRenderer>();
  };
  MeshRenderer* near = place("near", {0, 0, 3}, Vec3(1.0f));
  MeshRenderer* far = place("far", {0, 0, 8}, Vec3(4.0f));
  const Ray ray = RayAt({0, 0, 0}, {0, 0, 1});

  RaycastHit hit;
  ASSERT_TRUE(Raycast(ray, hit));
  EXPECT_EQ(hit.renderer.Get(), near);
  EXPECT_NEAR(hit.distance, 2.5f, 1e-4f);
  EXPECT_NEAR(hit.point.z, 2.5f, 1e-4f);
  const auto all = RaycastAll(ray);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1].renderer.Get(), far);
  EXPECT_NEAR(all[1].distance, 6.0f, 1e-4f) << "the far box is scaled by 4";

  EXPECT_FALSE(Raycast(ray, hit, 2.0f)) << "beyond the distance limit";
  near->SetEnabled(false);
  ASSERT_TRUE(Raycast(ray, hit));
  EXPECT_EQ(hit.renderer.Get(), far) << "a disabled renderer is not hit";
  far->gameObject()->SetActive(false);
  EXPECT_FALSE(Raycast(ray, hit)) << "an inactive object is not hit";
}

TEST_F(RaycastTest, SkinnedBoxesFollowTheBones) {
  GameObject* root = GameObject::Create("model");
  GameObject* bone = GameObject::Create("bone", root->transform());
  GameObject* skin = GameObject::Create("skin", root->transform());
  auto* r = skin->AddComponent<SkinnedMeshRenderer>();
  r->SetSharedMesh(CubeMesh(true));
  r->bones.push_back(bone->transform());

  Bounds box;
  ASSERT_TRUE(RendererBounds(*r, box));
  EXPECT_NEAR(box.min.x, -0.5f, 1e-5f);
  // The bone moves 3 m up and turns 90 degrees about Z: the drawn cube goes
  // with it, while the renderer's own transform stays where it was.
  bone->transform()->localPosition = {0, 3, 0};
  bone->transform()->SetLocalEulerAngles({0, 0, 90});
  root->transform()->localScale = {2, 1, 1};
  ASSERT_TRUE(RendererBounds(*r, box));
  EXPECT_NEAR(box.Center().y, 3.0f, 1e-4f);
  EXPECT_NEAR(box.Size().x, 2.0f, 1e-4f) << "the root's scale applies through the bone";

  RaycastHit hit;
  EXPECT_FALSE(Raycast(RayAt({0, 0, -5}, {0, 0, 1}), hit)) << "the bind-pose place is empty now";
  ASSERT_TRUE(Raycast(RayAt({0, 3, -5}, {0, 0, 1}), hit));
  EXPECT_EQ(hit.renderer.Get(), r);

  // A destroyed bone leaves its vertices with the renderer's transform.
  GameObject::DestroyImmediate(bone);
  ASSERT_TRUE(RendererBounds(*r, box));
  EXPECT_NEAR(box.Center().y, 0.0f, 1e-4f);
}

TEST_F(RaycastTest, SkinnedBoxesFollowTheBlendShapesBeforeTheBones) {
  GameObject* root = GameObject::Create("model");
  GameObject* bone = GameObject::Create("bone", root->transform());
  GameObject* skin = GameObject::Create("skin", root->transform());
  auto* r = skin->AddComponent<SkinnedMeshRenderer>();
  auto mesh = CubeMesh(true);
  mesh->indices = {0, 1, 2, 1, 3, 2};
  // One shape lifts the top front right corner 4 m.
  BlendShapeFrame lift;
  lift.deltaVertices = {{0.0f, 4.0f, 0.0f}};
  lift.vertexIndices = {7};
  mesh->blendShapes.push_back(BlendShape{"lift", {lift}});
  r->SetSharedMesh(mesh);
  r->bones.push_back(bone->transform());
  bone->transform()->localPosition = {10, 0, 0};

  // Each weight as the renderers draw it; the bone carries the moved corner.
  struct Case {
    float weight;
    float top;
  };
  for (const Case c : {Case{0.0f, 0.5f}, Case{50.0f, 2.5f}, Case{100.0f, 4.5f}, Case{0.0f, 0.5f}}) {
    r->SetBlendShapeWeight(0, c.weight);
    Bounds box;
    ASSERT_TRUE(RendererBounds(*r, box));
    EXPECT_NEAR(box.max.y, c.top, 1e-4f) << "weight " << c.weight;
    EXPECT_NEAR(box.Center().x, 10.0f, 1e-4f) << "weight " << c.weight;
    RaycastHit hit;
    EXPECT_EQ(Raycast(RayAt({10, 3, -5}, {0, 0, 1}), hit), c.top > 3.0f) << "weight " << c.weight;
  }
}

TEST_F(RaycastTest, RenderersWithoutVerticesHaveNoBox) {
  GameObject* g = GameObject::Create("empty");
  auto* r = g->AddComponent<MeshRenderer>();
  Bounds box;
  EXPECT_FALSE(RendererBounds(*r, box)) << "no mesh filter";
  g->AddComponent<MeshFilter>()->sharedMesh = std::make_shared<Mesh>("none");
  EXPECT_FALSE(RendererBounds(*r, box)) << "no vertices";
  auto cube = CubeMesh(false);
  g->GetComponent<MeshFilter>()->sharedMesh = cube;
  EXPECT_TRUE(RendererBounds(*r, box));
  cube->Invalidate();
  EXPECT_FALSE(RendererBounds(*r, box)) << "a destroyed mesh";
}

}  // namespace
}  // namespace engine::render
