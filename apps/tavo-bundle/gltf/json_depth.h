// The nesting depth of JSON text, found without parsing it, so that a
// document can be refused before a recursive parser or converter meets it.
#pragma once

#include <cstddef>
#include <string_view>

namespace content::gltf {

// The deepest nesting of arrays and objects in `text` (0 for a scalar), with
// brackets inside strings ignored. Text that is not JSON gives some number;
// the parser reports it afterwards.
size_t JsonNestingDepth(std::string_view text);

}  // namespace content::gltf
