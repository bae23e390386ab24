// Background work and its hand-back to the main thread.
//
// Jobs run on small pools of worker threads: one for local work, one for
// downloads. A job's main-thread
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

// The workers a job runs on: Local (up to 4, for file reads and decoding) or
// Download (kDownloadWorkers of their own), so that downloads waiting on slow
// peers never hold up local files.
enum class Lane { Local, Download };
inline constexpr unsigned kDownloadWorkers = 4;

// Runs `work` on a worker of `lane`, then `deliver` on the main thread. Both
// are called exactly once, `deliver` after `work`; exceptions from either are
// caught and logged as "worker job: <what>". Call from the main thread.
std::shared_ptr<PendingJob> RunAsync(std::function<void()> work, std::function<void()> deliver,
                                     Lane lane = Lane::Local);

// Cancels every download (download_cancel.h), runs what is still queued and
// joins every worker thread; their hand-backs run at the next Poll(). The
// next RunAsync starts workers again. For the module's end (destroy). Main
// thread.
void StopWorkers();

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
