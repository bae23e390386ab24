// The C API (include/tavo/tavo.h) on the desktop transport: outgoing texts go
// to the host's receiver, face frames through the registered callback.
#include <memory>
#include <string>
#include <vector>

#include "avatar/FaceLifeSettings.h"
#include "engine/assets/decode_budget.h"
#include "engine/check.h"
#include "engine/guard.h"
#include "engine/log.h"
#include "download_cache_setting.h"
#include "engine/send_message.h"
#include "engine/application.h"
#include "frame/DesktopTransport.h"
#include "frame/ModuleLifecycle.h"
#include "module_instance.h"
#include "tavo/tavo.h"

struct tavo_module {
  std::shared_ptr<tavo::DesktopTransport> transport;
  tavo_receiver receiver = nullptr;
  void* userData = nullptr;
};

namespace {

tavo_module* g_module = nullptr;

bool Current(tavo_module* module) { return module != nullptr && module == g_module; }

}  // namespace

extern "C" {

TAVO_API tavo_module* tavo_create(const tavo_settings* settings) {
  return engine::GuardOr("tavo_create", nullptr, [&]() -> tavo_module* {
    if (settings == nullptr || settings->package_path == nullptr) {
      return engine::FailWith(nullptr, "tavo_create: settings and their package path are required");
    }
    if (settings->renderer != TAVO_RENDERER_GLES && settings->renderer != TAVO_RENDERER_NONE) {
      return engine::FailWith(nullptr, "tavo_create: unknown renderer");
    }
    if (g_module != nullptr || tavo::bridge::InstanceRunning()) {
      return engine::FailWith(nullptr, "tavo: a module is already running in this process");
    }
    auto module = std::make_unique<tavo_module>();
    module->transport = tavo::DesktopTransport::Install();
    tavo_module* raw = module.get();
    module->transport->SetRecorder([raw](const tavo::HostCall& call) {
      if (call.kind == tavo::HostCall::Kind::Sent && raw->receiver != nullptr) {
        raw->receiver(raw->userData, call.text.c_str(), call.text.size());
      }
    });
    tavo::bridge::InstanceSettings s;
    s.runtime.packagePath = settings->package_path;
    s.runtime.width = settings->width;
    s.runtime.height = settings->height;
    s.runtime.realtime = settings->realtime != 0;
    s.renderer = settings->renderer == TAVO_RENDERER_GLES ? engine::render::RendererKind::Gles
                                                          : engine::render::RendererKind::Null;
    s.nativeWindow = settings->native_window;
    if (!tavo::bridge::StartInstance(s)) {
      engine::java::SetBackend(nullptr);
      return nullptr;
    }
    g_module = module.release();
    return g_module;
  });
}

TAVO_API void tavo_destroy(tavo_module* module) {
  engine::Guard("tavo_destroy", [&] {
    if (!Current(module)) return;
    tavo::bridge::StopInstance();
    module->transport->SetRecorder({});
    engine::java::SetBackend(nullptr);
    g_module = nullptr;
    delete module;
  });
}

TAVO_API void tavo_set_receiver(tavo_module* module, tavo_receiver receiver, void* user_data) {
  if (!Current(module)) return;
  module->receiver = receiver;
  module->userData = user_data;
}

TAVO_API int tavo_send_message(tavo_module* module, const char* object, const char* method, const char* text) {
  return engine::GuardOr("tavo_send_message", -1, [&] {
    if (module == nullptr || object == nullptr || method == nullptr || text == nullptr) return -1;
    engine::SendMessage(object, method, text);
    return 0;
  });
}

TAVO_API void tavo_run_frame(tavo_module* module) {
  engine::Guard("tavo_run_frame", [&] {
    if (Current(module)) tavo::bridge::RunInstanceFrame();
  });
}

TAVO_API int tavo_deliver_face(tavo_module* module, const char* user_id, const float* euler_angles, size_t euler_count,
                               const float* blend_shapes, size_t blend_count) {
  return engine::GuardOr("tavo_deliver_face", -1, [&] {
    if (module == nullptr || user_id == nullptr || (euler_angles == nullptr && euler_count > 0) ||
        (blend_shapes == nullptr && blend_count > 0)) {
      return -1;
    }
    std::vector<float> euler(euler_angles, euler_angles + euler_count);
    std::vector<float> blend(blend_shapes, blend_shapes + blend_count);
    return module->transport->DeliverFace(user_id, std::move(euler), std::move(blend)) ? 0 : -1;
  });
}

TAVO_API void tavo_deliver_touch(tavo_module* module, int finger_id, int phase, float x, float y) {
  engine::Guard("tavo_deliver_touch", [&] {
    if (Current(module)) tavo::bridge::DeliverTouch(finger_id, phase, x, y);
  });
}

// ---- Download cache ----

TAVO_API int tavo_set_download_cache(const char* folder, unsigned long long max_bytes) {
  return engine::GuardOr("tavo_set_download_cache", -1, [&] {
    tavo::bridge::SetDownloadCacheSetting(folder != nullptr ? folder : "", max_bytes);
    return 0;
  });
}

// The app's lifecycle -----------------------------------------------------------

TAVO_API void tavo_pause(tavo_module* module) {
  if (Current(module)) tavo::ModuleLifecycle::Pause();
}

TAVO_API void tavo_resume(tavo_module* module) {
  if (Current(module)) tavo::ModuleLifecycle::Resume();
}

TAVO_API void tavo_set_max_frame_step(tavo_module* module, double seconds) {
  if (Current(module)) engine::Application::SetMaxDeltaTime(seconds);
}

TAVO_API int tavo_set_surface(tavo_module* module, void* native_window, int width, int height) {
  return engine::GuardOr("tavo_set_surface", -1, [&] {
    if (!Current(module)) return -1;
    return tavo::ModuleLifecycle::SetSurface(native_window, width, height) ? 0 : -1;
  });
}

TAVO_API void tavo_surface_lost(tavo_module* module) {
  engine::Guard("tavo_surface_lost", [&] {
    if (Current(module)) tavo::ModuleLifecycle::SurfaceLost();
  });
}

TAVO_API void tavo_trim_memory(tavo_module* module, int level) {
  engine::Guard("tavo_trim_memory", [&] {
    if (Current(module)) tavo::ModuleLifecycle::TrimMemory(level);
  });
}

// ---- Living faces ----

TAVO_API void tavo_face_life_defaults(tavo_face_life* settings) {
  if (settings == nullptr) return;
  const tavo::FaceLifeSettings d;
  settings->smoothing = d.smoothing ? 1 : 0;
  settings->tracking_lost = d.trackingLost ? 1 : 0;
  settings->tracking_timeout_ms = static_cast<int>(d.trackingTimeout * 1000.0f + 0.5f);
  settings->idle_life = d.idleLife ? 1 : 0;
  settings->speaking_mouth = d.speakingMouth ? 1 : 0;
}

TAVO_API int tavo_set_face_life(tavo_module* module, const tavo_face_life* settings) {
  return engine::GuardOr("tavo_set_face_life", -1, [&] {
    if (!Current(module) || settings == nullptr) return -1;
    if (settings->tracking_timeout_ms < 1 || settings->tracking_timeout_ms > 10000) {
      return engine::FailWith(-1, "tavo_set_face_life: the tracking timeout must be 1 to 10000 ms");
    }
    tavo::FaceLifeSettings s;
    s.smoothing = settings->smoothing != 0;
    s.trackingLost = settings->tracking_lost != 0;
    s.trackingTimeout = static_cast<float>(settings->tracking_timeout_ms) / 1000.0f;
    s.idleLife = settings->idle_life != 0;
    s.speakingMouth = settings->speaking_mouth != 0;
    tavo::FaceLife::SetSettings(s);
    return 0;
  });
}

}  // extern "C"

TAVO_API void tavo_set_texture_budget(tavo_module* module, unsigned long long per_texture_bytes,
                                      unsigned long long total_bytes) {
  if (!Current(module)) return;
  engine::CurrentDecodeBudget() = {per_texture_bytes, total_bytes};
}
