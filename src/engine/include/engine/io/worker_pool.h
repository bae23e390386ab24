// Background work and its hand-back to the main thread.
//
// Jobs run on a small pool of worker threads (up to 4). A job's main-thread
// part runs at the next Poll() after its worker part ended: Poll() is called
// at the end of every frame by the player loop (an end-of-frame hook installed
// by the first RunAsync), and may be called by hand (tests, tools). Workers
// only read files, download and decode; they never touch scene objects.
#pragma once

#include <functional>
#include <memory>

namespace engine::io {

// A job started by RunAsync. Main thread only.
class PendingJob {
 public:
  virtual ~PendingJob() = default;
  // True once the main-thread part has run.
  virtual bool IsDone() const = 0;
  // Blocks until the worker part has ended, then runs the main-thread part
  // now (if it has not run yet).
  virtual void Wait() = 0;
};

// Runs `work` on a worker, then `deliver` on the main thread. Both are called
// exactly once, `deliver` after `work`; exceptions from either are caught and
// logged as "worker job: <what>". Call from the main thread.
std::shared_ptr<PendingJob> RunAsync(std::function<void()> work, std::function<void()> deliver);

// Runs the main-thread part of every job whose worker part has ended, in the
// order they ended. Returns how many ran. Main thread.
int Poll();

// Jobs started and not yet delivered.
int PendingCount();

// Blocks until the worker part of every job started so far has ended (a job
// still queued is done on the calling thread); their main-thread parts run at
// the next Poll(). For headless runs that must repeat frame by frame: what a
// frame started is handed over before the next frame. Main thread.
void WaitForWorkers();

}  // namespace engine::io
