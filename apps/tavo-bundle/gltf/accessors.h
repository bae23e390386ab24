// Reading glTF accessors into plain arrays, with every index, offset, stride
// and count checked against the bytes that are there.
//
// Elements are read component by component from their buffer view (tightly
// packed when the view has no stride); sparse accessors have their
// substitutions applied; an accessor without a buffer view reads as zeros.
// Normalised integer components become floats by the glTF rules (signed:
// max(c / max, -1); unsigned: c / max). Each call fails with a reason and
// leaves `out` empty; nothing here throws or reads out of bounds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/status.h"
#include "gltf/tinygltf.h"

namespace content::gltf {

// Largest accessor count accepted, and largest number of values (count
// times components) one accessor may give.
inline constexpr size_t kMaxAccessorCount = size_t{1} << 24;
inline constexpr uint64_t kMaxAccessorValues = uint64_t{1} << 26;
// An accessor without a buffer view (all zeros, or only sparse values) costs
// nothing in the file, so its count is held lower.
inline constexpr size_t kMaxZeroAccessorCount = size_t{1} << 20;

// Accessor `index` as `components` floats an element (its type must have that
// many components: 1 SCALAR, 2 VEC2, 3 VEC3, 4 VEC4, 16 MAT4). Integer
// components that are not normalised keep their value.
engine::Status ReadFloats(const tinygltf::Model& model, int index, int components, std::vector<float>& out);

// Accessor `index` of unsigned integer components (UNSIGNED_BYTE, _SHORT or
// _INT, not normalised) as `components` values an element: triangle indices
// (1) and joint indices (4).
engine::Status ReadUnsigned(const tinygltf::Model& model, int index, int components, std::vector<uint32_t>& out);

// The element count of accessor `index`, or -1 when there is no such accessor.
int64_t AccessorCount(const tinygltf::Model& model, int index);

}  // namespace content::gltf
