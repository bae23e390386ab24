// The name tag: names shortened by display width, voice levels, placement
// over the head through the main camera (followed smoothly, hidden out of
// view), the tag's width from its name, the speaking event and the click.
#include "chatroom/PlayerTitle.h"

#include <gtest/gtest.h>

#include <any>
#include <cmath>
#include <limits>

#include "core/EventMgr.h"
#include "engine/assets/camera.h"
#include "engine/game_object.h"
#include "engine/render/camera_math.h"
#include "engine/render/graphics.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "support/module_test.h"

namespace tavo {
namespace {

TEST(PlayerTitleName, LongNamesAreCutByDisplayColumns) {
  struct Case {
    const char* name;
    const char* shown;
  };
  const Case cases[] = {
      {"Leo", "Leo"},
      {"", ""},
      {"Twelve_chars", "Twelve_chars"},             // 12 columns fit
      {"Thirteen_char", "Thirteen_ch\u2026"},      // 11 columns and the ellipsis
      {"王小明", "王小明"},
      {"一二三四五六", "一二三四五六"},               // 6 wide characters: 12 columns
      {"一二三四五六七", "一二三四五\u2026"},          // a wide character never splits the last column
      {"Ann王小明Lee", "Ann王小明Lee"},               // 3 + 6 + 3
      {"Ann王小明Leex", "Ann王小明Le\u2026"},
      {"Alexandria Montgomery", "Alexandria\u2026"},  // no blank before the ellipsis
      {"田中さくらさん", "田中さくら\u2026"},
      {"\xff\xfe", "\xff\xfe"},                      // malformed bytes count one column each
  };
  for (const Case& c : cases) EXPECT_EQ(PlayerTitle::ShortenName(c.name), c.shown) << c.name;
}

TEST(PlayerTitleVoice, VolumesMapToThreeSizes) {
  const std::pair<float, int> cases[] = {{-1.0f, 0}, {0.0f, 0}, {0.049f, 0}, {0.05f, 1}, {0.34f, 1}, {0.35f, 2},
                                         {0.69f, 2}, {0.7f, 3},  {1.0f, 3},   {40.0f, 3},
                                         {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const auto& [volume, level] : cases) EXPECT_EQ(PlayerTitle::VoiceLevel(volume), level) << volume;
}

// A tag like the template's: a button with a name, a voice indicator of
// three bars and a focus button, on a canvas, following a model with the
// skeleton's head bone.
class PlayerTitleTest : public test::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    engine::render::GraphicsConfig graphics;
    graphics.kind = engine::render::RendererKind::Null;
    ASSERT_TRUE(engine::render::Graphics::Init(graphics));
    engine::GameObject* cam = engine::GameObject::Create("Main Camera");
    cam->transform()->localPosition = {0.0f, 1.5f, -4.0f};
    camera = cam->AddComponent<engine::Camera>();
    camera->isMainCamera = true;

    model = engine::GameObject::Create("model");
    engine::Transform* at = model->transform();
    for (const char* bone : {"root", "Hips", "Spine", "Spine1", "Spine2", "Neck", "Head"}) {
      at = engine::GameObject::Create(bone, at)->transform();
      at->localPosition = {0.0f, 0.15f, 0.0f};
    }
    head = at;

    engine::GameObject* canvasObject = engine::GameObject::Create("CanvasUI");
    canvasObject->AddComponent<engine::ui::RectTransform>()->StretchToParent();
    canvas = canvasObject->AddComponent<engine::ui::Canvas>();
    canvas->referenceResolution = {720.0f, 1280.0f};

    engine::GameObject* tag = engine::GameObject::Create("player_name", canvasObject->transform());
    tag->AddComponent<engine::ui::RectTransform>();
    tag->AddComponent<engine::ui::Image>();
    tagButton = tag->AddComponent<engine::ui::Button>();
    tag->GetComponent<engine::ui::RectTransform>()->sizeDelta = {160.0f, 40.0f};
    engine::GameObject* name = engine::GameObject::Create("Name", tag->transform());
    auto* nameRect = name->AddComponent<engine::ui::RectTransform>();
    nameRect->StretchToParent();
    nameRect->sizeDelta = {-kChrome, -4.0f};
    name->AddComponent<engine::ui::Text>();
    engine::GameObject* voice = engine::GameObject::Create("Voice", tag->transform());
    voice->AddComponent<engine::ui::RectTransform>();
    voice->AddComponent<engine::ui::Image>();
    for (const char* bar : {"Bar1", "Bar2", "Bar3"}) {
      engine::GameObject* b = engine::GameObject::Create(bar, voice->transform());
      b->AddComponent<engine::ui::RectTransform>();
      b->AddComponent<engine::ui::Image>();
    }
    engine::GameObject* focus = engine::GameObject::Create("FocusButton", tag->transform());
    focus->AddComponent<engine::ui::RectTransform>();
    focus->AddComponent<engine::ui::Image>();
    focusButton = focus->AddComponent<engine::ui::Button>();

    title = tag->AddComponent<PlayerTitle>();
    PlayerInfo record;
    record.id = "p1";
    record.seatID = 4;
    record.name = "一二三四五六七";
    record.gender = 2;
    title->SetPlayer(model, record);
    EventMgr::Instance().RegisterEvent(EEventType::CHATROOM_CLICKPLAYER, onClick);
  }
  void TearDown() override {
    EventMgr::Instance().UnRegisterEvent(EEventType::CHATROOM_CLICKPLAYER, onClick);
    engine::render::Graphics::Shutdown();
    ModuleTest::TearDown();
  }
  engine::ui::Graphic* Background() const { return title->gameObject()->GetComponent<engine::ui::Image>(); }
  engine::GameObject* Voice() const { return title->transform()->Find("Voice")->gameObject(); }
  float BarAlpha(int k) const {
    return title->transform()->Find("Voice/Bar" + std::to_string(k))->gameObject()->GetComponent<engine::ui::Image>()->color.a;
  }
  // The head's box on screen, by the tag's own measure.
  ScreenBox Head() const {
    ScreenBox box;
    EXPECT_TRUE(title->HeadScreenBox(box));
    return box;
  }
  static constexpr float kChrome = 86.0f;
  void Speak(std::vector<SpeakingPerson> list) {
    EventMgr::Instance().FireEvent(EEventType::CHATROOM_SPEAKINGPLAYER, std::any(std::move(list)));
  }

  struct Clicks {
    std::vector<PlayerInfo> got;
    void On(std::any p) { got.push_back(std::any_cast<PlayerInfo>(p)); }
  } clicks;
  HandleEvent onClick{&clicks, &Clicks::On};
  test::LogCapture log;  // the loaders' complaints about the missing package
  engine::Camera* camera = nullptr;
  engine::ui::Canvas* canvas = nullptr;
  engine::GameObject* model = nullptr;
  engine::Transform* head = nullptr;
  engine::ui::Button* tagButton = nullptr;
  engine::ui::Button* focusButton = nullptr;
  PlayerTitle* title = nullptr;
};

TEST_F(PlayerTitleTest, TheTagSitsAboveTheHeadFollowsItSmoothlyAndHidesOutOfView) {
  EXPECT_EQ(title->ShownName(), "一二三四五\u2026");
  RunFrames(1);
  auto rect = [&] { return title->ScreenRect(); };
  auto centre = [&] { return rect()[0] + rect()[2] * 0.5f; };
  auto bottom = [&] { return rect()[1] + rect()[3]; };
  auto headX = [&] { return (Head().left + Head().right) * 0.5f; };
  EXPECT_TRUE(title->InView());
  EXPECT_TRUE(title->Visible());
  EXPECT_TRUE(Background()->Enabled());
  EXPECT_NEAR(centre(), headX(), 0.5f);
  EXPECT_LT(bottom(), Head().top) << "above the head, not on it";
  EXPECT_GT(bottom(), Head().top - 20.0f) << "and close to it";
  EXPECT_FLOAT_EQ(rect()[3], 40.0f);

  // The head sways: the tag follows within a few frames, never farther in
  // one frame than the head went.
  const float before = centre();
  model->transform()->localPosition = {0.15f, 0.0f, 0.0f};
  RunFrames(1);
  const float step = centre() - before;
  EXPECT_GT(step, 0.0f);
  EXPECT_LT(step, headX() - before);
  RunFrames(10);
  EXPECT_NEAR(centre(), headX(), 0.5f);

  // A camera cut (the head jumps across the screen): no sweep behind it.
  model->transform()->localPosition = {-1.2f, 0.0f, 0.0f};
  RunFrames(10);
  model->transform()->localPosition = {1.0f, 0.0f, 0.0f};
  RunFrames(1);
  EXPECT_NEAR(centre(), headX(), 0.5f);
  EXPECT_GT(centre(), 360.0f) << "to the right of the screen's middle";

  // Behind the camera: not drawn; in front again: drawn.
  model->transform()->localPosition = {0.0f, 0.0f, -8.0f};
  RunFrames(1);
  EXPECT_FALSE(title->InView());
  EXPECT_FALSE(title->Visible());
  EXPECT_FALSE(Background()->Enabled());
  model->transform()->localPosition = {0.0f, 0.0f, 0.0f};
  RunFrames(1);
  EXPECT_TRUE(Background()->Enabled());
  // Hidden with the whole tag (the group pose): not visible either.
  title->SetVisible(false);
  EXPECT_FALSE(title->Visible());
  title->SetVisible(true);

  // The model gone: hidden for good.
  engine::GameObject::DestroyImmediate(model);
  RunFrames(1);
  EXPECT_FALSE(title->InView());
}

TEST_F(PlayerTitleTest, TheVoiceBarsShowTheLevelWhileTheLatestReportListsThePlayer) {
  EXPECT_FALSE(Voice()->ActiveSelf());
  Speak({{"other", 0.9f}, {"p1", 0.8f}});
  EXPECT_EQ(title->CurrentVoiceLevel(), 3);
  EXPECT_TRUE(Voice()->ActiveSelf());
  for (int k = 1; k <= 3; ++k) EXPECT_FLOAT_EQ(BarAlpha(k), 1.0f) << k;
  Speak({{"p1", 0.4f}});
  EXPECT_EQ(title->CurrentVoiceLevel(), 2);
  EXPECT_FLOAT_EQ(BarAlpha(2), 1.0f);
  EXPECT_LT(BarAlpha(3), 0.5f) << "the bar above the level is dim";
  Speak({{"p1", 0.1f}});
  EXPECT_EQ(title->CurrentVoiceLevel(), 1);
  EXPECT_LT(BarAlpha(2), 0.5f);
  Speak({{"other", 0.9f}});
  EXPECT_FALSE(Voice()->ActiveSelf()) << "a report without the player turns the dot off";
  Speak({{"p1", 0.01f}});
  EXPECT_FALSE(Voice()->ActiveSelf()) << "too quiet to show";
}

TEST_F(PlayerTitleTest, ItsButtonsReportTheSeatAndIdOnly) {
  tagButton->Click();
  focusButton->Click();
  ASSERT_EQ(clicks.got.size(), 2u);
  for (const PlayerInfo& p : clicks.got) {
    EXPECT_EQ(p.id, "p1");
    EXPECT_EQ(p.seatID, 4);
    EXPECT_TRUE(p.name.empty());
    EXPECT_EQ(p.gender, 0);
  }
  // After a refresh the buttons report the new seat.
  PlayerInfo moved;
  moved.id = "p1";
  moved.seatID = 2;
  moved.name = "Leo";
  title->SetPlayerInfo(moved);
  EXPECT_EQ(title->ShownName(), "Leo");
  tagButton->Click();
  EXPECT_EQ(clicks.got.back().seatID, 2);
  // A destroyed tag no longer listens.
  engine::GameObject::DestroyImmediate(title->gameObject());
  Speak({{"p1", 0.9f}});
}

}  // namespace
}  // namespace tavo
