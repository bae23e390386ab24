#include <gtest/gtest.h>

#include <cmath>

#include "engine/assets/instantiate.h"
#include "engine/game_object.h"
#include "engine/render/post_process.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/slider.h"
#include "../core/test_support.h"

namespace engine::ui {
namespace {

class UiTemplate : public engine::test::EngineTest {};

// A panel as a bundle carries it: canvas, button with image and label, slider.
TEST_F(UiTemplate, PanelsFromTemplatesCarryTheirSettings) {
  Template t("panel");
  TemplateNode root{"Canvas"};
  ComponentDescription canvas{"Canvas"};
  canvas.numbers["sortingOrder"] = 3;
  canvas.vectors["referenceResolution"] = {720, 1280, 0, 0};
  root.components.push_back(canvas);
  TemplateNode button{"Mute"};
  ComponentDescription rect{"RectTransform"};
  rect.vectors["anchoredPosition"] = {10, 20, 0, 0};
  rect.vectors["sizeDelta"] = {300, 90, 0, 0};
  ComponentDescription image{"Image"};
  image.vectors["color"] = {1, 0, 0, 1};
  ComponentDescription b{"Button"};
  b.numbers["interactable"] = 0;
  button.components = {rect, image, b};
  TemplateNode label{"Label"};
  ComponentDescription text{"Text"};
  text.strings["text"] = "静音";
  text.numbers["fontSize"] = 40;
  text.numbers["alignment"] = 3;   // middle left
  label.components = {text};
  button.children = {label};
  TemplateNode volume{"Volume"};
  ComponentDescription slider{"Slider"};
  slider.numbers["maxValue"] = 10;
  slider.numbers["value"] = 99;  // clamped
  slider.numbers["wholeNumbers"] = 1;
  slider.nodes["fillRect"] = {"Canvas/Volume/Fill"};
  TemplateNode fill{"Fill"};
  fill.components = {ComponentDescription{"RectTransform"}, ComponentDescription{"Image"}};
  volume.components = {ComponentDescription{"RectTransform"}, slider};
  volume.children = {fill};
  TemplateNode post{"Post"};
  ComponentDescription v{"PostProcessVolume"};
  v.numbers["bloom"] = 1;
  v.numbers["bloomIntensity"] = 0.25;
  v.numbers["exposure"] = std::nan("");
  post.components = {v};
  root.children = {button, volume, post};
  t.roots = {root};

  GameObject* g = Instantiate(t);
  ASSERT_NE(g, nullptr);
  auto* c = g->GetComponent<Canvas>();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->sortingOrder, 3);
  EXPECT_EQ(c->referenceResolution, Vec2(720, 1280));
  GameObject* mute = g->transform()->Find("Mute")->gameObject();
  EXPECT_EQ(mute->GetComponent<RectTransform>()->sizeDelta, Vec2(300, 90));
  EXPECT_EQ(mute->GetComponent<Image>()->color, Vec4(1, 0, 0, 1));
  EXPECT_FALSE(mute->GetComponent<Button>()->interactable);
  auto* txt = g->transform()->Find("Mute/Label")->gameObject()->GetComponent<Text>();
  EXPECT_EQ(txt->text, "静音");
  EXPECT_EQ(txt->fontSize, 40);
  EXPECT_EQ(txt->alignment, TextAnchor::MiddleLeft);
  auto* s = g->transform()->Find("Volume")->gameObject()->GetComponent<Slider>();
  EXPECT_FLOAT_EQ(s->value(), 10.0f);
  ASSERT_TRUE(static_cast<bool>(s->fillRect));
  EXPECT_FLOAT_EQ(s->fillRect->anchorMax.x, 1.0f);
  auto* pv = g->transform()->Find("Post")->gameObject()->GetComponent<render::PostProcessVolume>();
  EXPECT_TRUE(pv->settings.bloom);
  EXPECT_FLOAT_EQ(pv->settings.bloomIntensity, 0.25f);
  EXPECT_FLOAT_EQ(pv->settings.exposure, 1.0f) << "a number that is not finite keeps the default";
}

}  // namespace
}  // namespace engine::ui
