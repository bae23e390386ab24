#include "render/capture_worker.h"

#include <exception>
#include <string>

#include "engine/log.h"

namespace engine::render {

CaptureWorker::CaptureWorker() : thread_([this] { Loop(); }) {}

CaptureWorker::~CaptureWorker() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void CaptureWorker::Post(Job work, Job then) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.emplace_back(std::move(work), std::move(then));
  }
  wake_.notify_one();
}

void CaptureWorker::Collect() {
  std::deque<Job> done;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    done.swap(finished_);
  }
  for (auto& j : done) {
    if (j) j();
  }
}

void CaptureWorker::Drain() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return queue_.empty() && !running_job_; });
  }
  Collect();
}

void CaptureWorker::Loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stop_ and nothing left
    auto job = std::move(queue_.front());
    queue_.pop_front();
    running_job_ = true;
    lock.unlock();
    try {
      if (job.first) job.first();
    } catch (const std::exception& e) {
      Log::Error(std::string("capture worker: ") + e.what());
    }
    lock.lock();
    running_job_ = false;
    finished_.push_back(std::move(job.second));
    if (queue_.empty()) idle_.notify_all();
  }
}

}  // namespace engine::render
