#include "progress.h"

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>

#include "engine/log.h"

namespace tavo_host {
namespace {

using Clock = std::chrono::steady_clock;

// A run shorter than this shows nothing; the line is redrawn at most this often.
constexpr auto kQuietStart = std::chrono::seconds(2);
constexpr auto kRedrawEvery = std::chrono::milliseconds(250);

std::string Duration(double seconds) {
  const long s = static_cast<long>(seconds + 0.5);
  char buf[32];
  if (s >= 3600) {
    std::snprintf(buf, sizeof buf, "%ld h %02ld min", s / 3600, (s / 60) % 60);
  } else if (s >= 60) {
    std::snprintf(buf, sizeof buf, "%ld min %02ld s", s / 60, s % 60);
  } else {
    std::snprintf(buf, sizeof buf, "%ld s", s);
  }
  return buf;
}

class ProgressLine {
 public:
  void Update(int frame, int total, bool finished) {
    const Clock::time_point now = Clock::now();
    std::unique_lock lock(mutex_);
    if (!started_) {
      started_ = true;
      start_ = now;
      terminal_ = ::isatty(STDERR_FILENO) == 1;
    }
    if (finished) {
      if (!shown_) return;
      Clear();
      shown_ = false;
      // The log's own lock comes before this one (the sink below runs under
      // it), so the sink is given back outside this lock.
      engine::LogSink previous = previousSink_;
      lock.unlock();
      engine::Log::SetSink(std::move(previous));
      return;
    }
    if (!terminal_ || now - start_ < kQuietStart || (shown_ && now - lastDraw_ < kRedrawEvery)) return;
    if (!shown_ && !sinkInstalled_) {
      lock.unlock();
      InstallSink();
      lock.lock();
    }
    shown_ = true;
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    const double rate = frame / elapsed;
    char buf[128];
    std::snprintf(buf, sizeof buf, "tavo-host: frame %d of %d, %.0f frames/s, %s left", frame, total, rate,
                  rate > 0 ? Duration((total - frame) / rate).c_str() : "?");
    text_ = buf;
    lastDraw_ = now;
    Draw();
  }

 private:
  // Log lines from any thread: clear the line, write the log line, draw it again.
  void InstallSink() {
    engine::LogSink previous = engine::Log::SetSink([this](engine::LogLevel level, std::string_view line) {
      std::unique_lock lock(mutex_);
      sinkReady_.wait(lock, [this] { return sinkInstalled_; });
      if (shown_) Clear();
      if (previousSink_) previousSink_(level, line);
      if (shown_) Draw();
    });
    std::lock_guard lock(mutex_);
    previousSink_ = std::move(previous);
    sinkInstalled_ = true;
    sinkReady_.notify_all();
  }

  void Draw() { std::cerr << '\r' << text_ << "\033[K" << std::flush; }
  void Clear() { std::cerr << "\r\033[K" << std::flush; }

  std::mutex mutex_;
  std::condition_variable sinkReady_;
  bool started_ = false;
  bool terminal_ = false;
  bool shown_ = false;
  bool sinkInstalled_ = false;
  Clock::time_point start_;
  Clock::time_point lastDraw_;
  std::string text_;
  // The sink that writes the log lines (stderr and --log FILE), wrapped while
  // the line is shown.
  engine::LogSink previousSink_;
};

ProgressLine& Line() {
  static ProgressLine line;
  return line;
}

}  // namespace

void ShowProgress(int frame, int total, bool finished) { Line().Update(frame, total, finished); }

}  // namespace tavo_host
