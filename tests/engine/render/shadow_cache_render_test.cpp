// The still casters' depth kept from frame to frame: the shadow pass draws
// them once and then only the moving casters over a copy of them, and every
// frame shows the shadows that drawing every caster anew shows.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/assets/mesh_renderer.h"
#include "engine/assets/skinned_mesh_renderer.h"
#include "engine/game_object.h"
#include "engine/player_loop.h"
#include "engine/render/camera_math.h"
#include "engine/render/graphics.h"
#include "engine/render/render_settings.h"
#include "render_scene_support.h"

namespace engine::render {
namespace {

// A camera 6 m above an 8 m floor looks straight down; a sun shines down and
// along +Z. A box holds still on the floor; a skinned box, placed by its
// bone, is the moving caster.
class ShadowCacheRender : public test::GlesTest {
 protected:
  ShadowCacheRender() {
    width_ = 96;
    height_ = 96;
  }
  void SetUp() override {
    test::GlesTest::SetUp();
    SetMapSize(256);
    lit_ = test::ContentShader("SceneLitLux");
    camera_ = test::AddCamera({0, 6, 0}, {90, 0, 0});
    sun_ = test::AddSun({60, 0, 0});
    test::AddMesh("Floor", test::BoxMesh({8, 0.1f, 8}), {test::ColorMaterial(lit_, {0.8f, 0.8f, 0.8f, 1})},
                  {0, -0.05f, 0});
    still_ = test::AddMesh("Still", test::BoxMesh(Vec3(0.8f)), {test::ColorMaterial(lit_, {0.9f, 0.2f, 0.2f, 1})},
                           {-1.2f, 0.4f, -1.5f});
    auto mesh = test::BoxMesh(Vec3(0.6f), "moving");
    BoneWeight w;
    w.weight = {1.0f, 0.0f, 0.0f, 0.0f};
    mesh->boneWeights.assign(mesh->vertices.size(), w);
    mesh->bindposes.push_back(Mat4(1.0f));
    bone_ = GameObject::Create("bone")->transform();
    bone_->localPosition = {1.2f, 0.8f, -1.5f};
    auto* moving = GameObject::Create("Moving")->AddComponent<SkinnedMeshRenderer>();
    moving->SetSharedMesh(mesh);
    moving->sharedMaterials = {test::ColorMaterial(lit_, {0.2f, 0.2f, 0.9f, 1})};
    moving->bones.push_back(bone_);
  }
  void TearDown() override {
    RenderSettings::SetQuality(RenderQuality::ForDeviceLevel(2));
    test::GlesTest::TearDown();
  }
  void SetMapSize(int size) {
    RenderQuality q = RenderQuality::ForDeviceLevel(2);
    q.shadowMapSize = size;
    RenderSettings::SetQuality(q);
    mapBytes_ = static_cast<uint64_t>(size) * static_cast<uint64_t>(size) * 2;
  }
  Image Frame() {
    PlayerLoop::RunFrame();
    Image img;
    EXPECT_TRUE(Graphics::Current()->ReadBack(img));
    return img;
  }
  // The frame drawn with fresh GPU objects: no cache, every caster drawn
  // straight into the shadow map.
  Image FromScratch() {
    Graphics::ReleaseGpuObjects();
    return Frame();
  }
  int LumaAt(const Image& img, Vec3 world) const {
    const Vec3 s = WorldToScreenPoint(*camera_, world);
    const uint8_t* p = img.Pixel(static_cast<int>(s.x), height_ - 1 - static_cast<int>(s.y));
    return (p[0] * 3 + p[1] * 6 + p[2]) / 10;
  }
  // The frame's render-target traffic beyond the screen, in shadow maps:
  // written, read.
  std::pair<uint64_t, uint64_t> MapTraffic(const FrameCounters& c) const {
    const auto screen = static_cast<uint64_t>(width_) * static_cast<uint64_t>(height_) * 4;
    return {(c.targetBytesWritten - screen) / mapBytes_, c.targetBytesRead / mapBytes_};
  }

  std::shared_ptr<Shader> lit_;
  Camera* camera_ = nullptr;
  Light* sun_ = nullptr;
  GameObject* still_ = nullptr;
  Transform* bone_ = nullptr;
  uint64_t mapBytes_ = 0;
};

// The moving box goes round over the floor while the still box's depth
// comes from the cache: each frame matches the frame drawn anew, and leaves
// out the floor's and the still box's shadow draws. The traffic counts the
// copy: the cache read and the map written once, the map read by the view.
TEST_F(ShadowCacheRender, MovingCastersOverTheCacheShowWhatDrawingEveryCasterShows) {
  // Heights where the box's top stays between 1 and 1.5 m: the light's view
  // (grown by it in 0.5 m steps over the still box) stays as it is.
  const Vec3 path[] = {{1.2f, 0.8f, -1.5f}, {0.6f, 1.0f, -1.0f}, {1.5f, 0.9f, 0.5f}, {0.0f, 1.1f, 1.0f}};
  Frame();
  const FrameCounters fresh = Graphics::Current()->LastFrameCounters();
  EXPECT_EQ(MapTraffic(fresh), std::make_pair(uint64_t{1}, uint64_t{1})) << "every caster into the map";
  Frame();
  EXPECT_EQ(MapTraffic(Graphics::Current()->LastFrameCounters()), std::make_pair(uint64_t{2}, uint64_t{2}))
      << "the still casters into the cache, then its copy";
  std::vector<Image> cached;
  for (const Vec3& p : path) {
    bone_->localPosition = p;
    cached.push_back(Frame());
    const FrameCounters c = Graphics::Current()->LastFrameCounters();
    EXPECT_EQ(c.drawCalls, fresh.drawCalls - 2) << "the floor and the still box come from the cache";
    EXPECT_EQ(MapTraffic(c), std::make_pair(uint64_t{1}, uint64_t{2}));
  }
  // The still box's shadow falls about 0.46 m along +Z from its foot.
  EXPECT_LT(LumaAt(cached.back(), {-1.2f, 0.0f, -0.75f}), LumaAt(cached.back(), {-2.5f, 0.0f, 2.5f}) - 40);
  for (size_t i = 0; i < cached.size(); ++i) {
    bone_->localPosition = path[i];
    const test::DiffStats d = test::Compare(cached[i], FromScratch(), 0);
    EXPECT_EQ(d.maxAbs, 0) << "step " << i << ": " << d.fractionOver * 100.0 << "% of pixels differ";
  }
}

// With no moving caster the cache is the frame's shadow map: nothing is
// drawn into a map and nothing copied.
TEST_F(ShadowCacheRender, WithNothingMovingTheCacheIsTheMap) {
  GameObject::Find("Moving")->SetActive(false);
  Frame();
  const FrameCounters fresh = Graphics::Current()->LastFrameCounters();
  Frame();
  EXPECT_EQ(MapTraffic(Graphics::Current()->LastFrameCounters()), std::make_pair(uint64_t{1}, uint64_t{1}));
  const Image steady = Frame();
  const FrameCounters c = Graphics::Current()->LastFrameCounters();
  EXPECT_EQ(c.drawCalls, fresh.drawCalls - 2);
  EXPECT_EQ(MapTraffic(c), std::make_pair(uint64_t{0}, uint64_t{1})) << "only the view's read of the cache";
  EXPECT_EQ(test::Compare(steady, FromScratch(), 0).maxAbs, 0);
}

// Whatever the still casters' depth was drawn from changes: that frame
// draws every caster into the map, the next draws the cache again, the one
// after takes it as it is and shows what a frame drawn anew shows.
TEST_F(ShadowCacheRender, WhatTheCacheWasDrawnFromChangingDrawsItAgain) {
  Frame();
  Frame();
  Frame();
  struct Case {
    const char* what;
    std::function<void()> change;
    uint64_t stillDraws;  // the still casters' draws once it is cached again
  };
  std::shared_ptr<Mesh> still_mesh = still_->GetComponent<MeshFilter>()->sharedMesh;
  const Case cases[] = {
      {"a still caster moves", [&] { still_->transform()->localPosition = {-1.0f, 0.4f, -0.5f}; }, 2},
      {"the light turns", [&] { sun_->transform()->SetLocalEulerAngles({55, 10, 0}); }, 2},
      {"the map's size", [&] { SetMapSize(512); }, 2},
      {"a still caster's mesh changes",
       [&] {
         for (Vec3& v : still_mesh->vertices) v.y *= 2.0f;
         still_mesh->MarkModified();
       },
       2},
      {"a still caster stops casting",
       [&] { still_->GetComponent<MeshRenderer>()->shadowCastingMode = ShadowCastingMode::Off; }, 1},
      {"a still caster comes",
       [&] {
         test::AddMesh("Another", test::BoxMesh(Vec3(0.5f)), {test::ColorMaterial(lit_, {0.2f, 0.9f, 0.2f, 1})},
                       {1.5f, 0.25f, 1.0f});
       },
       2},
      {"a still caster goes", [&] { GameObject::Find("Another")->SetActive(false); }, 1},
      {"the context is lost", [&] { Graphics::LoseContext(); }, 1},
  };
  for (const Case& c : cases) {
    c.change();
    Frame();
    const FrameCounters changed = Graphics::Current()->LastFrameCounters();
    EXPECT_EQ(MapTraffic(changed), std::make_pair(uint64_t{1}, uint64_t{1})) << c.what << ": every caster drawn";
    Frame();
    const FrameCounters redrawn = Graphics::Current()->LastFrameCounters();
    EXPECT_EQ(MapTraffic(redrawn), std::make_pair(uint64_t{2}, uint64_t{2})) << c.what << ": the cache drawn";
    EXPECT_EQ(redrawn.drawCalls, changed.drawCalls) << c.what;
    const Image cached = Frame();
    const FrameCounters steady = Graphics::Current()->LastFrameCounters();
    EXPECT_EQ(MapTraffic(steady), std::make_pair(uint64_t{1}, uint64_t{2})) << c.what << ": the cache copied";
    EXPECT_EQ(steady.drawCalls, changed.drawCalls - c.stillDraws) << c.what;
    const test::DiffStats d = test::Compare(cached, FromScratch(), 0);
    EXPECT_EQ(d.maxAbs, 0) << c.what << ": " << d.fractionOver * 100.0 << "% of pixels differ";
  }
  // A light that turns every frame leaves nothing worth keeping: no frame
  // draws the cache (or pays for its copy).
  for (int i = 0; i < 3; ++i) {
    sun_->transform()->SetLocalEulerAngles({50.0f + static_cast<float>(i), 0, 0});
    Frame();
    EXPECT_EQ(MapTraffic(Graphics::Current()->LastFrameCounters()), std::make_pair(uint64_t{1}, uint64_t{1}));
  }
}

}  // namespace
}  // namespace engine::render
