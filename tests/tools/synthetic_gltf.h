// Made-up glTF files for tests and benchmarks: a square grid mesh of any
// size, written as a .glb by tinygltf's own writer.
#pragma once

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "gltf/tinygltf.h"

namespace tools_test {

// A .glb with one node showing one mesh "Grid": side x side vertices with
// positions, normals, tangents and uv, and (side - 1)^2 * 2 triangles of
// 32-bit indices. 72 bytes a vertex, about.
inline std::vector<uint8_t> GridGlb(int side) {
  tinygltf::Model model;
  model.asset.version = "2.0";
  const size_t n = static_cast<size_t>(side) * static_cast<size_t>(side);
  std::vector<float> pos, nrm, tan, uv;
  std::vector<uint32_t> idx;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const float u = static_cast<float>(x) / static_cast<float>(side - 1);
      const float v = static_cast<float>(y) / static_cast<float>(side - 1);
      pos.insert(pos.end(), {u, 0.01f * static_cast<float>((x * 7 + y * 3) % 11), v});
      nrm.insert(nrm.end(), {0.0f, 1.0f, 0.0f});
      tan.insert(tan.end(), {1.0f, 0.0f, 0.0f, 1.0f});
      uv.insert(uv.end(), {u, v});
      if (x + 1 < side && y + 1 < side) {
        const auto i = static_cast<uint32_t>(y * side + x);
        const auto s = static_cast<uint32_t>(side);
        idx.insert(idx.end(), {i, i + s, i + 1, i + 1, i + s, i + s + 1});
      }
    }
  }
  tinygltf::Buffer buffer;
  const auto view = [&](const void* data, size_t bytes, int target) {
    tinygltf::BufferView v;
    v.buffer = 0;
    v.byteOffset = buffer.data.size();
    v.byteLength = bytes;
    v.target = target;
    const auto* p = static_cast<const uint8_t*>(data);
    buffer.data.insert(buffer.data.end(), p, p + bytes);
    model.bufferViews.push_back(v);
    return static_cast<int>(model.bufferViews.size() - 1);
  };
  const auto accessor = [&](int bufferView, int componentType, size_t count, int type) {
    tinygltf::Accessor a;
    a.bufferView = bufferView;
    a.componentType = componentType;
    a.count = count;
    a.type = type;
    model.accessors.push_back(a);
    return static_cast<int>(model.accessors.size() - 1);
  };
  constexpr int kFloat = TINYGLTF_COMPONENT_TYPE_FLOAT;
  tinygltf::Primitive prim;
  prim.mode = TINYGLTF_MODE_TRIANGLES;
  prim.attributes["POSITION"] =
      accessor(view(pos.data(), pos.size() * 4, TINYGLTF_TARGET_ARRAY_BUFFER), kFloat, n, TINYGLTF_TYPE_VEC3);
  model.accessors.back().minValues = {0.0, 0.0, 0.0};
  model.accessors.back().maxValues = {1.0, 0.1, 1.0};
  prim.attributes["NORMAL"] =
      accessor(view(nrm.data(), nrm.size() * 4, TINYGLTF_TARGET_ARRAY_BUFFER), kFloat, n, TINYGLTF_TYPE_VEC3);
  prim.attributes["TANGENT"] =
      accessor(view(tan.data(), tan.size() * 4, TINYGLTF_TARGET_ARRAY_BUFFER), kFloat, n, TINYGLTF_TYPE_VEC4);
  prim.attributes["TEXCOORD_0"] =
      accessor(view(uv.data(), uv.size() * 4, TINYGLTF_TARGET_ARRAY_BUFFER), kFloat, n, TINYGLTF_TYPE_VEC2);
  prim.indices = accessor(view(idx.data(), idx.size() * 4, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER),
                          TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, idx.size(), TINYGLTF_TYPE_SCALAR);
  model.buffers.push_back(std::move(buffer));
  tinygltf::Mesh mesh;
  mesh.name = "Grid";
  mesh.primitives.push_back(prim);
  model.meshes.push_back(std::move(mesh));
  tinygltf::Node node;
  node.name = "Grid";
  node.mesh = 0;
  model.nodes.push_back(node);
  tinygltf::Scene scene;
  scene.nodes = {0};
  model.scenes.push_back(scene);
  model.defaultScene = 0;

  std::ostringstream out;
  tinygltf::TinyGLTF writer;
  writer.WriteGltfSceneToStream(&model, out, false, true);
  const std::string bytes = std::move(out).str();
  return {bytes.begin(), bytes.end()};
}

}  // namespace tools_test
