// The player component on the sample content's animation bundles: which clip
// plays for a sex, a seat and a pose, where the clips come from, and that
// everything it took goes back.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "avatar_scenes/Player.h"
#include "engine/application.h"
#include "engine/assets/animator.h"
#include "engine/game_object.h"
#include "resources/AssetBundleManager.h"
#include "resources/ResourceMgr.h"
#include "scenes/SceneMgr.h"
#include "support/module_test.h"

namespace tavo {
namespace {

namespace fs = std::filesystem;

class PlayerTest : public test::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    engine::Application::SetDataPath(fs::path(TAVO_CONTENT_DIR).string());
    AssetBundleManager::Instance().OnRelease();
    ResourceMgr::Instance().OnRelease();
    SceneMgr::Instance()._szAnimABName.clear();
    SceneMgr::Instance()._szAnimABPath.clear();
    model = engine::GameObject::Create("model");
    animator = model->AddComponent<engine::Animator>();
    player = model->AddComponent<Player>();
  }
  void TearDown() override {
    SceneMgr::Instance()._szAnimABName.clear();
    SceneMgr::Instance()._szAnimABPath.clear();
    AssetBundleManager::Instance().OnRelease();
    ResourceMgr::Instance().OnRelease();
    ModuleTest::TearDown();
  }
  bool RunUntil(const std::function<bool()>& done, int maxFrames = 2000) {
    for (int i = 0; i < maxFrames && !done(); ++i) {
      RunFrames(1);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return done();
  }
  // Plays and waits until the clip plays.
  void PlayAndWait(const std::function<void()>& play) {
    play();
    ASSERT_TRUE(RunUntil([&] { return player->IsPlaying(); })) << player->RequestedClip();
  }
  int HeldCount() const {
    int held = 0;
    for (const auto& r : ResourceMgr::Instance().GetStates()) held += r.refCount;
    return held;
  }
  // The clip the animator plays for its state.
  std::string PlayingClip() const {
    auto clip = animator->runtimeAnimatorController()->ClipForState(animator->CurrentStateName());
    return clip ? clip->Name() : std::string();
  }

  engine::GameObject* model = nullptr;
  engine::Animator* animator = nullptr;
  Player* player = nullptr;
};

TEST_F(PlayerTest, EachSexSeatAndPositionPlaysItsClipThroughAnOverride) {
  const struct {
    const char* what;
    std::function<void(Player&)> play;
    const char* clip;
  } cases[] = {
      {"idle, sex 1", [](Player& p) { p.PlayIdleAnimator(1); }, "ani_idle_male"},
      {"idle, sex 2", [](Player& p) { p.PlayIdleAnimator(2); }, "ani_idle_female"},
      {"idle, sex 0", [](Player& p) { p.PlayIdleAnimator(0); }, "ani_idle_male"},
      {"seat 3, female", [](Player& p) {
         PlayerInfo r;
         r.seatID = 3;
         r.gender = 2;
         p.SetPlayerInfo(r);
         p.PlaySeatAnimator();
       }, "ani_sit03_female"},
      {"seat 6, male", [](Player& p) {
         PlayerInfo r;
         r.seatID = 6;
         r.gender = 1;
         p.SetPlayerInfo(r);
         p.PlaySeatAnimator();
       }, "ani_sit06_male"},
      {"pose 0", [](Player& p) { p.PlayPoseAnimator(0); }, "ani_photo01"},
      {"pose 5", [](Player& p) { p.PlayPoseAnimator(5); }, "ani_photo06"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlayAndWait([&] { c.play(*player); });
    EXPECT_EQ(animator->CurrentStateName(), c.clip);
    EXPECT_EQ(PlayingClip(), c.clip);
    ASSERT_NE(engine::AssetCast<engine::AnimatorOverrideController>(animator->runtimeAnimatorController()), nullptr);
    // The controller and one clip are held, nothing more.
    EXPECT_EQ(HeldCount(), 2);
  }
}

TEST_F(PlayerTest, ASeatClipSetsItsKeyedHipsOnAModelOfAnySizeAndTheOtherClipsScaleThem) {
  // A model at half the clips' skeleton: standing clips halve the hips'
  // positions, a seat's clip keeps them so the hips rest on the chair.
  engine::GameObject* root = engine::GameObject::Create("root", model->transform());
  engine::Transform* hips = engine::GameObject::Create("Hips", root->transform())->transform();
  animator->positionScale = 0.5f;
  const auto seat = [](int32_t seatID, int32_t sex) {
    return [seatID, sex](Player& p) {
      PlayerInfo r;
      r.seatID = seatID;
      r.gender = sex;
      p.SetPlayerInfo(r);
      p.PlaySeatAnimator();
    };
  };
  const struct {
    const char* what;
    std::function<void(Player&)> play;
    float scale;
  } cases[] = {
      {"idle", [](Player& p) { p.PlayIdleAnimator(2); }, 0.5f},
      {"seat 3, female", seat(3, 2), 1.0f},
      {"pose 0", [](Player& p) { p.PlayPoseAnimator(0); }, 0.5f},
      {"seat 6, male", seat(6, 1), 1.0f},
      {"idle after a seat", [](Player& p) { p.PlayIdleAnimator(1); }, 0.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlayAndWait([&] { c.play(*player); });
    RunFrames(2);
    const auto clip = animator->runtimeAnimatorController()->ClipForState(animator->CurrentStateName());
    ASSERT_NE(clip, nullptr);
    const engine::TransformCurve* keyed = nullptr;
    for (const engine::TransformCurve& curve : clip->curves) {
      if (curve.path == "root/Hips" && !curve.position.empty()) keyed = &curve;
    }
    ASSERT_NE(keyed, nullptr) << clip->Name() << " keys no hips position";
    const engine::Vec3 expected =
        engine::AnimationClip::SampleCurve(*keyed, clip->WrapTime(animator->CurrentStateTime())).position * c.scale;
    EXPECT_GT(expected.y, 0.2f);
    for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(hips->localPosition[axis], expected[axis], 1e-5f) << axis;
  }
}

TEST_F(PlayerTest, ASeatOrPositionWithoutAClipIsRefused) {
  test::LogCapture log;
  PlayerInfo r;
  r.seatID = 7;
  player->SetPlayerInfo(r);
  player->PlaySeatAnimator();
  player->PlayPoseAnimator(6);
  player->PlayPoseAnimator(-1);
  EXPECT_TRUE(log.Contains("Player: no seat clip for seat 7"));
  EXPECT_TRUE(log.Contains("Player: no group-photo clip for position 6"));
  EXPECT_TRUE(log.Contains("Player: no group-photo clip for position -1"));
  RunFrames(5);
  EXPECT_TRUE(player->RequestedClip().empty());
  EXPECT_TRUE(ResourceMgr::Instance().GetStates().empty());
}

TEST_F(PlayerTest, TheLastRequestWinsAndEarlierClipsAreGivenBack) {
  player->PlayIdleAnimator(1);
  player->PlayPoseAnimator(2);
  PlayAndWait([&] { player->PlayIdleAnimator(2); });
  RunFrames(5);
  EXPECT_EQ(animator->CurrentStateName(), "ani_idle_female");
  for (const auto& r : ResourceMgr::Instance().GetStates()) {
    const bool held = r.name == "ani_idle_female" || r.name == Player::kControllerName;
    EXPECT_EQ(r.refCount, held ? 1 : 0) << r.name;
  }
}

TEST_F(PlayerTest, ClipsComeFromTheScenesAnimationBundleWhenTheSwitcherHoldsOne) {
  SceneMgr::Instance()._szAnimABName = "animation_garden";
  SceneMgr::Instance()._szAnimABPath = (fs::path(TAVO_CONTENT_DIR) / "scenes" / "garden").string() + "/";
  PlayerInfo r;
  r.seatID = 2;
  r.gender = 1;
  player->SetPlayerInfo(r);
  PlayAndWait([&] { player->PlaySeatAnimator(); });
  bool garden = false, package = false;
  for (const auto& b : AssetBundleManager::Instance().GetStates()) {
    // The garden bundle lives in the scene's folder only.
    garden = garden || (b.key == "animation_garden" && b.open);
    package = package || (b.key == "animation" && b.open);
  }
  EXPECT_TRUE(garden) << "the seat clip from the scene's folder";
  EXPECT_TRUE(package) << "the controller from the default bundle";
}

TEST_F(PlayerTest, ReleaseAndDestructionGiveEverythingBack) {
  PlayAndWait([&] { player->PlayIdleAnimator(1); });
  EXPECT_EQ(HeldCount(), 2);
  player->OnRelease();
  EXPECT_EQ(HeldCount(), 0);
  EXPECT_EQ(animator->runtimeAnimatorController(), nullptr);
  EXPECT_FALSE(player->IsPlaying());

  // Requests on their way when the model goes are given back on arrival.
  PlayAndWait([&] { player->PlayIdleAnimator(2); });
  player->PlayPoseAnimator(1);
  engine::GameObject::DestroyImmediate(model);
  ASSERT_TRUE(RunUntil([&] {
    for (const auto& r : ResourceMgr::Instance().GetStates()) {
      if (r.state == "loading" || r.state == "waiting") return false;
    }
    return true;
  }));
  RunFrames(3);
  EXPECT_EQ(HeldCount(), 0);
}

}  // namespace
}  // namespace tavo
