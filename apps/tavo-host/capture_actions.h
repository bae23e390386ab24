#pragma once

#include "host_context.h"

namespace tavo_host {

// The renderer of a run, for its lifetime: OpenGL ES (headless) for
// --render gl, the null renderer for --render none, both at --size. When the
// OpenGL ES renderer cannot start, the error is logged and the null renderer
// stands in (captures are then black). Make it after the log is in place and
// before the module starts; it waits for pending captures and shuts the
// renderer down when it goes.
class GraphicsSession {
 public:
  explicit GraphicsSession(const HostOptions& options);
  ~GraphicsSession();
  GraphicsSession(const GraphicsSession&) = delete;
  GraphicsSession& operator=(const GraphicsSession&) = delete;
};

// Registers "capture": the frame rendered at the end of frame N, written as a
// PNG file (relative paths under --out; folders are made). The file is written
// on a worker; a failed write is logged.
void RegisterCaptureActions();

}  // namespace tavo_host
