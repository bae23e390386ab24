// A test probe linked into a test build of libtavo: two more methods on the
// message handler, so that a host test can see what crosses the bridge.
//   "Echo":     sends the text back to the host unchanged;
//   "EchoFace": sends the last face-driving record as JSON;
//   "EchoFromThread": sends the text back from a new native thread (which the
//                     JNI layer attaches to the VM, and detaches as it ends);
//   "EchoClock": sends {"frame","time","surface":[W, H] or null} (the
//                module clock and the renderer's surface).
#include <string>
#include <string_view>
#include <thread>

#include "engine/application.h"
#include "engine/json/write.h"
#include "engine/render/graphics.h"
#include "engine/send_message.h"
#include "frame/AppBridge.h"
#include "frame/AppMessageHandler.h"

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
  }
};

const ProbeMethods g_probe;

}  // namespace
