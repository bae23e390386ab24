// The components the player loop visits, in update order, kept from frame to
// frame and collected again only after a change that can alter it.
//
// Every change to what the list depends on calls Changed(): a component added,
// destroyed, enabled or disabled; an object created, destroyed, activated or
// deactivated, re-parented or moved to another scene (keep-across-loads
// included); a scene loaded or unloaded. Changed() only bumps a counter; the
// next Current() collects again. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/component.h"
#include "engine/object.h"

namespace engine::UpdateList {

using List = std::vector<Handle<Component>>;

// Records a change to the hierarchy, the active flags or the enabled flags.
void Changed();

// The count of changes so far. While it stays what it was right after a
// Current() call, every entry of that list whose handle is not empty is still
// enabled and active in the hierarchy.
uint64_t Generation();

// The enabled components of active objects at the time of the call (their
// transforms left out: a transform has no hooks to run):
// keep-across-loads objects first, then each loaded scene in load order, each
// depth first (an object's components in order, then its children). A caller
// checks each entry again when it gets to it, since the hooks run before it may
// have disabled or destroyed it (see Generation for when the check can be
// cut short). The list stays valid for its holder while hooks change the
// hierarchy; later calls give a fresh one.
std::shared_ptr<const List> Current();

}  // namespace engine::UpdateList
