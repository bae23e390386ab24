#include "engine/render/capture.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "engine/log.h"
#include "engine/render/graphics.h"
#include "engine/render/png_writer.h"
#include "render/capture_worker.h"

namespace engine::render::ScreenCapture {
namespace {

struct Waiting {
  std::string path;
  Done done;
  WithoutSurface withoutSurface = WithoutSurface::Offscreen;
};

struct CaptureState {
  std::vector<Waiting> waiting;  // for the end of the current frame
  int in_flight = 0;             // handed to the worker, callback not yet run
  // Frames whose writes are done, kept for the next read-back: a frame-sized
  // buffer that is already mapped costs no page faults on the main thread.
  std::vector<std::shared_ptr<Image>> spare;
  std::unique_ptr<CaptureWorker> worker;
  // A skipped request was warned about since the surface went.
  bool warnedSkip = false;
};

CaptureState& S() {
  static CaptureState s;
  return s;
}

CaptureWorker& Worker() {
  auto& s = S();
  if (!s.worker) s.worker = std::make_unique<CaptureWorker>();
  return *s.worker;
}

void Finish(const Done& done, bool ok, const std::string& path) {
  if (done) done(ok, path);
}

// Without a surface: skipped requests leave the batch (one warning while the
// surface is gone); the rest are drawn off-screen.
void SkipWithoutSurface(std::vector<Waiting>& batch) {
  auto& s = S();
  const auto skipped = std::remove_if(batch.begin(), batch.end(), [](const Waiting& w) {
    return w.withoutSurface == WithoutSurface::Skip;
  });
  if (skipped != batch.end() && !s.warnedSkip) {
    Log::Warning("capture not written: there is no surface (" + skipped->path + ")");
    s.warnedSkip = true;
  }
  batch.erase(skipped, batch.end());
}

}  // namespace

void Request(std::string path, Done done, WithoutSurface withoutSurface) {
  if (Graphics::Current() == nullptr) {
    Log::Error("screenshot not taken: no renderer (" + path + ")");
    Finish(done, false, path);
    return;
  }
  S().waiting.push_back({std::move(path), std::move(done), withoutSurface});
}

int Pending() { return static_cast<int>(S().waiting.size()) + S().in_flight; }

void ServeFrame() {
  auto& s = S();
  if (s.worker) s.worker->Collect();
  if (Graphics::HasSurface()) s.warnedSkip = false;
  if (s.waiting.empty()) return;
  std::vector<Waiting> batch;
  batch.swap(s.waiting);
  Renderer* r = Graphics::Current();
  const bool onScreen = r == nullptr || r->HasSurface();
  if (!onScreen) {
    SkipWithoutSurface(batch);
    if (batch.empty()) return;
  }
  std::shared_ptr<Image> frame;
  if (!s.spare.empty()) {
    frame = std::move(s.spare.back());
    s.spare.pop_back();
  } else {
    frame = std::make_shared<Image>();
  }
  const bool read = r != nullptr && (onScreen ? r->ReadBack(*frame, Renderer::Layout::Raw)
                                              : r->RenderOffscreen(*frame, Renderer::Layout::Raw));
  if (!read) {
    for (auto& w : batch) {
      Log::Error("screenshot not taken: the frame could not be read back (" + w.path + ")");
      Finish(w.done, false, w.path);
    }
    return;
  }
  // The main thread only reads back; the worker brings the frame into the
  // usual layout first, once for every picture of this frame.
  Worker().Post([frame] { frame->MakeTopFirstRgba(); }, nullptr);
  for (auto& w : batch) {
    auto ok = std::make_shared<bool>(false);
    ++s.in_flight;
    const bool last = &w == &batch.back();
    Worker().Post([frame, ok, path = w.path] { *ok = WritePngFile(*frame, path); },
                  [frame, last, ok, path = w.path, done = std::move(w.done)] {
                    auto& st = S();
                    --st.in_flight;
                    if (last && st.spare.size() < 2) st.spare.push_back(frame);
                    Finish(done, *ok, path);
                  });
  }
}

void Flush() {
  auto& s = S();
  if (s.worker) s.worker->Drain();
}

}  // namespace engine::render::ScreenCapture
