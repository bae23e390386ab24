// The hand-over of face records between the host's thread and the main
// thread: one reference to the latest record, replaced as a whole.
//
// A writer builds a record completely, then stores the reference; a reader
// takes the reference and reads the record it points to. Records are
// immutable once stored, so a reader never sees a half-built one, and what a
// reader took stays alive while it holds it. The swap itself is
// engine::SharedSlot (a short lock around the pointer: libstdc++'s
// std::atomic<std::shared_ptr> is reported as racy by ThreadSanitizer). Safe
// from any thread.
#pragma once

#include <memory>

#include "engine/shared_slot.h"
#include "frame/MessageRecords.h"

namespace tavo {

class CatchFaceSlot {
 public:
  // Replaces the latest record (nullptr empties the slot).
  void Store(std::shared_ptr<const CatchFaceData> record) { latest_.store(std::move(record)); }
  // The latest record, or nullptr.
  std::shared_ptr<const CatchFaceData> Load() const { return latest_.load(); }

 private:
  engine::SharedSlot<const CatchFaceData> latest_;
};

}  // namespace tavo
