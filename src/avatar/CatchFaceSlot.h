// The hand-over of face records between the host's thread and the main
// thread: the latest record, replaced as a whole, with the module-clock time
// it was stored at and the number of records stored so far.
//
// A writer builds a record completely, then stores the reference; a reader
// takes a copy of the entry and reads the record it points to. Records are
// immutable once stored, so a reader never sees a half-built one, and what a
// reader took stays alive while it holds it. The entry is swapped under a
// short lock (libstdc++'s std::atomic<std::shared_ptr> is reported as racy by
// ThreadSanitizer). Safe from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "engine/application.h"
#include "frame/MessageRecords.h"

namespace tavo {

struct CatchFaceEntry {
  std::shared_ptr<const CatchFaceData> record;
  // When it was stored, on the module clock (engine::Application::TimeForOtherThreads).
  double arrival = 0.0;
  // Records stored in the slot up to and including this one.
  uint64_t stored = 0;
};

class CatchFaceSlot {
 public:
  // Replaces the latest record (nullptr empties the slot), stamped with the
  // module clock now.
  void Store(std::shared_ptr<const CatchFaceData> record) {
    const double now = engine::Application::TimeForOtherThreads();
    std::lock_guard lock(mutex_);
    entry_.record.swap(record);
    entry_.arrival = now;
    ++entry_.stored;
    // the old record goes with the parameter, after the lock is let go
  }
  // The latest record, or nullptr.
  std::shared_ptr<const CatchFaceData> Load() const { return LoadEntry().record; }
  CatchFaceEntry LoadEntry() const {
    std::lock_guard lock(mutex_);
    return entry_;
  }

 private:
  mutable std::mutex mutex_;
  CatchFaceEntry entry_;
};

}  // namespace tavo
