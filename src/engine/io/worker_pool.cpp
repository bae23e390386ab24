#include "engine/io/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/guard.h"
#include "engine/io/download_cancel.h"
#include "engine/log.h"
#include "engine/player_loop.h"

namespace engine::io {
namespace {

enum class Phase { Queued, Running, Finished };

void Guarded(const std::function<void()>& f) {
  Guard("worker job", [&] {
    if (f) f();
  });
}

class Job;

// Finished jobs waiting for the main thread, in the order they finished.
struct Finished {
  std::mutex mutex;
  std::vector<std::shared_ptr<Job>> jobs;
};

Finished& FinishedJobs() {
  static Finished f;
  return f;
}

int g_pending = 0;  // main thread

// Jobs started and maybe not yet delivered (main thread).
std::vector<std::weak_ptr<Job>>& Started() {
  static std::vector<std::weak_ptr<Job>> started;
  return started;
}

class Job final : public PendingJob, public std::enable_shared_from_this<Job> {
 public:
  Job(std::function<void()> work, std::function<void()> deliver)
      : work_(std::move(work)), deliver_(std::move(deliver)) {}

  bool IsDone() const override { return delivered_; }

  void Wait() override {
    if (delivered_) return;
    WaitForWork();
    Deliver();
  }

  // Until the worker part has ended. Not picked up yet: the work is done here
  // rather than waiting for a free worker.
  void WaitForWork() {
    if (delivered_ || RunWork()) return;
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return phase_ == Phase::Finished; });
  }

  // Runs the worker part unless someone else took it; true when it ran here.
  bool RunWork() {
    {
      std::lock_guard lock(mutex_);
      if (phase_ != Phase::Queued) return false;
      phase_ = Phase::Running;
    }
    Guarded(work_);
    // Queued for the hand-back before it counts as finished: whoever waited
    // for the worker part finds the job at its next Poll().
    {
      std::lock_guard lock(FinishedJobs().mutex);
      FinishedJobs().jobs.push_back(shared_from_this());
    }
    {
      std::lock_guard lock(mutex_);
      phase_ = Phase::Finished;
    }
    cv_.notify_all();
    return true;
  }

  void Deliver() {
    if (delivered_) return;
    delivered_ = true;
    --g_pending;
    // Dropped before running: the parts may hold the job's owner.
    auto deliver = std::move(deliver_);
    deliver_ = nullptr;
    work_ = nullptr;
    Guarded(deliver);
  }

 private:
  std::function<void()> work_;
  std::function<void()> deliver_;
  std::mutex mutex_;
  std::condition_variable cv_;
  Phase phase_ = Phase::Queued;
  bool delivered_ = false;  // main thread
};

class Pool {
 public:
  explicit Pool(unsigned threads) {
    // Made first so it outlives the pool at exit (workers still finishing push to it).
    FinishedJobs();
    for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { Run(); });
  }
  // Jobs still queued are run first: none is left without its hand-back.
  ~Pool() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    cv_.notify_all();
    for (auto& t : threads_) t.join();
  }
  void Submit(std::shared_ptr<Job> job) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(job));
    }
    cv_.notify_one();
  }

 private:
  void Run() {
    for (;;) {
      std::shared_ptr<Job> job;
      {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] { return stop_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopped, and nothing left
        job = std::move(queue_.front());
        queue_.pop_front();
      }
      job->RunWork();
    }
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::shared_ptr<Job>> queue_;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

// One pool for local work (file reads, decoding) and one for downloads, so
// that slow peers never hold the workers that read local files.
struct Pools {
  std::unique_ptr<Pool> local;
  std::unique_ptr<Pool> download;
};

Pools& SharedPools() {
  static Pools pools;
  return pools;
}

Pool& PoolFor(Lane lane) {
  Pools& p = SharedPools();
  if (lane == Lane::Download) {
    if (!p.download) p.download = std::make_unique<Pool>(kDownloadWorkers);
    return *p.download;
  }
  if (!p.local) p.local = std::make_unique<Pool>(std::clamp(std::thread::hardware_concurrency(), 2u, 4u));
  return *p.local;
}

void InstallPollHook() {
  static const int hook = PlayerLoop::AddEndOfFrameHook([] { Poll(); });
  (void)hook;
}

}  // namespace

std::shared_ptr<PendingJob> RunAsync(std::function<void()> work, std::function<void()> deliver, Lane lane) {
  InstallPollHook();
  auto job = std::make_shared<Job>(std::move(work), std::move(deliver));
  ++g_pending;
  Started().push_back(job);
  PoolFor(lane).Submit(job);
  return job;
}

void StopWorkers() {
  CancelAllDownloads();
  Pools& p = SharedPools();
  p.download.reset();
  p.local.reset();
}

void WaitForWorkers() {
  std::vector<std::weak_ptr<Job>> started;
  started.swap(Started());
  for (const auto& weak : started) {
    if (auto job = weak.lock()) job->WaitForWork();
  }
}

int Poll() {
  std::vector<std::shared_ptr<Job>> ready;
  {
    std::lock_guard lock(FinishedJobs().mutex);
    ready.swap(FinishedJobs().jobs);
  }
  int delivered = 0;
  for (const auto& job : ready) {
    if (job->IsDone()) continue;
    job->Deliver();
    ++delivered;
  }
  return delivered;
}

int PendingCount() { return g_pending; }

}  // namespace engine::io
