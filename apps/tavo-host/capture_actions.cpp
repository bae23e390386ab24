// Frames of tavo-host as PNG files, through the engine's screen capture.
#include "capture_actions.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "engine/log.h"
#include "engine/render/capture.h"
#include "engine/render/graphics.h"
#include "engine/render/render_settings.h"
#include "script.h"

namespace tavo_host {
namespace {

void Capture(const ScriptAction& a, HostContext& host) {
  if (!a.value.is_string() || a.value.get<std::string>().empty()) {
    return ScriptError(a, "\"capture\" needs a file path");
  }
  const std::filesystem::path path = host.Resolve(a.value.get<std::string>());
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  const int line = a.line;
  // Asked before frame N runs, served when frame N has been drawn; without a
  // surface nothing is drawn and nothing written.
  engine::render::ScreenCapture::Request(
      path.string(),
      [line](bool ok, const std::string& written) {
        if (!ok) engine::Log::Error(ScriptLine(line, "capture " + written + " failed"));
      },
      engine::render::ScreenCapture::WithoutSurface::Skip);
}

}  // namespace

GraphicsSession::GraphicsSession(const HostOptions& options) {
  engine::render::GraphicsConfig config;
  config.width = options.width;
  config.height = options.height;
  config.kind = options.render ? engine::render::RendererKind::Gles : engine::render::RendererKind::Null;
  if (options.gpuBlendShapes) {
    engine::render::RenderSettings::SetBlendShapeMode(*options.gpuBlendShapes ? engine::render::BlendShapeMode::Gpu
                                                                               : engine::render::BlendShapeMode::Cpu);
  }
  if (engine::render::Graphics::Init(config)) return;
  engine::Log::Error("tavo-host: the OpenGL ES renderer did not start; frames are not drawn");
  config.kind = engine::render::RendererKind::Null;
  engine::render::Graphics::Init(config);
}

GraphicsSession::~GraphicsSession() { engine::render::Graphics::Shutdown(); }

void RegisterCaptureActions() { RegisterAction("capture", {ActionTime::BeforeFrame, &Capture}); }

}  // namespace tavo_host
