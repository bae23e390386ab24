// The capture worker: one thread that runs encode-and-write jobs in order and
// keeps their results for the main thread to collect.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace engine::render {

class CaptureWorker {
 public:
  using Job = std::function<void()>;
  CaptureWorker();
  // Runs the jobs still queued, then joins the thread.
  ~CaptureWorker();
  CaptureWorker(const CaptureWorker&) = delete;
  CaptureWorker& operator=(const CaptureWorker&) = delete;

  // `work` runs on the worker; `then` is kept until the main thread collects it.
  void Post(Job work, Job then);
  // Runs, on the calling thread, the `then` of every finished job, oldest first.
  void Collect();
  // Blocks until the queue is empty and nothing is running, then collects.
  void Drain();

 private:
  void Loop();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::pair<Job, Job>> queue_;
  std::deque<Job> finished_;
  bool running_job_ = false;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace engine::render
