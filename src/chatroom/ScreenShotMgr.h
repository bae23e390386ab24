// The screenshot service: writes the frame being drawn as a PNG file.
//
// Shot asks the renderer for the frame at the end of the current frame; the
// renderer's capture worker encodes it and writes the file whole or not at
// all (a temporary file beside it, renamed into place), so a reader never
// finds half a picture and an older file survives a failed write. One shot
// at a time: a Shot while one is running is refused with an error line.
// Main thread only.
#pragma once

#include <functional>
#include <string>

#include "frame/Singleton.h"

namespace tavo {

class ScreenShotMgr : public Singleton<ScreenShotMgr> {
 public:
  // Runs on the main thread once the file is written.
  using ShotCallBack = std::function<void()>;

  // Captures this frame into `filePath`. When the file is written, logs
  // "截取了一张图片: <path>" and calls `callBack`. False when refused (a shot
  // is running, or the path holds a NUL byte); a capture or write that fails
  // is logged by the renderer and `callBack` is not called.
  bool Shot(const std::string& filePath, ShotCallBack callBack);
  // A shot was asked for and has not finished yet.
  bool IsShotting() const { return m_IsShotting; }

 private:
  bool m_IsShotting = false;
};

}  // namespace tavo
