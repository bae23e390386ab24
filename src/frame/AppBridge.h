// The module's only way out to the host app: static calls on the host's
// messenger class (Java), to send message texts and to register the
// face-driving callback, a Java proxy implementing the host's callback
// interface.
//
// The two Java names are settings (SetJavaNames); their defaults are below
// and are what a host implements unless it tells the module otherwise:
//
//   package com.tavo.avatar.host;
//   public final class AvatarMessenger {                      // static methods only
//     public static void sendMessageToApp(String message);
//     public static void AVATARRemoveFaceDrivingDataCallback();
//     public static void AVATARRegisterFaceDrivingDataCallback(FaceDrivingDataCallback callback);
//   }
//   public interface FaceDrivingDataCallback {
//     void OnAvatarFaceCallBack(String userId, float[] eulerAngles, float[] blendShapes);
//   }
//
// Sends and registrations happen on the main thread. The callback interface's
// method may be called on any Java thread; the module's callback runs there.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/java/interop.h"
#include "engine/java/proxy.h"

namespace tavo {

class AppBridge {
 public:
  static constexpr std::string_view kDefaultMessengerClass = "com.tavo.avatar.host.AvatarMessenger";
  static constexpr std::string_view kDefaultCallbackInterface = "com.tavo.avatar.host.FaceDrivingDataCallback";

  // The module side of the face-driving callback: user id, euler angles,
  // blend-shape weights.
  using FaceDrivingCallback =
      std::function<void(const std::string& userId, std::vector<float> eulerAngles, std::vector<float> blendShapes)>;

  // The Java proxy that implements the host's callback interface.
  class NativeCallback final : public engine::java::ProxyHandler {
   public:
    explicit NativeCallback(FaceDrivingCallback cb) : callBack(std::move(cb)) {}
    // Called by the host, on its thread: hands the frame on unchanged; a
    // proxy without a callback drops it.
    void OnAvatarFaceCallBack(const std::string& suerId, std::vector<float> eulerAngles,
                              std::vector<float> blendShapes) const;
    void Invoke(std::string_view method, std::span<engine::java::Value> args) override;

    const FaceDrivingCallback callBack;
  };

  // Empty names keep the defaults. Takes effect for the next call.
  static void SetJavaNames(std::string messengerClass, std::string callbackInterface);
  static const std::string& MessengerClassName();
  static const std::string& CallbackInterfaceName();

  static void SendMessageToAvatarApp(std::string_view msg);
  // Calls the host's "sendMessageToApp" with the text, unchanged.
  static void sendMessageToAvatarAppAndro(std::string_view msg);
  // Tells the host to drop its callback, then registers a new proxy holding
  // `callBack`. The proxy registered before is dropped: later calls through
  // it are ignored.
  static void CallAvatarNative(FaceDrivingCallback callBack);

 private:
  static engine::java::JavaClass& Call();
};

}  // namespace tavo
