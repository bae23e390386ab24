#include "root/ModuleRuntime.h"

#include "engine/application.h"
#include "engine/io/download_cache.h"
#include "engine/io/worker_pool.h"
#include "engine/log.h"
#include "engine/memory.h"
#include "engine/player_loop.h"
#include "engine/scene.h"
#include "engine/ui/font.h"
#include "root/FirstScene.h"

namespace tavo::ModuleRuntime {
namespace {
bool g_running = false;
RuntimeSettings g_settings;

// The package ships a CJK font and a Latin one for the names and labels of
// the UI; text without a font of its own uses them.
constexpr const char* kFontFolder = "assets/fonts/";
constexpr const char* kMainFont = "DroidSansFallbackFull.ttf";
constexpr const char* kLatinFont = "DejaVuSans.ttf";

void LoadPackageFonts(const std::string& packagePath) {
  // An app-package location: a folder's file on desktop, an APK entry on Android.
  const std::string folder = "jar:file://" + packagePath + "!/" + kFontFolder;
  auto font = engine::ui::Font::Load(folder + kMainFont);
  if (!font) {
    engine::Log::Warning("the package has no UI font: texts are not drawn");
    return;
  }
  font->AddFallback(folder + kLatinFont);
  engine::ui::SetDefaultFont(std::move(font));
}

void ConfigureDownloadCache(const RuntimeSettings& settings) {
  const engine::Status configured =
      engine::io::ConfigureDownloadCache({settings.downloadCacheFolder, settings.downloadCacheMaxBytes});
  if (!configured) engine::Log::Warning("download cache: " + configured.Error() + ": downloads are not cached");
}
}  // namespace

bool Start(const RuntimeSettings& settings) {
  if (g_running) {
    engine::Log::Error("the module is already running");
    return false;
  }
  g_settings = settings;
  engine::MapLargeBlocksApart();
  engine::Application::ResetClock();
  engine::Application::SetClockMode(settings.realtime ? engine::ClockMode::Wall : engine::ClockMode::FixedStep);
  engine::Application::SetMaxDeltaTime(settings.maxDeltaTime);
  engine::Application::SetDataPath(settings.packagePath);
  engine::CurrentDecodeBudget() = settings.textureBudget;
  FaceLife::SetSettings(settings.faceLife);
  LoadPackageFonts(settings.packagePath);
  ConfigureDownloadCache(settings);
  RegisterBuiltInScenes();
  if (!engine::SceneManager::LoadScene(kFirstSceneName)) return false;
  g_running = true;
  return true;
}

bool Running() { return g_running; }
const RuntimeSettings& Settings() { return g_settings; }

void RunFrame() {
  // Paused: the app is in the background and runs no frames.
  if (g_running && !engine::Application::Paused()) engine::PlayerLoop::RunFrame();
}

void Stop() {
  if (!g_running) return;
  engine::PlayerLoop::Quit();
  // Downloads in flight stop, and every worker thread is joined: nothing of
  // the module runs on once it is stopped. What the workers handed back is
  // dropped here (its requesters are gone).
  engine::io::StopWorkers();
  engine::io::Poll();
  engine::ui::SetDefaultFont(nullptr);
  ConfigureDownloadCache(RuntimeSettings{});  // off until the next start names a folder
  g_running = false;
}

}  // namespace tavo::ModuleRuntime
