// What the renderer asked of the GPU in one frame: the counts a phone's
// driver pays for, kept by the OpenGL ES renderer (the null renderer reports
// zeros). Redundant calls are those the renderer's state cache left out.
#pragma once

#include <cstdint>

namespace engine::render {

struct FrameCounters {
  // Every GL call the renderer's draws made through its state cache, draw calls included.
  uint64_t glCalls = 0;
  uint64_t drawCalls = 0;
  uint64_t uniformCalls = 0;
  // Uniform sets left out: the program held that value already, or the
  // program has no such uniform (location -1).
  uint64_t uniformsSkipped = 0;
  uint64_t programBinds = 0;
  uint64_t programBindsSkipped = 0;
  uint64_t textureBinds = 0;
  uint64_t textureBindsSkipped = 0;
  // Bytes handed to buffers and textures (vertex streams, bones, images).
  uint64_t bytesUploaded = 0;
  // Estimated render-target traffic: each pass's target written once (the
  // shadow map, the still casters' depth kept for it when that is drawn
  // again, the scene's colour and depth, the effects' targets, the screen's
  // viewport), each target texture a pass samples or copies read once (the
  // UI's blending over the screen is not counted).
  uint64_t targetBytesWritten = 0;
  uint64_t targetBytesRead = 0;
};

}  // namespace engine::render
