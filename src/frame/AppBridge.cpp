#include "frame/AppBridge.h"

#include <mutex>

#include "frame/ClientLog.h"

namespace tavo {
namespace {

struct BridgeState {
  std::string messengerClass{AppBridge::kDefaultMessengerClass};
  std::string callbackInterface{AppBridge::kDefaultCallbackInterface};
  std::optional<engine::java::JavaClass> call;  // the messenger class, made on first use
  std::unique_ptr<engine::java::Proxy> proxy;   // the registered callback
};

// Never destroyed: the registered proxy holds a Java reference, which must not
// be released while the process exits.
BridgeState& S() {
  static BridgeState* s = new BridgeState;
  return *s;
}

}  // namespace

void AppBridge::NativeCallback::OnAvatarFaceCallBack(const std::string& suerId, std::vector<float> eulerAngles,
                                                     std::vector<float> blendShapes) const {
  if (callBack) callBack(suerId, std::move(eulerAngles), std::move(blendShapes));
}

void AppBridge::NativeCallback::Invoke(std::string_view method, std::span<engine::java::Value> args) {
  if (method != "OnAvatarFaceCallBack") {
    ClientLog::Instance().LogWarning("face-driving callback: unknown method " + std::string(method) + " ignored");
    return;
  }
  auto* userId = args.size() == 3 ? std::get_if<std::string>(&args[0]) : nullptr;
  auto* euler = args.size() == 3 ? std::get_if<std::vector<float>>(&args[1]) : nullptr;
  auto* weights = args.size() == 3 ? std::get_if<std::vector<float>>(&args[2]) : nullptr;
  if (userId == nullptr || euler == nullptr || weights == nullptr) {
    ClientLog::Instance().LogWarning(
        "face-driving callback: OnAvatarFaceCallBack needs a user id and two float arrays; frame dropped");
    return;
  }
  OnAvatarFaceCallBack(*userId, std::move(*euler), std::move(*weights));
}

void AppBridge::SetJavaNames(std::string messengerClass, std::string callbackInterface) {
  BridgeState& s = S();
  s.messengerClass = messengerClass.empty() ? std::string(kDefaultMessengerClass) : std::move(messengerClass);
  s.callbackInterface =
      callbackInterface.empty() ? std::string(kDefaultCallbackInterface) : std::move(callbackInterface);
  if (s.call && s.call->Name() != s.messengerClass) s.call.reset();
}

const std::string& AppBridge::MessengerClassName() { return S().messengerClass; }
const std::string& AppBridge::CallbackInterfaceName() { return S().callbackInterface; }

engine::java::JavaClass& AppBridge::Call() {
  BridgeState& s = S();
  if (!s.call) s.call.emplace(s.messengerClass);
  return *s.call;
}

void AppBridge::SendMessageToAvatarApp(std::string_view msg) { sendMessageToAvatarAppAndro(msg); }

void AppBridge::sendMessageToAvatarAppAndro(std::string_view msg) { Call().CallStatic("sendMessageToApp", {msg}); }

void AppBridge::CallAvatarNative(FaceDrivingCallback callBack) {
  engine::java::JavaClass& call = Call();
  call.CallStatic("AVATARRemoveFaceDrivingDataCallback");
  auto proxy = std::make_unique<engine::java::Proxy>(S().callbackInterface,
                                                     std::make_shared<NativeCallback>(std::move(callBack)));
  call.CallStatic("AVATARRegisterFaceDrivingDataCallback", {proxy.get()});
  S().proxy = std::move(proxy);
}

}  // namespace tavo
