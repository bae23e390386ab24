// Cancelling downloads in flight.
//
// A request made with a CancelFlag stops within 100 ms of the flag being set
// (the transfer is checked at least that often, and libcurl's progress
// callback aborts it), and ends with the error kDownloadCancelled. Its owner
// sets the flag when it drops what the download was for; CancelAllDownloads
// sets every flag made before the call at once (the host leaving to the app,
// the module being destroyed). Flags are made on the main thread and read on
// the workers.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

namespace engine::io {

inline constexpr std::string_view kDownloadCancelled = "the download was cancelled";

class CancelFlag {
 public:
  CancelFlag();
  void Cancel() { cancelled_.store(true, std::memory_order_relaxed); }
  // Set, or every download was cancelled since the flag was made.
  bool Cancelled() const;

 private:
  std::atomic<bool> cancelled_{false};
  uint64_t epoch_;
};

// Every download asked for until now stops (those still queued too).
void CancelAllDownloads();

}  // namespace engine::io
