// EXT_meshopt_compression: decoding compressed buffer views.
//
// A compressed view names its compressed bytes (buffer, offset, length), the
// element count and stride, a mode (ATTRIBUTES, TRIANGLES, INDICES) and a
// filter (NONE, OCTAHEDRAL, QUATERNION, EXPONENTIAL). Each such view is decoded
// into a new buffer appended to the model, and the view is pointed at it
// (offset 0), so accessors read it like any other view. The decoders are
// meshoptimizer's, which are safe for untrusted bytes; every parameter they
// assert on is checked here first.
#pragma once

#include <string>

#include "engine/status.h"
#include "gltf/tinygltf.h"

namespace content::gltf {

// Decodes every compressed view. The first problem ("bufferView 4: meshopt
// ATTRIBUTES decoding failed (code -2)") when an extension is malformed or its
// data does not decode; the model is then unusable.
engine::Status DecodeMeshoptViews(tinygltf::Model& model);

}  // namespace content::gltf
