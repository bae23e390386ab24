/*
 * Exercises opening and closing UI panels through the UIManager singleton, and the progress
 * display of LoadingPanel. The manager tests call OpenPanel, then pump frames with RunUntil until
 * a callback, a log line or a resource change shows that the load has finished. They compare three
 * views of a panel: the manager's own record, the engine object's lifetime and the reference count
 * of the loaded resource. These change at different moments, so the order of checks and frame
 * steps matters.
 */
#include <gtest/gtest.h>

#include "engine/game_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/slider.h"
#include "scenes/LoadingPanel.h"
#include "scenes/UIManager.h"
#include "scenes/scene_test_support.h"

namespace tavo {
namespace {

constexpr const char* kLayer = "UISystem/Canvas/uiRoot/Loading";

class UIManagerTest : public test::SceneFlowTest {
 protected:
  void SetUp() override {
    SceneFlowTest::SetUp();
    WriteContent({});
  }
  static UIManager& Ui() { return UIManager::Instance(); }
  std::string PanelName() const { return std::string(UIManager::PanelPath(EnumUIType::LOADING)); }
  // Yields 0 when the resource has no record at all, so a zero covers both "not loaded" and
  // "loaded but unreferenced".
  int32_t PanelCount() const {
    auto r = Resource(PanelName());
    return r ? r->refCount : 0;
  }
};

TEST_F(UIManagerTest, OpensTheLoadingPanelUnderItsLayerAndClosesItByType) {
  int opened = 0;
  engine::GameObject* seen = nullptr;
  Ui().OpenPanel(EnumUIType::LOADING, [&](engine::GameObject* panel) {
    ++opened;
    seen = panel;
  });
  // Checked before any frame runs: the first open is asynchronous, and the type counts as loading
  // until the panel arrives.
  EXPECT_TRUE(Ui().IsLoading(EnumUIType::LOADING));
  ASSERT_TRUE(RunUntil([&] { return opened > 0; }));
  EXPECT_EQ(opened, 1);
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(seen, Ui().GetPanel(EnumUIType::LOADING));
  EXPECT_EQ(seen->Parent(), engine::GameObject::Find(kLayer));
  EXPECT_NE(seen->GetComponent<LoadingPanel>(), nullptr);
  EXPECT_EQ(Ui().OpenPanels(), std::vector<EnumUIType>{EnumUIType::LOADING});
  EXPECT_EQ(PanelCount(), 1);

  // Opening it again hands out the open one, without a second instance.
  int again = 0;
  Ui().OpenPanel(EnumUIType::LOADING, [&](engine::GameObject* panel) {
    ++again;
    EXPECT_EQ(panel, seen);
  });
  // No frame has run since the call, so for an open panel the callback must fire inside OpenPanel
  // itself.
  EXPECT_EQ(again, 1);
  EXPECT_EQ(PanelCount(), 1);

  // The raw pointer can't be tested after destruction; the handle turns false instead.
  engine::Handle<engine::GameObject> handle(seen);
  Ui().ClosePanel(EnumUIType::LOADING);
  EXPECT_EQ(Ui().GetPanel(EnumUIType::LOADING), nullptr);
  RunFrames(1);  // destroyed at the end of the frame
  EXPECT_FALSE(handle);
  EXPECT_EQ(Ui().GetPanel(EnumUIType::LOADING), nullptr);
  EXPECT_TRUE(Ui().OpenPanels().empty());
  ASSERT_TRUE(RunUntil([&] { return !Bundle("loadingpanel"); }));
}

TEST_F(UIManagerTest, APanelClosedWhileLoadingIsGivenBackWhenItArrives) {
  int opened = 0;
  Ui().OpenPanel(EnumUIType::LOADING, [&](engine::GameObject*) { ++opened; });
  Ui().OpenPanel(EnumUIType::LOADING, [&](engine::GameObject*) { ++opened; });
  Ui().CloseAllPanel();
  EXPECT_FALSE(Ui().IsLoading(EnumUIType::LOADING));
  // Wait for the resource to appear first. Without this, the next wait would pass at once, before
  // the load had even delivered anything.
  ASSERT_TRUE(RunUntil([&] { return Resource(PanelName()).has_value(); }));
  ASSERT_TRUE(RunUntil([&] { return !Resource(PanelName()) && !Bundle("loadingpanel"); }));
  EXPECT_EQ(opened, 0);
  // A child already marked destroyed is accepted, since removal may wait for the end of the frame.
  EXPECT_TRUE(engine::GameObject::Find(kLayer)->Children().empty() ||
              engine::GameObject::Find(kLayer)->Children().front()->Destroyed());
}

TEST_F(UIManagerTest, TwoRequestsWhileLoadingOpenOnePanelForBoth) {
  std::vector<engine::GameObject*> seen;
  Ui().OpenPanel(EnumUIType::LOADING, [&](engine::GameObject* p) { seen.push_back(p); });
  Ui().OpenPanel(EnumUIType::LOADING, [&](engine::GameObject* p) { seen.push_back(p); });
  ASSERT_TRUE(RunUntil([&] { return seen.size() == 2; }));
  EXPECT_EQ(seen[0], seen[1]);
  // Two requests share one load, so they hold one reference, not two.
  EXPECT_EQ(PanelCount(), 1);
}

TEST_F(UIManagerTest, CloseAllClosesEveryOpenPanelAndInitOnlyForgetsThem) {
  bool opened = false;
  Ui().OpenPanel(EnumUIType::LOADING, [&](engine::GameObject*) { opened = true; });
  ASSERT_TRUE(RunUntil([&] { return opened; }));
  engine::Handle<engine::GameObject> panel(Ui().GetPanel(EnumUIType::LOADING));
  Ui().CloseAllPanel();
  // The reference is dropped during the close, a frame before the object itself goes away.
  EXPECT_EQ(PanelCount(), 0);
  RunFrames(1);
  EXPECT_FALSE(panel);

  opened = false;
  Ui().OpenPanel(EnumUIType::LOADING, [&](engine::GameObject*) { opened = true; });
  ASSERT_TRUE(RunUntil([&] { return opened; }));
  panel = Ui().GetPanel(EnumUIType::LOADING);
  Ui().Init();
  EXPECT_EQ(Ui().GetPanel(EnumUIType::LOADING), nullptr);
  EXPECT_TRUE(Ui().OpenPanels().empty());
  EXPECT_TRUE(panel);  // the object itself is left alone
}

TEST_F(UIManagerTest, AMissingLayerOpensNothingAndGivesTheInstanceBack) {
  engine::GameObject::DestroyImmediate(engine::GameObject::Find(kLayer));
  test::LogCapture log;
  bool opened = false;
  Ui().OpenPanel(EnumUIType::LOADING, [&](engine::GameObject*) { opened = true; });
  // The layer is looked up only once the load is done, so the message takes frames to appear.
  ASSERT_TRUE(RunUntil([&] { return log.Contains("no layer " + std::string(kLayer)); }));
  EXPECT_FALSE(opened);
  EXPECT_EQ(Ui().GetPanel(EnumUIType::LOADING), nullptr);
  EXPECT_EQ(PanelCount(), 0);
}

TEST_F(UIManagerTest, AnUnknownTypeIsRefused) {
  test::LogCapture log;
  Ui().OpenPanel(static_cast<EnumUIType>(42));
  EXPECT_TRUE(log.Contains("Tavo: LogError： UIManager: no panel of type 42"));
  EXPECT_FALSE(Ui().IsLoading(static_cast<EnumUIType>(42)));
}

TEST_F(UIManagerTest, TheLoadingPanelShowsItsProgressOnItsBarAndLabel) {
  engine::GameObject* go = engine::GameObject::Create("panel");
  // The root stays inactive until both children and the panel component are in place, then shows
  // "0%" before any SetProgress call.
  go->SetActive(false);
  auto* slider = engine::GameObject::Create("Bar", go->transform())->AddComponent<engine::ui::Slider>();
  auto* label = engine::GameObject::Create("Label", go->transform())->AddComponent<engine::ui::Text>();
  LoadingPanel* panel = go->AddComponent<LoadingPanel>();
  go->SetActive(true);
  EXPECT_EQ(label->text, "0%");
  panel->SetProgress(0.456f);
  EXPECT_FLOAT_EQ(slider->value(), 0.456f);
  // The label rounds rather than truncates: 0.456 is 45.6 percent, shown as 46, while the slider
  // keeps 0.456.
  EXPECT_EQ(label->text, "46%");
  // Progress above 1 is clamped, so 3.0 gives a full bar and "100%", not "300%".
  panel->SetProgress(3.0f);
  EXPECT_FLOAT_EQ(slider->value(), 1.0f);
  EXPECT_EQ(label->text, "100%");
}

}  // namespace
}  // namespace tavo
