// A test probe linked into a test build of libtavo: two more methods on the
// message handler, so that a host test can see what crosses the bridge.
//   "Echo":     sends the text back to the host unchanged;
//   "EchoFace": sends the last face-driving record as JSON;
//   "EchoFromThread": sends the text back from a new native thread (which the
//                     JNI layer attaches to the VM, and detaches as it ends);
//   "EchoClock": sends {"frame","time","surface":[W, H] or null} (the
//                module clock and the renderer's surface);
//   "EchoFaceLife": sends the living-face settings as
//                   "smoothing=1 trackingLost=1 timeoutMs=250 idleLife=1 speakingMouth=1";
//   "EchoTextureBudget": sends the texture decode budget as "perTexture=N total=N".
#include <string>
#include <string_view>
#include <thread>

#include "avatar/FaceLifeSettings.h"
#include "engine/application.h"
#include "engine/assets/decode_budget.h"
#include "engine/json/write.h"
#include "engine/render/graphics.h"
#include "engine/send_message.h"
#include "frame/AppBridge.h"
#include "root/AppMessageHandler.h"

namespace {

struct ProbeMethods {
  ProbeMethods() {
    engine::RegisterMessageMethod("AppMessageHandler", "Echo", [](engine::Component&, std::string_view text) {
      tavo::AppBridge::sendMessageToAvatarAppAndro(text);
    });
    engine::RegisterMessageMethod("AppMessageHandler", "EchoFace", [](engine::Component&, std::string_view) {
      const auto face = tavo::AppMessageHandler::m_CatchFaceData.load();
      tavo::AppBridge::sendMessageToAvatarAppAndro(face ? engine::json::Write(*face) : "null");
    });
    engine::RegisterMessageMethod("AppMessageHandler", "EchoFromThread", [](engine::Component&, std::string_view text) {
      std::thread native([copy = std::string(text)] { tavo::AppBridge::sendMessageToAvatarAppAndro(copy); });
      native.join();
    });
    engine::RegisterMessageMethod("AppMessageHandler", "EchoClock", [](engine::Component&, std::string_view) {
      const engine::render::Renderer* r = engine::render::Graphics::Current();
      const std::string surface = r != nullptr && r->HasSurface()
                                      ? "[" + std::to_string(r->ScreenWidth()) + "," +
                                            std::to_string(r->ScreenHeight()) + "]"
                                      : "null";
      tavo::AppBridge::sendMessageToAvatarAppAndro(
          "{\"frame\":" + std::to_string(engine::Application::FrameCount()) +
          ",\"time\":" + std::to_string(engine::Application::RealtimeSinceStartup()) + ",\"surface\":" + surface + "}");
    });
    engine::RegisterMessageMethod("AppMessageHandler", "EchoFaceLife", [](engine::Component&, std::string_view) {
      const tavo::FaceLifeSettings& s = tavo::FaceLife::Settings();
      tavo::AppBridge::sendMessageToAvatarAppAndro(
          "smoothing=" + std::to_string(s.smoothing) + " trackingLost=" + std::to_string(s.trackingLost) +
          " timeoutMs=" + std::to_string(static_cast<int>(s.trackingTimeout * 1000.0f + 0.5f)) +
          " idleLife=" + std::to_string(s.idleLife) + " speakingMouth=" + std::to_string(s.speakingMouth));
    });
    engine::RegisterMessageMethod("AppMessageHandler", "EchoTextureBudget", [](engine::Component&, std::string_view) {
      const engine::DecodeBudget& b = engine::CurrentDecodeBudget();
      tavo::AppBridge::sendMessageToAvatarAppAndro("perTexture=" + std::to_string(b.perTextureBytes) +
                                                   " total=" + std::to_string(b.totalBytes));
    });
  }
};

const ProbeMethods g_probe;

}  // namespace
