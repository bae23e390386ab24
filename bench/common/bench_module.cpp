#include "common/bench_module.h"

#include <cstdio>
#include <string_view>

#include "engine/io/worker_pool.h"
#include "engine/java/interop.h"
#include "engine/log.h"
#include "engine/player_loop.h"
#include "engine/render/graphics.h"
#include "engine/send_message.h"
#include "root/ModuleRuntime.h"

namespace tavo::bench {

BenchModule::BenchModule(engine::render::RendererKind renderer) {
  engine::Log::SetSink([](engine::LogLevel level, std::string_view line) {
    if (level == engine::LogLevel::Error) fprintf(stderr, "E %.*s\n", static_cast<int>(line.size()), line.data());
  });
  engine::PlayerLoop::Quit();
  engine::render::GraphicsConfig graphics;
  graphics.kind = renderer;
  graphics_ = engine::render::Graphics::Init(graphics);
  transport_ = DesktopTransport::Install();
}

BenchModule::~BenchModule() {
  ModuleRuntime::Stop();
  engine::render::Graphics::Shutdown();
  engine::java::SetBackend(nullptr);
  engine::Log::SetSink({});
}

void BenchModule::Frame() {
  ModuleRuntime::RunFrame();
  engine::io::WaitForWorkers();
  engine::io::Poll();
}

void BenchModule::Send(const std::string& text) { engine::SendMessage("AppMessageHandler", "AppToTavo", text); }

}  // namespace tavo::bench
