// Screenshots: the frame read back at the end of the frame it was asked in,
// then encoded as PNG and written on a worker thread.
//
// The main thread only reads the pixels back and copies them; encoding and the
// whole-or-nothing file write (png_writer.h) run on the capture worker. The
// callback runs on the main thread, at the end of a later frame (or in Flush),
// with `ok` false when the read-back or the write failed (an error line says
// why). Main thread only.
#pragma once

#include <functional>
#include <string>

namespace engine::render {

namespace ScreenCapture {
using Done = std::function<void(bool ok, const std::string& path)>;

// What a request does while the renderer has no surface.
enum class WithoutSurface {
  Offscreen,  // the frame is drawn off-screen for it (the module's screenshots)
  Skip,       // nothing is written, one warning until a surface returns; no callback
};

// Asks for the current frame to be written to `path` as PNG once drawn. Any
// number of requests may wait for the same frame. Without a renderer the
// request fails at once (error line, callback with false).
void Request(std::string path, Done done, WithoutSurface withoutSurface = WithoutSurface::Offscreen);
// Requests not yet finished (waiting for the frame, or being written).
int Pending();
// Blocks until every write has finished and delivers the callbacks.
void Flush();

// Called by the graphics hook after the frame was drawn: reads the frame back
// once for all waiting requests and hands them to the worker; delivers the
// callbacks of writes that finished meanwhile.
void ServeFrame();
}  // namespace ScreenCapture

}  // namespace engine::render
