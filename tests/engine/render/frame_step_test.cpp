#include "render/frame_step.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "engine/assets/skinned_mesh_renderer.h"
#include "engine/player_loop.h"
#include "engine/render/camera_math.h"
#include "engine/render/graphics.h"
#include "render_scene_support.h"

namespace engine::render {
namespace {

// A unit cube (-0.5..0.5) of eight corners and two triangles, optionally
// skinned wholly to bone 0, optionally with one shape that carries every
// corner by `shift` at weight 100.
std::shared_ptr<Mesh> StepCube(bool skinned, Vec3 shift = Vec3(0.0f)) {
  auto m = std::make_shared<Mesh>("cube");
  for (int c = 0; c < 8; ++c) {
    m->vertices.push_back({(c & 1) ? 0.5f : -0.5f, (c & 2) ? 0.5f : -0.5f, (c & 4) ? 0.5f : -0.5f});
  }
  m->indices = {0, 1, 2, 1, 3, 2};
  if (skinned) {
    BoneWeight w;
    w.weight = {1.0f, 0.0f, 0.0f, 0.0f};
    m->boneWeights.assign(8, w);
    m->bindposes.push_back(Mat4(1.0f));
  }
  if (shift != Vec3(0.0f)) {
    BlendShapeFrame f;
    f.deltaVertices.assign(8, shift);
    m->blendShapes.push_back(BlendShape{"shift", {f}});
  }
  return m;
}

class FrameStepTest : public engine::test::EngineTest {
 protected:
  const engine::Renderer* Plain(const std::string& name, Vec3 at) {
    GameObject* g = GameObject::Create(name);
    g->transform()->localPosition = at;
    g->AddComponent<MeshFilter>()->sharedMesh = StepCube(false);
    return g->AddComponent<MeshRenderer>();
  }
  // A skinned cube whose renderer sits at `rest` and whose one bone at `posed`.
  const engine::Renderer* Posed(const std::string& name, Vec3 rest, Vec3 posed) {
    GameObject* g = GameObject::Create(name);
    g->transform()->localPosition = rest;
    GameObject* bone = GameObject::Create(name + " bone");
    bone->transform()->localPosition = posed;
    auto* r = g->AddComponent<SkinnedMeshRenderer>();
    r->SetSharedMesh(StepCube(true));
    r->bones.push_back(bone->transform());
    return r;
  }
  // A cube at `rest` whose shape, at `weight`, carries it by `shift`.
  const engine::Renderer* Morphed(const std::string& name, Vec3 rest, Vec3 shift, float weight, bool skinned) {
    GameObject* g = GameObject::Create(name);
    g->transform()->localPosition = rest;
    auto* r = g->AddComponent<SkinnedMeshRenderer>();
    r->SetSharedMesh(StepCube(skinned, shift));
    if (skinned) r->bones.push_back(g->transform());
    r->SetBlendShapeWeight(0, weight);
    return r;
  }
  static const RenderItem* ItemOf(const FrameScene& scene, const engine::Renderer* r) {
    for (const RenderItem& item : scene.items) {
      if (item.renderer == r) return &item;
    }
    return nullptr;
  }
};

// A camera at the origin looking along +Z (60 degrees, square, 0.1 to 50 m):
// at 5 m its view is 5.77 m wide. Only what may show is drawn; the shadow
// view still holds what the camera does not see.
TEST_F(FrameStepTest, ViewsDrawWhatMayShowAndShadowsComeFromEveryCaster) {
  Camera* cam = test::AddCamera({0, 0, 0}, {0, 0, 0});
  test::AddSun({50, 30, 0});
  struct Case {
    const char* what;
    const engine::Renderer* renderer;
    bool inView;
  };
  const Case cases[] = {
      {"ahead", Plain("ahead", {0, 0, 5}), true},
      {"behind the camera", Plain("behind", {0, 0, -5}), false},
      {"far to the left", Plain("left", {-20, 0, 5}), false},
      {"past the far plane", Plain("past far", {0, 0, 80}), false},
      {"across the right edge", Plain("edge", {3.3f, 0, 5}), true},
      {"rest off screen, posed on it", Posed("posed in", {-20, 0, 5}, {0, 1, 5}), true},
      {"rest on screen, posed off it", Posed("posed out", {0, 0, 5}, {-20, 0, 5}), false},
      {"rest off screen, morphed on it", Morphed("morphed in", {-20, 0, 5}, {20, 0, 0}, 100.0f, false), true},
      {"rest off screen, half morphed on it", Morphed("half in", {-20, 0, 5}, {40, 0, 0}, 50.0f, false), true},
      {"rest off screen, weight 0", Morphed("unmorphed", {-20, 0, 5}, {20, 0, 0}, 0.0f, false), false},
      {"morphed on screen, then skinned", Morphed("skinned morph", {-20, 0, 5}, {20, 0, 0}, 100.0f, true), true},
      {"rest on screen, morphed off it", Morphed("morphed out", {0, 0, 5}, {-20, 0, 0}, 100.0f, false), false},
  };
  FrameScene scene;
  GatherFrame(scene);
  BoundItems(scene);
  const Mat4 view_proj = ProjectionMatrix(*cam, 1.0f) * ViewMatrix(*cam);
  ViewDrawList list;
  BuildViewDrawList(scene, view_proj, cam->transform()->Position(), list);
  for (const Case& c : cases) {
    const RenderItem* item = ItemOf(scene, c.renderer);
    ASSERT_NE(item, nullptr) << c.what;
    EXPECT_TRUE(item->bounded) << c.what;
    const bool listed = std::find(list.inView.begin(), list.inView.end(), item) != list.inView.end();
    const bool ordered = std::find(list.backToFront.begin(), list.backToFront.end(), item) != list.backToFront.end();
    EXPECT_EQ(listed, c.inView) << c.what;
    EXPECT_EQ(ordered, c.inView) << c.what << " (transparent pass)";
  }
  // The transparent pass: farthest first.
  for (size_t i = 1; i < list.backToFront.size(); ++i) {
    EXPECT_GE(glm::length(Vec3(list.backToFront[i - 1]->model[3])), glm::length(Vec3(list.backToFront[i]->model[3])));
  }
  // The light's view holds every caster, out of the camera's view or not.
  const std::optional<Mat4> light = FitShadowView(scene);
  ASSERT_TRUE(light.has_value());
  for (const Case& c : cases) EXPECT_TRUE(MayBeInView(ItemOf(scene, c.renderer)->bounds, *light)) << c.what;
}

// A floor of 8 m and a pillar 2 m high hold still; a skinned cube (1 m) is
// moved by its bone. The light's view is fitted to the still box grown by
// the moving cube's box snapped out to 0.5 m (8 m / 16): it stays the same,
// to the bit, while the cube stays inside that grown box, and always holds
// every item.
TEST_F(FrameStepTest, TheLightsViewStaysWhileMovingItemsKeepInsideTheStillItemsBox) {
  test::AddSun({50, 30, 0});
  GameObject* floor = GameObject::Create("floor");
  floor->transform()->localPosition = {0, -0.05f, 0};
  floor->transform()->localScale = {8, 0.1f, 8};
  floor->AddComponent<MeshFilter>()->sharedMesh = StepCube(false);
  floor->AddComponent<MeshRenderer>();
  GameObject* pillar = GameObject::Create("pillar");
  pillar->transform()->localPosition = {3, 1, 3};
  pillar->transform()->localScale = {0.5f, 2, 0.5f};
  pillar->AddComponent<MeshFilter>()->sharedMesh = StepCube(false);
  pillar->AddComponent<MeshRenderer>();
  const engine::Renderer* cube = Posed("avatar", {0, 0, 0}, {0, 1, 0});
  Transform* bone = GameObject::Find("avatar bone")->transform();
  const auto fit = [&] {
    FrameScene scene;
    GatherFrame(scene);
    BoundItems(scene);
    for (const RenderItem& item : scene.items) EXPECT_EQ(HoldsStill(item), item.renderer != cube);
    const std::optional<Mat4> view = FitShadowView(scene);
    EXPECT_TRUE(view.has_value());
    if (!view) return Mat4(1.0f);
    for (const RenderItem& item : scene.items) EXPECT_TRUE(MayBeInView(item.bounds, *view)) << item.renderer->InstanceId();
    return *view;
  };
  struct Step {
    const char* what;
    Transform* moved;
    Vec3 to;
    bool sameView;
  };
  const Step steps[] = {
      {"the cube moves inside the still box", bone, {1.0f, 1.2f, -2.0f}, true},
      {"its top passes the pillar's (2 m): grown to 2.5 m", bone, {1.0f, 1.7f, -2.0f}, false},
      {"moving on below the same step", bone, {-1.0f, 1.9f, 2.0f}, true},
      {"back inside", bone, {0.0f, 1.0f, 0.0f}, false},
      {"a still item moves inside the still box", pillar->transform(), {3.0f, 1.0f, 2.5f}, true},
      {"a still item grows the still box", pillar->transform(), {3.0f, 1.5f, 2.5f}, false},
  };
  Mat4 last = fit();
  for (const Step& s : steps) {
    s.moved->localPosition = s.to;
    const Mat4 now = fit();
    EXPECT_EQ(now == last, s.sameView) << s.what;
    last = now;
  }
  // Nothing still: the view follows the moving item, as it is.
  floor->SetActive(false);
  pillar->SetActive(false);
  const Mat4 alone = fit();
  bone->localPosition += Vec3(0.01f, 0.0f, 0.0f);
  EXPECT_NE(fit(), alone);
}

class FrameStepRender : public test::GlesTest {
 protected:
  FrameStepRender() {
    width_ = 120;
    height_ = 160;
  }
  Image Frame() {
    PlayerLoop::RunFrame();
    Image img;
    EXPECT_TRUE(Graphics::Current()->ReadBack(img));
    return img;
  }
  int LumaAt(const Image& img, const Camera& cam, Vec3 world) const {
    const Vec3 s = WorldToScreenPoint(cam, world);
    const uint8_t* p = img.Pixel(static_cast<int>(s.x), height_ - 1 - static_cast<int>(s.y));
    return (p[0] * 3 + p[1] * 6 + p[2]) / 10;
  }
};

// A camera 6 m above a floor looks straight down; a box hangs beside its
// view, between the floor and a sun that shines down and along +Z. The box is
// not drawn by the camera, yet its shadow falls on the floor in view.
TEST_F(FrameStepRender, AnItemOutOfViewIsNotDrawnButCastsItsShadowIntoIt) {
  auto lit = test::ContentShader("SceneLitLux");
  Camera* cam = test::AddCamera({0, 6, 0}, {90, 0, 0});
  test::AddSun({60, 0, 0});
  test::AddMesh("Floor", test::BoxMesh({8, 0.1f, 8}), {test::ColorMaterial(lit, {0.8f, 0.8f, 0.8f, 1})},
                {0, -0.05f, 0});
  GameObject* box = test::AddMesh("Box", test::BoxMesh(Vec3(1.0f)),
                                  {test::ColorMaterial(lit, {0.9f, 0.2f, 0.2f, 1})}, {0, 4.8f, -2.6f});
  // The sun travels 0.58 m along +Z per metre down: the box's shadow is on
  // the floor around z = 0.2, in the middle of the view.
  const Vec3 shadowed(0.0f, 0.0f, 0.2f);
  const Vec3 lit_floor(1.5f, 0.0f, -2.0f);

  const Image with_box = Frame();
  const FrameCounters counted = Graphics::Current()->LastFrameCounters();
  EXPECT_EQ(counted.drawCalls, 3u) << "floor and box into the shadow map, the floor alone into the view";
  EXPECT_LT(LumaAt(with_box, *cam, shadowed), LumaAt(with_box, *cam, lit_floor) - 40) << "the box's shadow";

  box->SetActive(false);
  const Image without = Frame();
  EXPECT_EQ(Graphics::Current()->LastFrameCounters().drawCalls, 1u + 1u);
  EXPECT_GT(LumaAt(without, *cam, shadowed), LumaAt(with_box, *cam, shadowed) + 40) << "no box, no shadow";

  // Lowered into view, the box is drawn, over its own shadow.
  box->SetActive(true);
  box->transform()->localPosition = {0, 0.5f, 0};
  const Image seen = Frame();
  EXPECT_EQ(Graphics::Current()->LastFrameCounters().drawCalls, 4u);
  const uint8_t* centre = seen.Pixel(width_ / 2, height_ / 2);
  EXPECT_GT(centre[0], centre[1] + 60) << "the red box in the middle of the view";
}

// Skinned boxes whose renderers sit 20 m beside the view: one placed in it by
// its bone, one carried into it by its blend shape. Both are drawn.
TEST_F(FrameStepRender, PosedAndMorphedItemsAreDrawnWhereTheyAreNotWhereTheyRest) {
  auto lit = test::ContentShader("SceneLitLux");
  Camera* cam = test::AddCamera({0, 6, 0}, {90, 0, 0});
  test::AddSun({60, 0, 0}, LightShadows::None);
  test::AddMesh("Floor", test::BoxMesh({8, 0.1f, 8}), {test::ColorMaterial(lit, {0.2f, 0.2f, 0.2f, 1})},
                {0, -0.05f, 0});
  auto skinned_box = [&](const std::string& name, Vec4 color, Vec3 shift) {
    auto mesh = test::BoxMesh(Vec3(0.6f), name);
    BoneWeight w;
    w.weight = {1.0f, 0.0f, 0.0f, 0.0f};
    mesh->boneWeights.assign(mesh->vertices.size(), w);
    mesh->bindposes.push_back(Mat4(1.0f));
    if (shift != Vec3(0.0f)) {
      BlendShapeFrame f;
      f.deltaVertices.assign(mesh->vertices.size(), shift);
      mesh->blendShapes.push_back(BlendShape{"shift", {f}});
    }
    GameObject* g = GameObject::Create(name);
    g->transform()->localPosition = {-20, 0.5f, 0};
    auto* r = g->AddComponent<SkinnedMeshRenderer>();
    r->SetSharedMesh(mesh);
    r->sharedMaterials = {test::ColorMaterial(lit, color)};
    return r;
  };
  GameObject* bone = GameObject::Create("bone");
  bone->transform()->localPosition = {-1.5f, 0.5f, 0};
  skinned_box("posed", {0.1f, 0.9f, 0.1f, 1}, Vec3(0.0f))->bones.push_back(bone->transform());
  SkinnedMeshRenderer* morphed = skinned_box("morphed", {0.1f, 0.1f, 0.9f, 1}, {21.5f, 0, 0});
  morphed->bones.push_back(morphed->transform());
  morphed->SetBlendShapeWeight(0, 100.0f);

  const Image img = Frame();
  EXPECT_EQ(Graphics::Current()->LastFrameCounters().drawCalls, 3u);
  const auto pixel = [&](Vec3 world) {
    const Vec3 s = WorldToScreenPoint(*cam, world);
    return img.Pixel(static_cast<int>(s.x), height_ - 1 - static_cast<int>(s.y));
  };
  const uint8_t* posed = pixel({-1.5f, 0.8f, 0});
  const uint8_t* shifted = pixel({1.5f, 0.8f, 0});
  EXPECT_GT(posed[1], posed[0] + 60) << "the green box where its bone holds it";
  EXPECT_GT(shifted[2], shifted[0] + 60) << "the blue box where its shape carries it";
}

}  // namespace
}  // namespace engine::render
