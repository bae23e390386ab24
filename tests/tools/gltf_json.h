// Test-side reading of glTF files, independent of the importer: the JSON of a
// .gltf or .glb, its binary buffers (GLB chunk or external files), and float
// accessors. Expected values in the importer tests come from here.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace tools_test {

inline std::string ExternalPath(const std::string& relative) { return std::string(TAVO_EXTERNAL_DIR) + "/" + relative; }

// A test name from a sample path: its file stem, letters and digits only.
inline std::string TestName(const std::string& path) {
  std::string name;
  for (const char c : std::filesystem::path(path).stem().string()) {
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  }
  return name;
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  const std::string text = s.str();
  return {text.begin(), text.end()};
}

// The largest value of a normalised component type.
inline double NormalizedMax(int componentType) {
  switch (componentType) {
    case 5120:
      return 127.0;
    case 5121:
      return 255.0;
    case 5122:
      return 32767.0;
    case 5123:
      return 65535.0;
    default:
      return 1.0;
  }
}

struct GltfJson {
  nlohmann::json doc;
  std::vector<std::vector<uint8_t>> buffers;

  explicit GltfJson(const std::string& path) {
    const std::vector<uint8_t> bytes = ReadBytes(path);
    std::vector<uint8_t> bin;
    if (bytes.size() >= 20 && std::memcmp(bytes.data(), "glTF", 4) == 0) {
      uint32_t jsonLength;
      std::memcpy(&jsonLength, bytes.data() + 12, 4);
      doc = nlohmann::json::parse(bytes.begin() + 20, bytes.begin() + 20 + jsonLength);
      const size_t binAt = 20 + jsonLength;
      if (binAt + 8 <= bytes.size()) {
        uint32_t binLength;
        std::memcpy(&binLength, bytes.data() + binAt, 4);
        bin.assign(bytes.begin() + static_cast<std::ptrdiff_t>(binAt + 8),
                   bytes.begin() + static_cast<std::ptrdiff_t>(binAt + 8 + binLength));
      }
    } else {
      doc = nlohmann::json::parse(bytes.begin(), bytes.end());
    }
    const std::filesystem::path dir = std::filesystem::path(path).parent_path();
    for (const auto& b : doc.value("buffers", nlohmann::json::array())) {
      if (!b.contains("uri")) {
        buffers.push_back(bin);
      } else if (b["uri"].get<std::string>().rfind("data:", 0) == 0) {
        buffers.emplace_back();  // data URIs are not needed by these tests
      } else {
        buffers.push_back(ReadBytes((dir / b["uri"].get<std::string>()).string()));
      }
    }
  }

  const nlohmann::json& Accessor(int index) const { return doc["accessors"][static_cast<size_t>(index)]; }
  size_t Count(int accessor) const { return Accessor(accessor)["count"].get<size_t>(); }
  // Whether the accessor's data is meshopt-compressed (not readable here).
  bool Compressed(int accessor) const {
    const auto& view = doc["bufferViews"][Accessor(accessor)["bufferView"].get<size_t>()];
    return view.contains("extensions") && view["extensions"].contains("EXT_meshopt_compression");
  }

  // A float accessor (no sparse), `components` floats an element.
  std::vector<float> Floats(int accessor, int components) const {
    const auto& a = Accessor(accessor);
    const auto& view = doc["bufferViews"][a["bufferView"].get<size_t>()];
    const auto& data = buffers[view["buffer"].get<size_t>()];
    const size_t stride = view.value("byteStride", size_t(components) * 4);
    const size_t base = view.value("byteOffset", size_t{0}) + a.value("byteOffset", size_t{0});
    std::vector<float> out(Count(accessor) * size_t(components));
    for (size_t i = 0; i < Count(accessor); ++i) {
      std::memcpy(&out[i * size_t(components)], data.data() + base + i * stride, 4 * size_t(components));
    }
    return out;
  }

  // A scalar accessor as floats: float, or normalised integers as glTF maps
  // them to 0..1 (-1..1 signed).
  std::vector<float> Scalars(int accessor) const {
    const auto& a = Accessor(accessor);
    const int type = a["componentType"].get<int>();
    if (type == 5126) return Floats(accessor, 1);
    const auto& view = doc["bufferViews"][a["bufferView"].get<size_t>()];
    const auto& data = buffers[view["buffer"].get<size_t>()];
    const size_t size = type == 5120 || type == 5121 ? 1 : 2;
    const size_t stride = view.value("byteStride", size);
    const size_t base = view.value("byteOffset", size_t{0}) + a.value("byteOffset", size_t{0});
    std::vector<float> out(Count(accessor));
    for (size_t i = 0; i < out.size(); ++i) {
      const uint8_t* p = data.data() + base + i * stride;
      double v = 0.0;
      if (type == 5120) v = static_cast<int8_t>(p[0]);
      if (type == 5121) v = p[0];
      if (type == 5122) v = static_cast<int16_t>(p[0] | (p[1] << 8));
      if (type == 5123) v = static_cast<uint16_t>(p[0] | (p[1] << 8));
      out[i] = static_cast<float>(std::max(v / NormalizedMax(type), -1.0));
    }
    return out;
  }
};

// Morph names as the file declares them: the mesh's extras.targetNames, else
// the first primitive's, else the accessor names; "shape<i>" when the file
// names them nowhere.
inline std::vector<std::string> DeclaredMorphNames(const GltfJson& g, const nlohmann::json& mesh) {
  const nlohmann::json& prim = mesh["primitives"][0];
  const size_t count = prim.value("targets", nlohmann::json::array()).size();
  for (const nlohmann::json* owner : {&mesh, &prim}) {
    if (owner->contains("extras") && (*owner)["extras"].contains("targetNames")) {
      return (*owner)["extras"]["targetNames"].get<std::vector<std::string>>();
    }
  }
  std::vector<std::string> names;
  for (size_t t = 0; t < count; ++t) {
    names.push_back(g.Accessor(prim["targets"][t]["POSITION"].get<int>()).value("name", ""));
  }
  if (std::find(names.begin(), names.end(), "") != names.end()) {
    for (size_t t = 0; t < count; ++t) names[t] = "shape" + std::to_string(t);
  }
  return names;
}

}  // namespace tools_test
