// The single-avatar viewers on the sample content, driven through the host
// link: the anchor by sex, the clothes of message 1010, the drag to turn, and
// face data reaching the viewer that shows.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "avatar/CatchFace.h"
#include "avatar/CatchFaceMgr.h"
#include "avatar_scenes/AvatarMgr.h"
#include "avatar_scenes/CreatePlayerMgr.h"
#include "avatar_scenes/Player.h"
#include "avatar_scenes/PlayerMgr.h"
#include "avatar_scenes/PlayerRotate.h"
#include "engine/assets/skinned_mesh_renderer.h"
#include "frame/MessageClass.h"
#include "module_run_support.h"
#include "resources/AssetBundleManager.h"
#include "resources/ResourceMgr.h"
#include "support/face_life_off.h"
#include "support/module_test.h"

namespace tavo {
namespace {


engine::GameObject* Model(const std::unique_ptr<Avatar>& avatar) { return avatar ? avatar->_baseModel.Get() : nullptr; }

float HeadWeight(engine::GameObject* model, std::string_view name) {
  auto* r = model->transform()->Find("head")->gameObject()->GetComponent<engine::SkinnedMeshRenderer>();
  return r->GetBlendShapeWeight(r->sharedMesh()->GetBlendShapeIndex("blendShape1." + std::string(name)));
}

class ViewerTest : public test::ModuleRunTest {
 protected:
  // Switches to `scene` with the user's avatar described first; waits until it shows.
  void Show(const std::string& scene, const std::string& avatar, int gender, const std::string& style = "dark") {
    Send(PlayerSelfMessage(avatar, gender));
    Send(LoadSceneMessage(scene, style));
    ASSERT_TRUE(RunUntil([&] {
      return scene == "chatplayer" ? static_cast<bool>(PlayerMgr::Instance().m_CatchFace)
                                   : static_cast<bool>(AvatarMgr::Instance().m_CatchFace);
    })) << scene;
  }
  static std::string ClothMaterial() {
    Avatar* avatar = AvatarMgr::Instance().m_PlayerAvatar.get();
    auto it = avatar->_partCacheMap.find("cloth");
    if (it == avatar->_partCacheMap.end() || !it->second._render) return {};
    return it->second._render->sharedMaterials.empty() ? std::string() : it->second._render->sharedMaterials[0]->Name();
  }
  static std::string ChangeClothes(const std::string& material, const std::string& decorationURL) {
    return R"({"messageType":1010,"content":{"id":"user_m02","name":"Me","gender":1,"material":")" + material +
           R"(","decorationURL":")" + decorationURL + R"("}})";
  }
};

TEST_F(ViewerTest, SexTwoStandsOnTheFemaleAnchorAnythingElseOnTheMale) {
  const struct {
    int gender;
    const char* anchor;
    const char* idle;
  } cases[] = {{1, "avatermale", "ani_idle_male"}, {2, "avaterfemale", "ani_idle_female"},
               {0, "avatermale", "ani_idle_male"}, {3, "avatermale", "ani_idle_male"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gender);
    // The viewer is left for the creator between cases, so each case loads anew.
    Send(LoadSceneMessage("Sapsule", "dark"));
    ASSERT_TRUE(RunUntil([&] { return static_cast<bool>(CreatePlayerMgr::Instance().m_CapsuleObj); }));
    ASSERT_NO_FATAL_FAILURE(Show("avatarplayer", "m01", c.gender));
    engine::GameObject* model = Model(AvatarMgr::Instance().m_PlayerAvatar);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->transform()->Parent()->gameObject()->Name(), c.anchor);
    EXPECT_EQ(model->transform()->localPosition, engine::Vec3(0.0f));
    EXPECT_EQ(model->transform()->localRotation, engine::Quat(1, 0, 0, 0));
    EXPECT_EQ(AvatarMgr::Instance().m_PlayerRotate.Get(), model->GetComponent<PlayerRotate>());
    Player* player = model->GetComponent<Player>();
    ASSERT_TRUE(RunUntil([&] { return player->IsPlaying(); }));
    EXPECT_EQ(player->RequestedClip(), c.idle);
  }
}

TEST_F(ViewerTest, TheBackgroundFollowsTheStyle) {
  Show("avatarplayer", "m02", 1, "light");
  EXPECT_EQ(engine::GameObject::Find("BG_Black"), nullptr);
  EXPECT_NE(engine::GameObject::Find("BG_White"), nullptr);
}

TEST_F(ViewerTest, NewClothesComeFromTheSharedBundleOrTheirOwnFolderAndTheTurnIsUndone) {
  Show("avatarplayer", "m02", 1);
  engine::GameObject* model = Model(AvatarMgr::Instance().m_PlayerAvatar);
  // A drag of 30 pixels to the right turns the avatar 30 degrees the other way.
  const float y = 640.0f;
  engine::Input::InjectTouch(0, engine::TouchPhase::Began, {300.0f, y});
  RunFrames(1);
  for (float x : {310.0f, 320.0f, 330.0f}) {
    engine::Input::InjectTouch(0, engine::TouchPhase::Moved, {x, y});
    RunFrames(1);
  }
  engine::Input::InjectTouch(0, engine::TouchPhase::Ended, {330.0f, y});
  RunFrames(1);
  const engine::Quat turned = model->transform()->localRotation;
  EXPECT_NEAR(std::abs(glm::dot(turned, engine::QuatAngleAxis(-30.0f, engine::kUp))), 1.0f, 1e-5f);

  Send(ChangeClothes("cloth_sunset", ""));
  ASSERT_TRUE(RunUntil([] { return ClothMaterial() == "cloth_sunset"; }));
  EXPECT_EQ(model->transform()->localRotation, engine::Quat(1, 0, 0, 0));
  bool shared = false;
  for (const auto& r : ResourceMgr::Instance().GetStates()) {
    shared = shared || (r.name == "cloth_sunset" && r.refCount == 1);
  }
  EXPECT_TRUE(shared);
  bool fromPackage = false;
  for (const auto& b : AssetBundleManager::Instance().GetStates()) {
    fromPackage = fromPackage || (b.key == "avatarmaterial" && b.open);
  }
  EXPECT_TRUE(fromPackage);

  Send(ChangeClothes("cloth_gold", Content("decorations/gold/")));
  ASSERT_TRUE(RunUntil([] { return ClothMaterial() == "cloth_gold"; }));
}

// Face data goes to the manager of the scene that shows; the others hold
// their avatars but are not moved.
TEST_F(ViewerTest, FaceDataFromTheHostThreadMovesTheShowingViewersAvatarOnly) {
  const test::FaceLifeOff latestRecordAsItStands;  // the exact weights of each record
  Show("chatplayer", "f01", 2);
  EXPECT_EQ(CatchFaceMgr::Instance().SceneName.load(), ESceneName::CHATPLAYER);
  engine::GameObject* model = Model(PlayerMgr::Instance().PlayerAvatar);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->GetComponent<PlayerRotate>(), nullptr);  // the chat player viewer does not turn
  std::vector<float> weights(51, 0.0f);
  weights[17] = 0.5f;
  ASSERT_TRUE(DeliverFace("user_f01", {0, 0, 0}, weights));
  RunFrames(1);
  EXPECT_FLOAT_EQ(HeadWeight(model, "jawOpen"), 50.0f);

  // After the switch to the avatar viewer, records go to it from the moment
  // its resources are in place; the chat player's avatar went with its scene.
  Send(LoadSceneMessage("avatarplayer", "dark"));
  int routedFrame = -1, resLoadedFrame = -1;
  ASSERT_TRUE(RunUntil([&] {
    if (routedFrame < 0 && CatchFaceMgr::Instance().SceneName.load() == ESceneName::AVATARPLAYER) {
      routedFrame = engine::Application::FrameCount();
    }
    if (resLoadedFrame < 0 && AvatarMgr::Instance().m_PlayerAvatar) resLoadedFrame = engine::Application::FrameCount();
    return static_cast<bool>(AvatarMgr::Instance().m_CatchFace);
  }));
  EXPECT_EQ(routedFrame, resLoadedFrame);
  EXPECT_EQ(Model(PlayerMgr::Instance().PlayerAvatar), nullptr);
  weights[17] = 0.8f;
  ASSERT_TRUE(DeliverFace("user_f01", {0, 0, 0}, weights));
  RunFrames(1);
  EXPECT_FLOAT_EQ(HeadWeight(Model(AvatarMgr::Instance().m_PlayerAvatar), "jawOpen"), 80.0f);
}

// Through the host's face-driving callback: angles of 1e38 (or no number)
// leave the head bone where the good values put it, never NaN, with one
// warning for the user.
TEST_F(ViewerTest, FaceAnglesBeyondAFullTurnFromTheHostThreadLeaveTheHeadWhole) {
  test::LogCapture log;
  Show("avatarplayer", "f01", 2);
  engine::GameObject* model = Model(AvatarMgr::Instance().m_PlayerAvatar);
  ASSERT_NE(model, nullptr);
  engine::Transform* head = model->transform()->Find(CatchFace::kHeadBonePath);
  ASSERT_NE(head, nullptr);
  std::vector<float> weights(51, 0.0f);
  ASSERT_TRUE(DeliverFace("user_f01", {0.1f, 0.2f, 0.0f}, weights));
  RunFrames(1);
  const engine::Quat good = head->localRotation;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(DeliverFace("user_f01", {1e38f, std::nanf(""), 1e38f}, weights));
    RunFrames(1);
    const engine::Quat q = head->localRotation;
    ASSERT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w));
    EXPECT_LT(std::abs(std::abs(glm::dot(q, good)) - 1.0f), 0.2f) << "no wild turn";
  }
  int warnings = 0;
  for (const auto& l : log.lines) warnings += l.find("holds values that are no number") != std::string::npos ? 1 : 0;
  EXPECT_EQ(warnings, 1);
  EXPECT_TRUE(log.Contains("W CatchFace: face data of user \"user_f01\" holds values that are no number or beyond a "
                           "full turn, skipped: eulerAngles[0] = 1e+38, eulerAngles[1] = nan, eulerAngles[2] = 1e+38"));
}

}  // namespace
}  // namespace tavo
