// The host's Java side, stood in for on desktop: receives the static calls
// the module makes on the messenger class (AppBridge.h) and hands each to the
// host's recorder, keeps the face-driving proxy the module registers, and
// delivers face frames through it as the Java host would.
//
// Install it as the process's Java backend (Install) in place of a Java VM.
// Calls arrive on the main thread; DeliverFace may be called on any thread.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/java/interop.h"

namespace tavo {

// One call the module made on the host's messenger class.
struct HostCall {
  enum class Kind {
    Sent,  // "sendMessageToApp": `text` is the message, exactly as sent
    Call,  // any other method: `text` is the method's name
  };
  Kind kind = Kind::Call;
  std::string text;
};

class DesktopTransport final : public engine::java::Backend {
 public:
  using Recorder = std::function<void(const HostCall&)>;

  // Installs a new transport as the Java backend and returns it.
  static std::shared_ptr<DesktopTransport> Install();

  // Where the calls go (main thread); without one they are dropped.
  void SetRecorder(Recorder recorder);

  void CallStatic(const std::string& className, std::string_view method,
                  std::span<const engine::java::Arg> args) override;

  // Calls "OnAvatarFaceCallBack" of the registered proxy on the calling
  // thread. False when no proxy is registered (the frame is dropped).
  bool DeliverFace(const std::string& userId, std::vector<float> eulerAngles, std::vector<float> blendShapes);

 private:
  std::mutex mutex_;
  Recorder recorder_;
  uint64_t registered_ = 0;  // the registered proxy's id; 0: none
};

}  // namespace tavo
