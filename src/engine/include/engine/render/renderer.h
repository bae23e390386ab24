// The renderer interface: draws the loaded scenes' cameras and canvases into
// the frame, and reads the frame back for screenshots.
//
// Two implementations: the OpenGL ES 3.0 renderer (EGL: a headless pbuffer on
// desktop, a window surface on Android) and the null renderer, which draws
// nothing and reads back a black frame of the screen size (tests and
// `--render none`, where module work is measured without drawing).
// Created and used on the main thread through Graphics (graphics.h).
#pragma once

#include <cstddef>
#include <string_view>

#include "engine/render/frame_counters.h"
#include "engine/render/image.h"

namespace engine::render {

class Renderer {
 public:
  virtual ~Renderer() = default;

  // "gles" or "null".
  virtual std::string_view Name() const = 0;
  // Draws one frame: every enabled camera in depth order with its camera
  // stack, each camera's post-processing, then the screen-space canvases.
  virtual void RenderFrame() = 0;
  // Blocks until the drawing of the last frame is done (the GPU runs behind
  // the calls that queue it): for hosts that pace frames themselves and for
  // benchmarks.
  virtual void Finish() = 0;
  // Copies the frame last drawn into `out` (screen size). Main thread.
  // Usual gives a top-first RGBA image; Raw is the read-back alone, in the
  // layout the GPU gives fastest (recorded in `out.rows` and `out.channels`),
  // for callers that turn it into the usual one elsewhere.
  enum class Layout { Usual, Raw };
  virtual bool ReadBack(Image& out, Layout layout = Layout::Usual) = 0;
  // The size of the frame (the surface) in pixels; without a surface, the
  // size of the last one (layout, camera aspect and touches keep it).
  virtual int ScreenWidth() const = 0;
  virtual int ScreenHeight() const = 0;
  // What the last frame asked of the GPU (zeros where nothing is drawn).
  virtual FrameCounters LastFrameCounters() const { return {}; }

  // The app's lifecycle: surfaces come and go, the GPU context may be lost.
  // A new or resized surface: the host's native window, or with nullptr a
  // headless one of width x height. False, with an error line, when it
  // cannot be made (the renderer is then without a surface).
  virtual bool SetSurface(void* nativeWindow, int width, int height) = 0;
  // The surface is gone: RenderFrame draws nothing until the next SetSurface.
  virtual void DropSurface() = 0;
  virtual bool HasSurface() const = 0;
  // Draws the current frame off-screen at the screen size and reads it back
  // as ReadBack does: pictures asked for while there is no surface.
  virtual bool RenderOffscreen(Image& out, Layout layout) = 0;
  // Destroys the GPU context as a driver does when it loses it. A lost
  // context (this, or EGL_CONTEXT_LOST from the driver) is replaced before
  // the next drawing; every GPU object is made again from the assets.
  virtual void LoseContext() = 0;
  // Frees every GPU object; each comes back when it is drawn again.
  virtual void ReleaseGpuObjects() = 0;
  // The bytes of the GPU objects the renderer holds (buffers, textures,
  // frame targets).
  virtual size_t GpuBytes() const = 0;
};

}  // namespace engine::render
