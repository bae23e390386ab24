#include "frame/DesktopTransport.h"

#include "engine/java/proxy.h"
#include "engine/log.h"

namespace tavo {

std::shared_ptr<DesktopTransport> DesktopTransport::Install() {
  auto transport = std::make_shared<DesktopTransport>();
  engine::java::SetBackend(transport);
  return transport;
}

void DesktopTransport::SetRecorder(Recorder recorder) {
  std::lock_guard lock(mutex_);
  recorder_ = std::move(recorder);
}

void DesktopTransport::CallStatic(const std::string& className, std::string_view method,
                                  std::span<const engine::java::Arg> args) {
  HostCall call;
  if (method == "sendMessageToApp") {
    const auto* text = args.size() == 1 ? std::get_if<std::string_view>(&args[0]) : nullptr;
    if (text == nullptr) {
      engine::Log::Error(className + ".sendMessageToApp takes one string");
      return;
    }
    call.kind = HostCall::Kind::Sent;
    call.text = std::string(*text);
  } else {
    call.kind = HostCall::Kind::Call;
    call.text = std::string(method);
  }
  Recorder recorder;
  {
    std::lock_guard lock(mutex_);
    if (method == "AVATARRemoveFaceDrivingDataCallback") {
      registered_ = 0;
    } else if (method == "AVATARRegisterFaceDrivingDataCallback") {
      const auto* proxy = args.size() == 1 ? std::get_if<const engine::java::Proxy*>(&args[0]) : nullptr;
      registered_ = proxy != nullptr && *proxy != nullptr ? (*proxy)->Id() : 0;
    }
    recorder = recorder_;
  }
  if (recorder) recorder(call);
}

bool DesktopTransport::DeliverFace(const std::string& userId, std::vector<float> eulerAngles,
                                   std::vector<float> blendShapes) {
  uint64_t id = 0;
  {
    std::lock_guard lock(mutex_);
    id = registered_;
  }
  if (id == 0) return false;
  engine::java::Value args[] = {userId, std::move(eulerAngles), std::move(blendShapes)};
  return engine::java::InvokeProxy(id, "OnAvatarFaceCallBack", args);
}

}  // namespace tavo
