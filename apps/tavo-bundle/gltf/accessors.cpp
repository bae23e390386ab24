#include "gltf/accessors.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace content::gltf {
namespace {

int ComponentBytes(int componentType) {
  switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
      return 1;
    case TINYGLTF_COMPONENT_TYPE_SHORT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
      return 2;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
    case TINYGLTF_COMPONENT_TYPE_FLOAT:
      return 4;
    default:
      return 0;
  }
}

int TypeComponents(int type) {
  switch (type) {
    case TINYGLTF_TYPE_SCALAR:
      return 1;
    case TINYGLTF_TYPE_VEC2:
      return 2;
    case TINYGLTF_TYPE_VEC3:
      return 3;
    case TINYGLTF_TYPE_VEC4:
      return 4;
    case TINYGLTF_TYPE_MAT4:
      return 16;
    default:
      return 0;
  }
}

bool IsUnsignedInteger(int componentType) {
  return componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE ||
         componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT ||
         componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
}

// One component at `p`, converted to double (normalised when asked).
double Component(const uint8_t* p, int componentType, bool normalized) {
  switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_BYTE: {
      const auto v = static_cast<int8_t>(p[0]);
      return normalized ? std::max(v / 127.0, -1.0) : v;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
      return normalized ? p[0] / 255.0 : p[0];
    case TINYGLTF_COMPONENT_TYPE_SHORT: {
      int16_t v;
      std::memcpy(&v, p, 2);
      return normalized ? std::max(v / 32767.0, -1.0) : v;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
      uint16_t v;
      std::memcpy(&v, p, 2);
      return normalized ? v / 65535.0 : v;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
      uint32_t v;
      std::memcpy(&v, p, 4);
      return normalized ? v / 4294967295.0 : v;
    }
    default: {
      float v;
      std::memcpy(&v, p, 4);
      return v;
    }
  }
}

// A run of `count` elements of `elementBytes` each, `stride` apart, that has
// been checked to lie inside its buffer.
struct Run {
  const uint8_t* data = nullptr;
  size_t stride = 0;
};

std::string LocateRun(const tinygltf::Model& model, int viewIndex, uint64_t byteOffset, uint64_t count,
                      uint64_t elementBytes, bool allowStride, Run& run) {
  if (viewIndex < 0 || static_cast<size_t>(viewIndex) >= model.bufferViews.size()) {
    return "buffer view " + std::to_string(viewIndex) + " does not exist";
  }
  const tinygltf::BufferView& view = model.bufferViews[static_cast<size_t>(viewIndex)];
  if (view.buffer < 0 || static_cast<size_t>(view.buffer) >= model.buffers.size()) {
    return "buffer view " + std::to_string(viewIndex) + " names no buffer";
  }
  const auto& data = model.buffers[static_cast<size_t>(view.buffer)].data;
  if (view.byteOffset > data.size() || view.byteLength > data.size() - view.byteOffset) {
    return "buffer view " + std::to_string(viewIndex) + " lies past the end of its buffer";
  }
  uint64_t stride = elementBytes;
  if (allowStride && view.byteStride != 0) {
    if (view.byteStride < elementBytes || view.byteStride > 252) {
      return "buffer view " + std::to_string(viewIndex) + " has a bad stride";
    }
    stride = view.byteStride;
  }
  if (count > 0) {
    // The last element ends at byteOffset + (count - 1) * stride + elementBytes.
    const uint64_t span = (count - 1) * stride + elementBytes;
    if (byteOffset > view.byteLength || span > view.byteLength - byteOffset) {
      return "accessor data lies past the end of buffer view " + std::to_string(viewIndex);
    }
  }
  run.data = data.data() + view.byteOffset + byteOffset;
  run.stride = static_cast<size_t>(stride);
  return {};
}

// Copies the components of one element into `dst`.
template <class T>
void ReadElement(const uint8_t* e, int components, int compBytes, int componentType, bool norm, T* dst) {
  if constexpr (std::is_same_v<T, float>) {
    if (componentType == TINYGLTF_COMPONENT_TYPE_FLOAT) {
      std::memcpy(dst, e, sizeof(float) * size_t(components));
      return;
    }
  }
  for (int c = 0; c < components; ++c) {
    dst[c] = static_cast<T>(Component(e + size_t(c) * size_t(compBytes), componentType, norm));
  }
}

// Reads an accessor (components per element), sparse included.
template <class T>
std::string ReadComponents(const tinygltf::Model& model, int index, int components, bool normalize, bool unsignedOnly,
                           std::vector<T>& out) {
  out.clear();
  if (index < 0 || static_cast<size_t>(index) >= model.accessors.size()) {
    return "accessor " + std::to_string(index) + " does not exist";
  }
  const tinygltf::Accessor& a = model.accessors[static_cast<size_t>(index)];
  const std::string where = "accessor " + std::to_string(index) + ": ";
  const int compBytes = ComponentBytes(a.componentType);
  if (compBytes == 0) return where + "unknown component type";
  if (TypeComponents(a.type) != components) return where + "has the wrong type";
  if (unsignedOnly && (!IsUnsignedInteger(a.componentType) || a.normalized)) {
    return where + "must hold unsigned integers";
  }
  if (a.count > kMaxAccessorCount) return where + "count " + std::to_string(a.count) + " is too large";
  if (components == 16 && a.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT) {
    return where + "matrices must be floats";
  }
  const uint64_t count = a.count;
  if (count * uint64_t(components) > kMaxAccessorValues) {
    return where + "count " + std::to_string(a.count) + " is too large";
  }
  const uint64_t elementBytes = uint64_t(compBytes) * uint64_t(components);
  const bool norm = normalize && a.normalized;
  if (a.bufferView < 0 && count > kMaxZeroAccessorCount) {
    return where + "count " + std::to_string(a.count) + " is too large for an accessor without data";
  }
  Run run;
  if (a.bufferView >= 0) {
    if (std::string p = LocateRun(model, a.bufferView, a.byteOffset, count, elementBytes, true, run); !p.empty()) {
      return where + p;
    }
  }
  out.assign(static_cast<size_t>(count * uint64_t(components)), T{0});
  if (a.bufferView >= 0) {
    for (size_t i = 0; i < count; ++i) {
      ReadElement(run.data + i * run.stride, components, compBytes, a.componentType, norm,
                  out.data() + i * size_t(components));
    }
  }

  if (a.sparse.isSparse) {
    const auto& s = a.sparse;
    const int indexBytes = ComponentBytes(s.indices.componentType);
    if (s.count < 0 || static_cast<uint64_t>(s.count) > count || indexBytes == 0 ||
        !IsUnsignedInteger(s.indices.componentType) || s.indices.byteOffset < 0 || s.values.byteOffset < 0) {
      out.clear();
      return where + "bad sparse substitution";
    }
    Run indices;
    Run values;
    std::string p = LocateRun(model, s.indices.bufferView, uint64_t(s.indices.byteOffset), uint64_t(s.count),
                              uint64_t(indexBytes), false, indices);
    if (p.empty()) {
      p = LocateRun(model, s.values.bufferView, uint64_t(s.values.byteOffset), uint64_t(s.count), elementBytes, false,
                    values);
    }
    if (!p.empty()) {
      out.clear();
      return where + "sparse " + p;
    }
    for (size_t k = 0; k < static_cast<size_t>(s.count); ++k) {
      const auto target =
          static_cast<uint64_t>(Component(indices.data + k * size_t(indexBytes), s.indices.componentType, false));
      if (target >= count) {
        out.clear();
        return where + "sparse index " + std::to_string(target) + " past the count";
      }
      ReadElement(values.data + k * size_t(elementBytes), components, compBytes, a.componentType, norm,
                  out.data() + target * uint64_t(components));
    }
  }
  return {};
}

}  // namespace

engine::Status ReadFloats(const tinygltf::Model& model, int index, int components, std::vector<float>& out) {
  if (std::string problem = ReadComponents(model, index, components, true, false, out); !problem.empty()) {
    return engine::Failure{problem};
  }
  return {};
}

engine::Status ReadUnsigned(const tinygltf::Model& model, int index, int components, std::vector<uint32_t>& out) {
  if (std::string problem = ReadComponents(model, index, components, false, true, out); !problem.empty()) {
    return engine::Failure{problem};
  }
  return {};
}

int64_t AccessorCount(const tinygltf::Model& model, int index) {
  if (index < 0 || static_cast<size_t>(index) >= model.accessors.size()) return -1;
  return static_cast<int64_t>(model.accessors[static_cast<size_t>(index)].count);
}

}  // namespace content::gltf
