// Shared helpers for engine tests: a fresh scene per test and a log capture.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/log.h"
#include "engine/player_loop.h"
#include "engine/scene.h"

namespace engine::test {

// Captures every engine log line as "I text", "W text" or "E text".
class LogCapture {
 public:
  LogCapture() {
    old_ = Log::SetSink([this](LogLevel level, std::string_view line) {
      lines.push_back(Log::FormatLine(level, line));
    });
  }
  ~LogCapture() { Log::SetSink(std::move(old_)); }
  bool Contains(std::string_view needle) const {
    for (const auto& l : lines) {
      if (l.find(needle) != std::string::npos) return true;
    }
    return false;
  }
  std::vector<std::string> lines;

 private:
  LogSink old_;
};

// Each test starts with an empty scene "Test" and a clock at frame 0.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PlayerLoop::Quit();
    Application::ResetClock();
    Application::SetTargetFrameRate(30);
    SceneManager::RegisterBuiltIn("Test", [](Scene&) {});
    SceneManager::LoadScene("Test");
  }
  void TearDown() override { PlayerLoop::Quit(); }
};

}  // namespace engine::test
