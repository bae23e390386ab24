#include "chatroom/ScreenShotMgr.h"

#include <utility>

#include "engine/render/capture.h"
#include "frame/ClientLog.h"

namespace tavo {

bool ScreenShotMgr::Shot(const std::string& filePath, ShotCallBack callBack) {
  if (m_IsShotting) {
    ClientLog::Instance().LogError("ScreenShotMgr: a screenshot is being taken, refused: " + filePath);
    return false;
  }
  // The host's folder text reaches the file system as a C string: a NUL byte
  // would write the picture somewhere else than the path checked and sent back.
  if (filePath.find('\0') != std::string::npos) {
    ClientLog::Instance().LogError("ScreenShotMgr: the screenshot path holds a NUL byte, refused: " +
                                   filePath.substr(0, filePath.find('\0')));
    return false;
  }
  m_IsShotting = true;
  // Without a renderer the capture answers within the call: the flag is set first.
  engine::render::ScreenCapture::Request(
      filePath, [this, callBack = std::move(callBack)](bool ok, const std::string& path) {
        m_IsShotting = false;
        if (!ok) return;
        ClientLog::Instance().Log("截取了一张图片: {0}", {path});
        if (callBack) callBack();
      });
  return true;
}

}  // namespace tavo
