// The host link of tavo-host: "send" (a host message through the send-message
// entry) and "face" (one face frame through the face-driving callback, from a
// separate host thread), and the stdout lines of what the module sends.
#include "link_actions.h"

#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "engine/application.h"
#include "engine/log.h"
#include "engine/send_message.h"
#include "frame/DesktopTransport.h"
#include "script.h"

namespace tavo_host {
namespace {

std::shared_ptr<tavo::DesktopTransport>& Transport() {
  static std::shared_ptr<tavo::DesktopTransport> transport;
  return transport;
}

void PrintCall(const tavo::HostCall& call) {
  nlohmann::ordered_json line;
  line["frame"] = engine::Application::FrameCount();
  line[call.kind == tavo::HostCall::Kind::Sent ? "sent" : "call"] = call.text;
  std::cout << line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << std::endl;
}

void Send(const ScriptAction& a, HostContext&) {
  std::string text;
  if (a.value.is_string()) {
    text = a.value.get<std::string>();
  } else if (a.value.is_object()) {
    text = a.value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  } else {
    ScriptError(a, "\"send\" needs an envelope object or a string");
    return;
  }
  engine::SendMessage("AppMessageHandler", "AppToTavo", text);
}

bool Floats(const nlohmann::json& v, std::vector<float>& out) {
  if (!v.is_array()) return false;
  for (const auto& x : v) {
    if (!x.is_number()) return false;
    out.push_back(x.get<float>());
  }
  return true;
}

void Face(const ScriptAction& a, HostContext&) {
  const nlohmann::json& v = a.value;
  std::vector<float> euler, weights;
  const auto uid = v.is_object() ? v.find("userID") : v.end();
  if (!v.is_object() || uid == v.end() || !uid->is_string() || !v.contains("eulerAngles") ||
      !Floats(v["eulerAngles"], euler) || !v.contains("blendShapes") || !Floats(v["blendShapes"], weights)) {
    ScriptError(a, "\"face\" needs {\"userID\": text, \"eulerAngles\": numbers, \"blendShapes\": numbers}");
    return;
  }
  const std::string userId = uid->get<std::string>();
  bool delivered = false;
  // The host's tracker thread; joined before the frame runs, so runs repeat.
  std::thread tracker([&] { delivered = Transport()->DeliverFace(userId, std::move(euler), std::move(weights)); });
  tracker.join();
  if (!delivered) {
    engine::Log::Warning(ScriptLine(a.line, "face frame dropped: no face-driving callback is registered yet"));
  }
}

}  // namespace

void RegisterLinkActions() {
  Transport() = tavo::DesktopTransport::Install();
  Transport()->SetRecorder(&PrintCall);
  RegisterAction("send", {ActionTime::BeforeFrame, &Send});
  RegisterAction("face", {ActionTime::BeforeFrame, &Face});
}

}  // namespace tavo_host
