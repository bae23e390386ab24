// Scene objects: progress weights and their log, the callbacks of a scene
// manager, the operations a scene must provide, the loading panel.
#include <gtest/gtest.h>

#include "frame/ClientLog.h"
#include "scenes/NormalScene.h"
#include "scenes/scene_test_support.h"

namespace tavo {
namespace {

class SceneTest : public test::SceneFlowTest {
 protected:
  void SetUp() override {
    SceneFlowTest::SetUp();
    ClientLog::Instance().m_EnableLog = true;
  }
  void TearDown() override {
    ClientLog::Instance().m_EnableLog = false;
    SceneFlowTest::TearDown();
  }
};

std::vector<std::string> Matching(const test::LogCapture& log, std::string_view needle) {
  std::vector<std::string> out;
  for (const auto& l : log.lines) {
    if (l.find(needle) != std::string::npos) out.push_back(l);
  }
  return out;
}

TEST_F(SceneTest, ANormalSceneWeighsFourStepsAndAFinishedSwitchTotalsOne) {
  NormalScene scene("room", std::make_shared<NormalClass>(), "");
  test::LogCapture log;
  for (ESceneProcess step : {ESceneProcess::ONCURSCENEINITING, ESceneProcess::LOADLOADINGSCENE,
                             ESceneProcess::LOADNEWSCENE, ESceneProcess::LOADINGNEWDATA}) {
    scene.SetProgressValue(step, 1.0f);
  }
  const auto lines = Matching(log, "setProgressValue");
  ASSERT_EQ(lines.size(), 16u);  // four weighted steps logged at each of four calls
  const std::vector<std::string> last(lines.end() - 4, lines.end());
  EXPECT_EQ(last, (std::vector<std::string>{
                      "I Tavo: Log： setProgressValue ONCURSCENEINITING ===>  1 ===>  0.2",
                      "I Tavo: Log： setProgressValue LOADLOADINGSCENE ===>  1 ===>  0.2",
                      "I Tavo: Log： setProgressValue LOADNEWSCENE ===>  1 ===>  0.5",
                      "I Tavo: Log： setProgressValue LOADINGNEWDATA ===>  1 ===>  0.1"}));
  EXPECT_EQ(lines.front(), "I Tavo: Log： setProgressValue ONCURSCENEINITING ===>  1 ===>  0.2");
  EXPECT_EQ(lines[1], "I Tavo: Log： setProgressValue LOADLOADINGSCENE ===>  0 ===>  0.2");
  EXPECT_EQ(Matching(log, "process: "),
            (std::vector<std::string>{"I Tavo: Log： process: 0.2", "I Tavo: Log： process: 0.4",
                                      "I Tavo: Log： process: 0.9", "I Tavo: Log： process: 1"}));
}

TEST_F(SceneTest, TheBaseWeightsIgnoreTheInitialisingStep) {
  struct Plain : BaseScene {
    Plain() : BaseScene("plain", nullptr, "") {}
  } scene;
  EXPECT_FLOAT_EQ(scene.ProgressConfig(ESceneProcess::LOADLOADINGSCENE), 1.0f);
  EXPECT_FLOAT_EQ(scene.ProgressConfig(ESceneProcess::LOADNEWSCENE), 0.4f);
  EXPECT_FLOAT_EQ(scene.ProgressConfig(ESceneProcess::LOADINGNEWDATA), 0.58f);
  test::LogCapture log;
  scene.SetProgressValue(ESceneProcess::ONCURSCENEINITING, 1.0f);
  EXPECT_FLOAT_EQ(scene.ProgressValue(ESceneProcess::ONCURSCENEINITING), 1.0f);
  EXPECT_EQ(Matching(log, "setProgressValue").size(), 3u);
  EXPECT_TRUE(log.Contains("process: 0"));
  scene.SetProgressValue(ESceneProcess::LOADNEWSCENE, 0.5f);
  EXPECT_TRUE(log.Contains("process: 0.2"));
}

TEST_F(SceneTest, TheBaseSceneAsksForWhatASceneMustProvideAndGoesOn) {
  struct Plain : BaseScene {
    Plain() : BaseScene("plain", nullptr, "") {}
  } scene;
  test::LogCapture log;
  bool moved = false;
  scene.OnPreSceneExit([&] { moved = true; });
  scene.OnDestroyScene();
  EXPECT_EQ(scene.GetSceneName(), "");
  scene.OnNewSceneLoaded();
  EXPECT_FALSE(moved);
  EXPECT_FALSE(scene.IsInitDataComplete());
  EXPECT_EQ(Matching(log, "Tavo: LogError： 需要重写").size(), 4u);
}

TEST_F(SceneTest, ANormalSceneRunsItsCallbacksInTheirPlaces) {
  std::vector<std::string> calls;
  auto data = std::make_shared<NormalClass>();
  NormalScene scene("room", data, "http://127.0.0.1/x/");
  data->SceneResStartCallBack = [&] { calls.push_back("start"); };
  data->ResLoaded = [&] {
    // Before the quality profile and before the data counts as complete.
    EXPECT_FALSE(Resource(std::string(ProfileMgr::kSceneShaderName)));
    EXPECT_FLOAT_EQ(scene.OnExtraDataProgress(), 0.0f);
    calls.push_back("loaded");
  };
  data->FinishCallBack = [&] { calls.push_back("finish"); };
  EXPECT_EQ(scene.GetSceneName(), "room");
  EXPECT_EQ(scene.PathURL, "http://127.0.0.1/x/");
  EXPECT_TRUE(scene.IsInitDataComplete());
  bool moved = false;
  scene.OnPreSceneExit([&] { moved = true; });
  EXPECT_TRUE(moved);

  scene.OnSceneResStartLoad();
  EXPECT_FLOAT_EQ(scene.OnExtraDataProgress(), 0.0f);
  scene.OnSceneResLoaded();
  EXPECT_FLOAT_EQ(scene.OnExtraDataProgress(), 1.0f);
  EXPECT_TRUE(Resource(std::string(ProfileMgr::kSceneShaderName)));  // the profile asked for its shader
  scene.OnFinish();
  EXPECT_EQ(calls, (std::vector<std::string>{"start", "loaded", "finish"}));
}

TEST_F(SceneTest, WithoutCallbacksTheSceneDataNeverCompletes) {
  NormalScene scene("room", nullptr, "");
  scene.OnSceneResStartLoad();
  scene.OnSceneResLoaded();
  EXPECT_FLOAT_EQ(scene.OnExtraDataProgress(), 0.0f);
}

TEST_F(SceneTest, ClosingTheLoadingPanelClosesItWhenOpenAndAlwaysRunsTheCallback) {
  WriteContent({});
  NormalScene scene("room", std::make_shared<NormalClass>(), "");
  int called = 0;
  scene.CloseLoadingPanel([&] { ++called; });
  EXPECT_EQ(called, 1);
  scene.CloseLoadingPanel(nullptr);

  bool opened = false;
  UIManager::Instance().OpenPanel(EnumUIType::LOADING, [&](engine::GameObject* panel) {
    scene.LoadingView = panel;
    opened = true;
  });
  ASSERT_TRUE(RunUntil([&] { return opened; }));
  engine::Handle<engine::GameObject> panel = scene.LoadingView;
  scene.OnExtraDataCompleted([&] { ++called; });
  EXPECT_EQ(called, 2);
  EXPECT_FLOAT_EQ(scene.OnExtraDataProgress(), 1.0f);
  EXPECT_FALSE(scene.LoadingView);
  RunFrames(1);
  EXPECT_FALSE(panel);
  EXPECT_EQ(UIManager::Instance().GetPanel(EnumUIType::LOADING), nullptr);
}

}  // namespace
}  // namespace tavo
