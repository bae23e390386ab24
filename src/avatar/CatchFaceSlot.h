// The hand-over of face records between the host's thread and the main
// thread: one reference to the latest record, replaced as a whole.
//
// A writer builds a record completely, then stores it; a reader takes the
// reference and reads the record it points to. Records are immutable once
// stored, so a reader never sees a half-built one and the writer never waits
// for the reader. Safe from any thread.
#pragma once

#include <atomic>
#include <memory>

#include "frame/MessageRecords.h"

namespace tavo {

class CatchFaceSlot {
 public:
  // Replaces the latest record (nullptr empties the slot).
  void Store(std::shared_ptr<const CatchFaceData> record) noexcept {
    latest_.store(std::move(record), std::memory_order_release);
  }
  // The latest record, or nullptr.
  std::shared_ptr<const CatchFaceData> Load() const noexcept { return latest_.load(std::memory_order_acquire); }

 private:
  std::atomic<std::shared_ptr<const CatchFaceData>> latest_;
};

}  // namespace tavo
