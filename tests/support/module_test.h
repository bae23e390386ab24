// Shared set-up for module tests: the module's tables filled as at start-up,
// a fresh scene with the main loop on it, a fixed-step clock at 30 frames per
// second, and a capture of the engine log.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/MainLoopScript.h"
#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/player_loop.h"
#include "engine/scene.h"
#include "root/ModuleTables.h"

namespace tavo::test {

class LogCapture {
 public:
  LogCapture() {
    old_ = engine::Log::SetSink([this](engine::LogLevel level, std::string_view line) {
      lines.push_back(engine::Log::FormatLine(level, line));
    });
  }
  ~LogCapture() { engine::Log::SetSink(std::move(old_)); }
  bool Contains(std::string_view needle) const {
    for (const auto& l : lines) {
      if (l.find(needle) != std::string::npos) return true;
    }
    return false;
  }
  std::vector<std::string> lines;

 private:
  engine::LogSink old_;
};

class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FillModuleTables();
    engine::PlayerLoop::Quit();
    engine::Application::SetClockMode(engine::ClockMode::FixedStep);
    engine::Application::ResetClock();
    engine::Application::SetTargetFrameRate(30);
    engine::SceneManager::RegisterBuiltIn("ModuleTest", [](engine::Scene&) {});
    engine::SceneManager::LoadScene("ModuleTest");
    MainLoopScript::mapUpdateHandler.clear();
    MainLoopScript::listNextFrameCallInfo.clear();
    MainLoopScript::mFrameCount = 0;
    engine::GameObject::Create("MainLoop")->AddComponent<MainLoopScript>();
  }
  void TearDown() override { engine::PlayerLoop::Quit(); }
  void RunFrames(int n) {
    for (int i = 0; i < n; ++i) engine::PlayerLoop::RunFrame();
  }
};

}  // namespace tavo::test
