// The module as the room benchmarks run it, around each case: the null
// renderer (drawing is not in the figures) unless the case asks for OpenGL ES
// (headless, 720 x 1280), the desktop transport standing in for the host, and
// only error lines on stderr. Construction readies the
// engine; the case starts the module (tavo::ModuleRuntime::Start) with the
// settings it needs. Destruction stops the module and undoes the rest.
#pragma once

#include <memory>
#include <string>

#include "engine/render/graphics.h"
#include "frame/DesktopTransport.h"

namespace tavo::bench {

class BenchModule {
 public:
  explicit BenchModule(engine::render::RendererKind renderer = engine::render::RendererKind::Null);
  ~BenchModule();
  BenchModule(const BenchModule&) = delete;
  BenchModule& operator=(const BenchModule&) = delete;

  const std::shared_ptr<DesktopTransport>& transport() const { return transport_; }
  // False when the renderer asked for could not start (no OpenGL ES context).
  bool graphics() const { return graphics_; }

  // One frame of the module with the worker jobs it started delivered.
  static void Frame();
  // A host message, as the host sends it.
  static void Send(const std::string& text);
  // Frames until `done`, at most `frames` of them; whether it came true.
  template <class F>
  static bool Until(F done, int frames = 2000) {
    for (int i = 0; i < frames && !done(); ++i) Frame();
    return done();
  }

 private:
  std::shared_ptr<DesktopTransport> transport_;
  bool graphics_ = false;
};

}  // namespace tavo::bench
