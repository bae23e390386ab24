#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/player_loop.h"
#include "engine/render/graphics.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/slider.h"
#include "engine/ui/ui_draw_list.h"
#include "render_scene_support.h"

namespace engine::ui {
namespace {

// A panel like the chat room's: a mute button whose label reads "静音" or
// "开启声音", a volume slider, on a canvas designed for 720 x 1280.
class UiRender : public render::test::GlesTest {
 protected:
  UiRender() {
    width_ = 360;
    height_ = 640;
  }
  void SetUp() override {
    GlesTest::SetUp();
    Input::Reset();
    font_ = Font::Load(TAVO_RENDER_FONT);
    ASSERT_TRUE(font_);
    GameObject* root = GameObject::Create("Canvas");
    canvas_ = root->AddComponent<Canvas>();
    canvas_->referenceResolution = {720, 1280};
    root->AddComponent<EventSystem>();

    GameObject* b = GameObject::Create("MuteButton", root->transform());
    auto* brt = b->AddComponent<RectTransform>();
    brt->anchoredPosition = {0, 200};
    brt->sizeDelta = {360, 120};
    b->AddComponent<Image>()->color = {0.15f, 0.55f, 0.95f, 1};
    button_ = b->AddComponent<Button>();
    GameObject* l = GameObject::Create("Label", b->transform());
    l->AddComponent<RectTransform>()->StretchToParent();
    label_ = l->AddComponent<Text>();
    label_->font = font_;
    label_->fontSize = 56;
    label_->text = "静音";
    button_->AddListener([this] { label_->text = label_->text == "静音" ? "开启声音" : "静音"; });

    GameObject* s = GameObject::Create("Volume", root->transform());
    auto* srt = s->AddComponent<RectTransform>();
    srt->anchoredPosition = {0, -200};
    srt->sizeDelta = {500, 40};
    s->AddComponent<Image>()->color = {0.3f, 0.3f, 0.3f, 1};
    GameObject* fill = GameObject::Create("Fill", s->transform());
    auto* frt = fill->AddComponent<RectTransform>();
    fill->AddComponent<Image>()->color = {1.0f, 0.8f, 0.1f, 1};
    slider_ = s->AddComponent<Slider>();
    slider_->fillRect = frt;
    slider_->SetValueWithoutNotify(0.25f);
  }
  render::Image Frame() {
    PlayerLoop::RunFrame();
    render::Image img;
    EXPECT_TRUE(render::Graphics::Current()->ReadBack(img));
    return img;
  }
  // Screen pixels (origin bottom-left) of a point in canvas units.
  Vec2 Screen(Vec2 canvas) const { return canvas_->CanvasToScreen(canvas); }

  std::shared_ptr<Font> font_;
  Canvas* canvas_ = nullptr;
  Button* button_ = nullptr;
  Text* label_ = nullptr;
  Slider* slider_ = nullptr;
};

TEST_F(UiRender, MuteLabelsRenderInTheCjkFont) {
  const render::Image muted = Frame();
  render::test::ExpectMatchesGolden(muted, "ui_mute_label");
  label_->text = "开启声音";
  const render::Image unmuted = Frame();
  render::test::ExpectMatchesGolden(unmuted, "ui_unmute_label");
  // The labels differ only inside the button.
  const glm::ivec4 box = render::test::DiffBox(muted, unmuted, 40);
  ASSERT_LE(box.x, box.z) << "the label did not change the picture";
  EXPECT_GE(box.x, 90);
  EXPECT_LE(box.z, 270);
  // Rows from the top: the button spans 190..250.
  EXPECT_GE(box.y, 185);
  EXPECT_LE(box.w, 255);
}

// A UI that did not change sends nothing; one that moved sends the positions
// from the first to the last vertex that moved, and nothing else; a new
// colour sends only the looks of the vertices it recoloured. Moved back, the
// picture is the first one to the bit.
TEST_F(UiRender, MovedOrRecolouredUiSendsOnlyWhatChanged) {
  const render::Image first = Frame();
  Frame();
  EXPECT_EQ(render::Graphics::Current()->LastFrameCounters().bytesUploaded, 0u) << "a steady UI";

  UiDrawList list;
  BuildUiDrawList(nullptr, width_, height_, list);
  const size_t sliderVertices = 12;  // the bar and its fill, drawn after the button
  const size_t glyphVertices = list.vertices.size() - 6 - sliderVertices;
  ASSERT_GT(glyphVertices, 0u);
  auto* buttonRect = button_->gameObject()->GetComponent<RectTransform>();
  buttonRect->anchoredPosition.y += 20;
  const render::Image moved = Frame();
  EXPECT_EQ(render::Graphics::Current()->LastFrameCounters().bytesUploaded, (6 + glyphVertices) * sizeof(Vec2))
      << "the button's and its label's positions only";
  EXPECT_GT(render::test::Compare(moved, first, 0).maxAbs, 0);

  label_->color = {1, 0.2f, 0.2f, 1};
  Frame();
  EXPECT_EQ(render::Graphics::Current()->LastFrameCounters().bytesUploaded,
            glyphVertices * (sizeof(Vec2) + sizeof(Vec4)))
      << "the label's uv and colour only";

  label_->color = {1, 1, 1, 1};
  buttonRect->anchoredPosition.y -= 20;
  EXPECT_EQ(render::test::Compare(Frame(), first, 0).maxAbs, 0);
}

// Glyphs new to the atlas send only the atlas rows they changed, and draw as
// a whole upload of the atlas (a new context) does.
TEST_F(UiRender, NewGlyphsSendOnlyTheAtlasRowsTheyChanged) {
  Frame();
  label_->text = "加载完成";
  const render::Image changed = Frame();
  const uint64_t sent = render::Graphics::Current()->LastFrameCounters().bytesUploaded;
  EXPECT_GT(sent, 0u);
  EXPECT_LT(sent, uint64_t{Font::kAtlasSize} * Font::kAtlasSize / 8) << "not the whole atlas";
  render::Graphics::LoseContext();
  EXPECT_EQ(render::test::Compare(Frame(), changed, 0).maxAbs, 0);
}

TEST_F(UiRender, TapOnTheButtonClicksItAndDragMovesTheSlider) {
  Frame();
  const Vec2 button = Screen({360, 840});
  Input::InjectTouch(1, TouchPhase::Began, button);
  Frame();
  Input::InjectTouch(1, TouchPhase::Ended, button);
  Frame();
  EXPECT_EQ(label_->text, "开启声音");

  // A press that ends off the button is no click.
  Input::InjectTouch(2, TouchPhase::Began, button);
  Frame();
  Input::InjectTouch(2, TouchPhase::Ended, Screen({360, 100}));
  Frame();
  EXPECT_EQ(label_->text, "开启声音");

  // Press at the slider's left quarter, drag to its right end and beyond.
  std::vector<float> heard;
  slider_->AddListener([&](float v) { heard.push_back(v); });
  Input::InjectTouch(3, TouchPhase::Began, Screen({110 + 125, 440}));
  Frame();
  EXPECT_NEAR(slider_->value(), 0.25f, 0.02f);
  Input::InjectTouch(3, TouchPhase::Moved, Screen({700, 300}));
  Frame();
  EXPECT_FLOAT_EQ(slider_->value(), 1.0f);
  Input::InjectTouch(3, TouchPhase::Ended, Screen({700, 300}));
  Frame();
  ASSERT_FALSE(heard.empty());
  EXPECT_FLOAT_EQ(heard.back(), 1.0f);
  EXPECT_FALSE(slider_->fillRect.Get() == nullptr);
  EXPECT_FLOAT_EQ(slider_->fillRect->anchorMax.x, 1.0f);
}

TEST_F(UiRender, HitTestingTakesTheTopMostTargetAndSkipsNonTargets) {
  // The label is drawn over the button but is no target: the button's image is hit.
  EXPECT_EQ(RaycastUi(Screen({360, 840})), button_->gameObject());
  EXPECT_EQ(RaycastUi(Screen({20, 20})), nullptr);
  // An inactive element is not hit; an overlay canvas with a higher order wins.
  button_->gameObject()->SetActive(false);
  EXPECT_EQ(RaycastUi(Screen({360, 840})), nullptr);
  button_->gameObject()->SetActive(true);
  GameObject* top = GameObject::Create("Top");
  top->AddComponent<Canvas>()->sortingOrder = 5;
  GameObject* cover = GameObject::Create("Cover", top->transform());
  cover->AddComponent<RectTransform>()->StretchToParent();
  cover->AddComponent<Image>();
  EXPECT_EQ(RaycastUi(Screen({360, 840})), cover);
  cover->GetComponent<Image>()->raycastTarget = false;
  EXPECT_EQ(RaycastUi(Screen({360, 840})), button_->gameObject());
}

}  // namespace
}  // namespace engine::ui
