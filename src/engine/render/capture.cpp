#include "engine/render/capture.h"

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
};

struct CaptureState {
  std::vector<Waiting> waiting;  // for the end of the current frame
  int in_flight = 0;             // handed to the worker, callback not yet run
  std::unique_ptr<CaptureWorker> worker;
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

}  // namespace

void Request(std::string path, Done done) {
  if (Graphics::Current() == nullptr) {
    Log::Error("screenshot not taken: no renderer (" + path + ")");
    Finish(done, false, path);
    return;
  }
  S().waiting.push_back({std::move(path), std::move(done)});
}

int Pending() { return static_cast<int>(S().waiting.size()) + S().in_flight; }

void ServeFrame() {
  auto& s = S();
  if (s.worker) s.worker->Collect();
  if (s.waiting.empty()) return;
  std::vector<Waiting> batch;
  batch.swap(s.waiting);
  Renderer* r = Graphics::Current();
  auto frame = std::make_shared<Image>();
  if (r == nullptr || !r->ReadBack(*frame)) {
    for (auto& w : batch) {
      Log::Error("screenshot not taken: the frame could not be read back (" + w.path + ")");
      Finish(w.done, false, w.path);
    }
    return;
  }
  for (auto& w : batch) {
    auto ok = std::make_shared<bool>(false);
    ++s.in_flight;
    Worker().Post([frame, ok, path = w.path] { *ok = WritePngFile(*frame, path); },
                  [ok, path = w.path, done = std::move(w.done)] {
                    --S().in_flight;
                    Finish(done, *ok, path);
                  });
  }
}

void Flush() {
  auto& s = S();
  if (s.worker) s.worker->Drain();
}

}  // namespace engine::render::ScreenCapture
