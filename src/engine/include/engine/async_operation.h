// A pending engine operation that finishes on a later frame: its progress
// (0..1), whether it is done, and callbacks run on the main thread when it
// completes. Shared between the engine and whoever waits on it.
#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace engine {

class AsyncOperation {
 public:
  float Progress() const { return progress_; }
  bool IsDone() const { return done_; }
  // Runs `callback` when the operation completes (at once if it already has).
  void OnCompleted(std::function<void(AsyncOperation&)> callback);

  // For the engine side that carries the operation out.
  void SetProgress(float p) { progress_ = p; }
  void Complete();

 private:
  float progress_ = 0.0f;
  bool done_ = false;
  std::vector<std::function<void(AsyncOperation&)>> completed_;
};

using AsyncOperationPtr = std::shared_ptr<AsyncOperation>;

}  // namespace engine
