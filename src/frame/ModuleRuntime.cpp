#include "frame/ModuleRuntime.h"

#include "engine/application.h"
#include "engine/log.h"
#include "engine/player_loop.h"
#include "engine/scene.h"
#include "frame/FirstScene.h"

namespace tavo::ModuleRuntime {
namespace {
bool g_running = false;
RuntimeSettings g_settings;
}  // namespace

bool Start(const RuntimeSettings& settings) {
  if (g_running) {
    engine::Log::Error("the module is already running");
    return false;
  }
  g_settings = settings;
  engine::Application::ResetClock();
  engine::Application::SetClockMode(settings.realtime ? engine::ClockMode::Wall : engine::ClockMode::FixedStep);
  engine::Application::SetDataPath(settings.packagePath);
  RegisterBuiltInScenes();
  if (!engine::SceneManager::LoadScene(kFirstSceneName)) return false;
  g_running = true;
  return true;
}

bool Running() { return g_running; }
const RuntimeSettings& Settings() { return g_settings; }

void RunFrame() {
  if (g_running) engine::PlayerLoop::RunFrame();
}

void Stop() {
  if (!g_running) return;
  engine::PlayerLoop::Quit();
  g_running = false;
}

}  // namespace tavo::ModuleRuntime
