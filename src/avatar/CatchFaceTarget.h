// Where a scene manager sends face data: the slot of the CatchFace on the
// avatar it shows, published for the host's thread.
//
// The manager binds the face when its avatar has loaded and unbinds it when
// it lets the avatar go (main thread). TryCatch runs on the host's thread:
// it takes the bound slot and stores the record in it, each a reference swap
// (engine::SharedSlot). The slot is shared, so a face component destroyed
// meanwhile leaves a slot nobody reads, never freed memory.
#pragma once

#include <memory>

#include "avatar/CatchFace.h"
#include "avatar/CatchFaceSlot.h"
#include "engine/shared_slot.h"

namespace tavo {

class CatchFaceTarget {
 public:
  // Records go to `face` from now on; nullptr drops them. Main thread.
  void Bind(const CatchFace* face) {
    slot_.store(face != nullptr ? face->FaceSlot() : nullptr);
  }
  void Unbind() { Bind(nullptr); }
  bool IsBound() const { return slot_.load() != nullptr; }

  // Stores the record as the bound face's latest; false (record dropped)
  // when no face is bound. Any thread.
  bool TryCatch(std::shared_ptr<const CatchFaceData> faceCatch) const {
    const std::shared_ptr<CatchFaceSlot> slot = slot_.load();
    if (!slot) return false;
    slot->Store(std::move(faceCatch));
    return true;
  }

 private:
  engine::SharedSlot<CatchFaceSlot> slot_;
};

}  // namespace tavo
