// The avatar creator on the sample content, driven through the host link:
// the capsule scene, the user's avatar in either order, the capsule opening
// with its 2000, the backgrounds, the barcode from a server on 127.0.0.1, the
// camera move, the panel's buttons and the face data.
#include <gtest/gtest.h>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "avatar/CatchFace.h"
#include "avatar_scenes/CreatePlayerMgr.h"
#include "avatar_scenes/CreatePlayerPanel.h"
#include "avatar_scenes/Player.h"
#include "avatar_scenes/PlayerRotate.h"
#include "engine/assets/camera.h"
#include "engine/assets/mesh_renderer.h"
#include "engine/assets/skinned_mesh_renderer.h"
#include "engine/render/image.h"
#include "engine/render/png_writer.h"
#include "frame/MessageClass.h"
#include "module_run_support.h"
#include "scenes/UIManager.h"
#include "support/face_life_off.h"
#include "support/module_test.h"

namespace tavo {
namespace {

const std::string kOk(OutgoingText::kCreatePlayerOk);
const std::string kCancel(OutgoingText::kCreatePlayerCancel);

// Serves /barcode.png (a 6 x 4 PNG) on 127.0.0.1 and counts the requests.
class BarcodeServer {
 public:
  BarcodeServer() {
    engine::render::Image image;
    image.width = 6;
    image.height = 4;
    image.rgba.assign(6 * 4 * 4, 30);
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(engine::render::EncodePng(image, bytes));
    const std::string png(bytes.begin(), bytes.end());
    server_.Get("/barcode.png", [this, png](const httplib::Request&, httplib::Response& res) {
      ++requests;
      res.set_content(png, "image/png");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~BarcodeServer() {
    server_.stop();
    thread_.join();
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  std::atomic<int> requests{0};

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

class CreatePlayerTest : public test::ModuleRunTest {
 protected:
  static CreatePlayerMgr& Creator() { return CreatePlayerMgr::Instance(); }
  bool WaitForAvatar() {
    return RunUntil([] { return Creator().IsPlayerShown(); });
  }
  static engine::SkinnedMeshRenderer* Head() {
    engine::GameObject* model = Creator().playerModle.Get();
    engine::Transform* head = model != nullptr ? model->transform()->Find("head") : nullptr;
    return head != nullptr ? head->gameObject()->GetComponent<engine::SkinnedMeshRenderer>() : nullptr;
  }
  static float HeadWeight(std::string_view name) {
    engine::SkinnedMeshRenderer* r = Head();
    return r->GetBlendShapeWeight(r->sharedMesh()->GetBlendShapeIndex("blendShape1." + std::string(name)));
  }
  static std::shared_ptr<engine::Texture2D> IdTexture(engine::GameObject* down) {
    auto* r = down->GetComponent<engine::Renderer>();
    return r != nullptr && r->sharedMaterials.size() > 1 ? r->sharedMaterials[1]->GetTexture("_IDTexture") : nullptr;
  }
};

TEST_F(CreatePlayerTest, ADescriptionBeforeTheSceneBuildsTheAvatarRightAfterTheFinishAndOpensTheCapsule) {
  std::vector<std::string> capsuleStates;
  onSent = [&](const std::string& text) {
    if (text != kOk) return;
    engine::Animator* a1 = Creator().m_Animator1.Get();
    engine::Animator* a2 = Creator().m_Animator2.Get();
    capsuleStates = {a1 ? a1->CurrentStateName() : "", a2 ? a2->CurrentStateName() : ""};
  };
  Send(PlayerSelfMessage("f01", 2));
  RunFrames(3);
  EXPECT_FALSE(Creator().playerAvatar) << "no capsule yet: nothing is built";
  Send(LoadSceneMessage("Sapsule", ""));
  ASSERT_TRUE(RunUntil([&] { return SentFrame(test::kLoaded) > 0; }));
  // The finish callback ran in the frame of the 2003 and started the build.
  EXPECT_TRUE(Creator().playerAvatar);
  ASSERT_TRUE(WaitForAvatar());
  // The 2000 goes out as the capsule starts opening, without a button press.
  EXPECT_EQ(SentCount(kOk), 1);
  EXPECT_GT(SentFrame(kOk), SentFrame(test::kLoaded));
  EXPECT_EQ(capsuleStates, (std::vector<std::string>{"ani002", "ani002"}));

  engine::GameObject* model = Creator().playerModle.Get();
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->transform()->Parent(), Creator().m_CharactorPoint.Get());
  EXPECT_EQ(model->transform()->localPosition, engine::Vec3(0.0f));
  EXPECT_NEAR(std::abs(glm::dot(model->transform()->localRotation, engine::QuatFromEuler({0, -180, 0}))), 1.0f, 1e-5f);
  EXPECT_NE(model->GetComponent<CatchFace>(), nullptr);
  EXPECT_NE(model->GetComponent<PlayerRotate>(), nullptr);
  Player* player = model->GetComponent<Player>();
  ASSERT_NE(player, nullptr);
  ASSERT_TRUE(RunUntil([&] { return player->IsPlaying(); }));
  EXPECT_EQ(player->RequestedClip(), "ani_idle_female");
  // An empty interfaceStyle: the black background; the stand-in figure goes.
  EXPECT_FALSE(Creator().m_Bg_WhiteObj->ActiveSelf());
  EXPECT_TRUE(Creator().m_Bg_BlackObj->ActiveSelf());
  EXPECT_FALSE(Creator().m_HideFemaleObj->ActiveSelf());

  // The camera arrives at "cameraPoint" after 0.4 s (12 frames at 30 per second).
  RunFrames(13);
  engine::Transform* camera = engine::Camera::Main()->transform();
  engine::Transform* point = Creator().m_CameraPoint.Get();
  EXPECT_LT(glm::length(camera->Position() - point->Position()), 1e-4f);
  EXPECT_NEAR(std::abs(glm::dot(camera->Rotation(), point->Rotation())), 1.0f, 1e-5f);
  EXPECT_EQ(SentCount(kOk), 1);
}

TEST_F(CreatePlayerTest, TheSceneBeforeTheDescriptionAndALightStyle) {
  BarcodeServer server;
  Send(LoadSceneMessage("Sapsule", "light"));
  ASSERT_TRUE(RunUntil([&] { return SentFrame(test::kLoaded) > 0; }));
  RunFrames(5);
  EXPECT_FALSE(Creator().playerAvatar);
  EXPECT_TRUE(Creator().m_Bg_WhiteObj->ActiveSelf());
  EXPECT_FALSE(Creator().m_Bg_BlackObj->ActiveSelf());
  // No barcode URL: no download, the capsules keep their plate.
  EXPECT_EQ(server.requests.load(), 0);
  auto plate = IdTexture(Creator().m_CapsuleDownObj.Get());
  ASSERT_NE(plate, nullptr);
  EXPECT_EQ(plate->Name(), "capsule_id");
  Send(PlayerSelfMessage("m01", 1));
  ASSERT_TRUE(WaitForAvatar());
  EXPECT_EQ(SentCount(kOk), 1);
}

TEST_F(CreatePlayerTest, TheBarcodeLandsOnBothCapsules) {
  BarcodeServer server;
  test::LogCapture log;
  Send(LoadSceneMessage("Sapsule", "dark", server.Url("/barcode.png")));
  ASSERT_TRUE(RunUntil([&] {
    engine::GameObject* front = Creator().m_CapsuleDownObj.Get();
    auto t = front != nullptr ? IdTexture(front) : nullptr;
    return t != nullptr && t->Name() == "barcode.png";
  }));
  for (engine::GameObject* down : {Creator().m_CapsuleDownObj.Get(), Creator().m_CapsuleDownBackObj.Get()}) {
    auto t = IdTexture(down);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Name(), "barcode.png");
    EXPECT_EQ(t->width(), 6);
    EXPECT_EQ(t->height(), 4);
  }
  EXPECT_EQ(server.requests.load(), 1);
  EXPECT_FALSE(log.Contains("E "));

  // A URL that fails: an error line, the plates stay as they are.
  tavo::LoadScene missing;
  missing.options = SceneOptions{};
  missing.options->barcodeURL = server.Url("/missing.png");
  Creator().UpdateSceneOptions(missing);
  ASSERT_TRUE(RunUntil([&] { return log.Contains("UpdateSceneOptions barcodeURL: "); }));
  EXPECT_EQ(IdTexture(Creator().m_CapsuleDownBackObj.Get())->Name(), "barcode.png");
}

TEST_F(CreatePlayerTest, ThePanelShowsItsButtonsWithTheAvatarAndConfirmAndCancelTellTheHost) {
  Send(LoadSceneMessage("Sapsule", "light"));
  ASSERT_TRUE(RunUntil([&] { return UIManager::Instance().GetPanel(EnumUIType::CREATEPLAYER) != nullptr; }));
  engine::GameObject* panel = UIManager::Instance().GetPanel(EnumUIType::CREATEPLAYER);
  auto* component = panel->GetComponent<CreatePlayerPanel>();
  ASSERT_NE(component, nullptr);
  EXPECT_FALSE(component->ButtonsShown());
  Send(PlayerSelfMessage("f02", 2));
  ASSERT_TRUE(WaitForAvatar());
  EXPECT_TRUE(component->ButtonsShown());

  // A tap on the confirm button (its centre: 150 px right of the middle, 140 px up).
  const engine::Vec2 confirm(360.0f + 150.0f, 140.0f);
  engine::Input::InjectTouch(0, engine::TouchPhase::Began, confirm);
  RunFrames(1);
  engine::Input::InjectTouch(0, engine::TouchPhase::Ended, confirm);
  RunFrames(1);
  EXPECT_EQ(SentCount(kOk), 2);

  panel->transform()->Find(CreatePlayerPanel::kCancelButton)->gameObject()->GetComponent<engine::ui::Button>()->Click();
  EXPECT_EQ(SentCount(kCancel), 1);
  EXPECT_EQ(sent.back().second, kCancel);
  EXPECT_FALSE(component->ButtonsShown());
  RunFrames(2);
  EXPECT_FALSE(Creator().IsPlayerShown());
  EXPECT_EQ(engine::GameObject::Find("characterPoint")->transform()->ChildCount(), 0);
  // No avatar: face data is dropped.
  EXPECT_TRUE(DeliverFace("user_f02", {0, 0, 0}, std::vector<float>(51, 0.5f)));

  // Leaving the scene closes the panel.
  Send(LoadSceneMessage("avatarplayer", "light"));
  ASSERT_TRUE(RunUntil([&] { return UIManager::Instance().GetPanel(EnumUIType::CREATEPLAYER) == nullptr; }));
}

// Face frames from the host's tracker thread reach the creator's avatar and
// show in the frame they were delivered before.
TEST_F(CreatePlayerTest, FaceDataFromTheHostThreadDrivesTheCreatorsAvatar) {
  const test::FaceLifeOff latestRecordAsItStands;  // the exact weights of each record
  Send(LoadSceneMessage("Sapsule", ""));
  Send(PlayerSelfMessage("f01", 2));
  ASSERT_TRUE(WaitForAvatar());
  RunFrames(2);
  engine::Transform* head = Creator().m_CatchFace->headTrans.Get();
  ASSERT_NE(head, nullptr);
  const engine::Quat start = head->localRotation;
  std::vector<float> weights(51, 0.0f);
  weights[17] = 0.5f;   // jawOpen
  weights[23] = -0.2f;  // mouthSmile_L
  ASSERT_TRUE(DeliverFace("user_f01", {0, 0, 0}, weights));
  RunFrames(1);
  EXPECT_FLOAT_EQ(HeadWeight("jawOpen"), 50.0f);
  EXPECT_FLOAT_EQ(HeadWeight("mouthSmile_L"), 0.0f);
  EXPECT_NEAR(std::abs(glm::dot(head->localRotation, start)), 1.0f, 1e-6f);

  std::atomic<bool> stop{false};
  std::atomic<int> delivered{0};
  std::thread tracker([&] {
    for (int k = 0; !stop.load(); ++k) {
      transport->DeliverFace("user_f01", {0.1f, 0, 0}, std::vector<float>(51, static_cast<float>(k % 10 + 1) / 10.0f));
      ++delivered;
    }
  });
  // Frames run while the tracker delivers.
  const bool ran = RunUntil([&] { return delivered.load() > 1000; }, 100000);
  stop = true;
  tracker.join();
  ASSERT_TRUE(ran);
  RunFrames(1);
  const float jaw = HeadWeight("jawOpen");
  EXPECT_FLOAT_EQ(HeadWeight("eyeBlink_L"), jaw);  // one whole record
  const engine::Vec3 turned = Creator().m_CatchFace->oriangRoaHead + engine::Vec3(0.1f * engine::kRad2Deg, 0, 0);
  EXPECT_NEAR(std::abs(glm::dot(head->localRotation, engine::QuatFromEuler(turned))), 1.0f, 1e-5f);
}

}  // namespace
}  // namespace tavo
