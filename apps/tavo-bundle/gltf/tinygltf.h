// tinygltf as this importer uses it. Every file includes tinygltf through
// here, so that all of them see the same configuration: images are never
// decoded or written by tinygltf (see tinygltf_impl.cpp).
#pragma once

#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#include <tiny_gltf.h>

#include <cstddef>
#include <string>

namespace content::gltf {

// Extension values are whatever the file says. tinygltf's own `Value::Get`
// asserts on the wrong kind, so reads of extension data go through these:
// a member of something that is no object, or an element past the end of
// something that is no array, is a null value.
inline const tinygltf::Value& Member(const tinygltf::Value& v, const std::string& key) {
  static const tinygltf::Value none;
  return v.IsObject() ? v.Get(key) : none;
}

inline const tinygltf::Value& Element(const tinygltf::Value& v, std::size_t index) {
  static const tinygltf::Value none;
  return v.IsArray() && index < v.ArrayLen() ? v.Get(static_cast<int>(index)) : none;
}

}  // namespace content::gltf
