#include "engine/async_operation.h"

namespace engine {

void AsyncOperation::OnCompleted(std::function<void(AsyncOperation&)> callback) {
  if (!callback) return;
  if (done_) {
    callback(*this);
    return;
  }
  completed_.push_back(std::move(callback));
}

void AsyncOperation::Complete() {
  if (done_) return;
  progress_ = 1.0f;
  done_ = true;
  auto callbacks = std::move(completed_);
  completed_.clear();
  for (auto& c : callbacks) c(*this);
}

}  // namespace engine
