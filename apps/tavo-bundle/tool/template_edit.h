// Edits of a built template that keep its node paths whole: a node renamed,
// or a template's nodes moved under a new bone chain. Every node path a
// component holds (bones, root bone, ...) follows the nodes it names.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/assets/template.h"

namespace content {

// Renames the node at template path `path` to `name`. False when there is no
// such node or a sibling already has that name.
bool RenameTemplateNode(engine::Template& t, const std::string& path, const std::string& name);

// Puts a new node `name` (rest transform identity) between the node at
// `parent` and those of its children named in `children` (the first one
// must exist; others are moved when present). False when the parent or the
// first child is missing, or a child already has that name.
bool InsertParent(engine::Template& t, const std::string& parent, const std::vector<std::string>& children,
                  const std::string& name);

// One node of a chain: its name and local position (engine space).
using ChainLink = std::pair<std::string, engine::Vec3>;

// Moves the children of the template's root under a chain of new nodes
// (first link under the root), each moved child shifted by `offset` in the
// last link's space.
void MoveUnderChain(engine::Template& t, const std::vector<ChainLink>& chain, const engine::Vec3& offset);

}  // namespace content
