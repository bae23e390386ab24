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
