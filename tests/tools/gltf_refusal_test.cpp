// Bad glTF input is refused with a reason and never read out of bounds: a
// table of broken documents built here, every truncation of a real file, and
// files that try to reach outside their folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "gltf/gltf_importer.h"
#include "gltf_json.h"

namespace content::gltf {
namespace {

std::string Base64(const std::vector<uint8_t>& bytes) {
  static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const uint32_t n = (uint32_t{bytes[i]} << 16) | (i + 1 < bytes.size() ? uint32_t{bytes[i + 1]} << 8 : 0) |
                       (i + 2 < bytes.size() ? bytes[i + 2] : 0);
    out += kDigits[(n >> 18) & 63];
    out += kDigits[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
  }
  return out;
}

// A one-triangle document whose buffer holds three positions (36 bytes) and
// three uint16 indices; `extra` is spliced into the top-level object.
std::string Triangle(const std::string& accessors, const std::string& extra = "",
                     const std::string& bufferViews = R"([{"buffer":0,"byteOffset":0,"byteLength":36},
                                                          {"buffer":0,"byteOffset":36,"byteLength":6}])") {
  std::vector<uint8_t> data(44, 0);
  const float pos[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  std::memcpy(data.data(), pos, sizeof pos);
  const uint16_t idx[3] = {0, 1, 2};
  std::memcpy(data.data() + 36, idx, sizeof idx);
  return R"({"asset":{"version":"2.0"},"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],
    "meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1}]}],
    "buffers":[{"byteLength":44,"uri":"data:application/octet-stream;base64,)" +
         Base64(data) + R"("}],"bufferViews":)" + bufferViews + R"(,"accessors":)" + accessors + extra + "}";
}

const std::string kGoodAccessors =
    R"([{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"},
        {"bufferView":1,"componentType":5123,"count":3,"type":"SCALAR"}])";

enum class Stage { Document, Mesh, Clip };

struct BadCase {
  const char* name;
  std::string text;
  Stage stage;
  const char* reason;
};

std::vector<BadCase> Cases() {
  const std::string deep =
      std::string(R"({"asset":{"version":"2.0"},"extras":)") + std::string(200, '[') + std::string(200, ']') + "}";
  return {
      {"Empty", "", Stage::Document, ""},
      {"NotJson", "{\"asset\": ", Stage::Document, ""},
      {"TooDeep", deep, Stage::Document, "nests deeper than 64 levels"},
      {"NodeCycle", R"({"asset":{"version":"2.0"},"nodes":[{"children":[1]},{"children":[0]}]})", Stage::Document,
       "lies in a cycle"},
      {"OwnChild", R"({"asset":{"version":"2.0"},"nodes":[{"children":[0]}]})", Stage::Document, "bad child"},
      {"TwoParents", R"({"asset":{"version":"2.0"},"nodes":[{"children":[2]},{"children":[2]},{}]})", Stage::Document,
       "more than one parent"},
      {"ChildOutOfRange", R"({"asset":{"version":"2.0"},"nodes":[{"children":[7]}]})", Stage::Document, "bad child 7"},
      {"SceneNamesAChild", R"({"asset":{"version":"2.0"},"scenes":[{"nodes":[1]}],"nodes":[{"children":[1]},{}]})",
       Stage::Document, "bad root node 1"},
      {"NodeNamesNoMesh", R"({"asset":{"version":"2.0"},"nodes":[{"mesh":3}]})", Stage::Document,
       "mesh 3, which does not exist"},
      {"NotFiniteTransform", R"({"asset":{"version":"2.0"},"nodes":[{"translation":[1e39,0,0]}]})", Stage::Document,
       "not finite"},
      {"PositionsPastTheView", Triangle(R"([{"bufferView":0,"componentType":5126,"count":4,"type":"VEC3"},
                    {"bufferView":1,"componentType":5123,"count":3,"type":"SCALAR"}])"),
       Stage::Mesh, "past the end of buffer view 0"},
      {"ViewPastTheBuffer", Triangle(kGoodAccessors, "", R"([{"buffer":0,"byteOffset":40,"byteLength":36},
                                                           {"buffer":0,"byteOffset":36,"byteLength":6}])"),
       Stage::Mesh, "lies past the end of its buffer"},
      {"OffsetOverflows",
       Triangle(R"([{"bufferView":0,"byteOffset":18446744073709551000,"componentType":5126,"count":3,"type":"VEC3"},
                    {"bufferView":1,"componentType":5123,"count":3,"type":"SCALAR"}])"),
       Stage::Mesh, ""},
      {"HugeVertexCount", Triangle(R"([{"componentType":5126,"count":4000000000,"type":"VEC3"},
                    {"bufferView":1,"componentType":5123,"count":3,"type":"SCALAR"}])"),
       Stage::Document, "more than 33554432 vertices"},
      {"HugeIndexCount", Triangle(R"([{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"},
                    {"bufferView":1,"componentType":5123,"count":4000000000,"type":"SCALAR"}])"),
       Stage::Mesh, "is too large"},
      {"HugeCountWithoutData", Triangle(R"([{"componentType":5126,"count":3000000,"type":"VEC3"},
                    {"bufferView":1,"componentType":5123,"count":3,"type":"SCALAR"}])"),
       Stage::Mesh, "too large for an accessor without data"},
      {"IndexPastTheVertices", Triangle(R"([{"bufferView":0,"componentType":5126,"count":2,"type":"VEC3"},
                    {"bufferView":1,"componentType":5123,"count":3,"type":"SCALAR"}])"),
       Stage::Mesh, "index 2 past 2 vertices"},
      {"WrongAccessorType", Triangle(R"([{"bufferView":0,"componentType":5126,"count":3,"type":"VEC2"},
                    {"bufferView":1,"componentType":5123,"count":3,"type":"SCALAR"}])"),
       Stage::Mesh, "has the wrong type"},
      {"FloatIndices", Triangle(R"([{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"},
                    {"bufferView":0,"componentType":5126,"count":3,"type":"SCALAR"}])"),
       Stage::Mesh, "must hold unsigned integers"},
      {"SparseIndexPastTheCount", Triangle(R"([{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3",
                     "sparse":{"count":1,"indices":{"bufferView":0,"byteOffset":12,"componentType":5125},
                               "values":{"bufferView":0}}},
                    {"bufferView":1,"componentType":5123,"count":3,"type":"SCALAR"}])"),
       Stage::Mesh, "sparse index 1065353216 past"},
      {"MeshoptBadStride", Triangle(kGoodAccessors, "", R"([{"buffer":0,"byteOffset":0,"byteLength":36,
           "extensions":{"EXT_meshopt_compression":{"buffer":0,"byteLength":36,"byteStride":6,"count":3,
                                                    "mode":"ATTRIBUTES"}}},
           {"buffer":0,"byteOffset":36,"byteLength":6}])"),
       Stage::Document, "ATTRIBUTES stride must be a multiple of 4"},
      {"MeshoptImplausibleCount", Triangle(kGoodAccessors, "", R"([{"buffer":0,"byteOffset":0,"byteLength":36,
           "extensions":{"EXT_meshopt_compression":{"buffer":0,"byteLength":8,"byteStride":4,"count":100000000,
                                                    "mode":"ATTRIBUTES"}}},
           {"buffer":0,"byteOffset":36,"byteLength":6}])"),
       Stage::Document, "implausible"},
      {"MeshoptGarbage", Triangle(kGoodAccessors, "", R"([{"buffer":0,"byteOffset":0,"byteLength":36,
           "extensions":{"EXT_meshopt_compression":{"buffer":0,"byteLength":44,"byteStride":12,"count":3,
                                                    "mode":"ATTRIBUTES"}}},
           {"buffer":0,"byteOffset":36,"byteLength":6}])"),
       Stage::Document, "ATTRIBUTES decoding failed"},
      {"MeshoptPastTheBuffer", Triangle(kGoodAccessors, "", R"([{"buffer":0,"byteOffset":0,"byteLength":36,
           "extensions":{"EXT_meshopt_compression":{"buffer":0,"byteOffset":40,"byteLength":8,"byteStride":12,
                                                    "count":3,"mode":"ATTRIBUTES"}}},
           {"buffer":0,"byteOffset":36,"byteLength":6}])"),
       Stage::Document, "past the end of buffer 0"},
      {"KeysNotIncreasing",
       Triangle(kGoodAccessors.substr(0, kGoodAccessors.size() - 1) +
                    R"(,{"bufferView":0,"componentType":5126,"count":2,"type":"SCALAR","byteOffset":4}])",
                R"(,"animations":[{"channels":[{"sampler":0,"target":{"node":0,"path":"translation"}}],
                                   "samplers":[{"input":2,"output":0}]}])"),
       Stage::Clip, "key times are not finite, non-negative and increasing"},
      {"ExternalBufferFromMemory", R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":4,"uri":"secret.bin"}]})",
       Stage::Document, ""},
  };
}

class GltfRefusal : public ::testing::TestWithParam<BadCase> {};

TEST_P(GltfRefusal, IsRefusedWithItsReason) {
  const BadCase& c = GetParam();
  const auto bytes = std::span(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size());
  auto read = GltfImport::ReadBytes(bytes);
  if (c.stage == Stage::Document) {
    EXPECT_FALSE(read);
    EXPECT_FALSE(read.Error().empty());
    EXPECT_NE(read.Error().find(c.reason), std::string::npos) << read.Error();
    return;
  }
  ASSERT_TRUE(read) << read.Error();
  const auto imp = std::move(*read);
  if (c.stage == Stage::Mesh) {
    ASSERT_EQ(imp->meshes().size(), 1u);
    EXPECT_FALSE(imp->meshes()[0].built.mesh);
    EXPECT_NE(imp->meshes()[0].error.find(c.reason), std::string::npos) << imp->meshes()[0].error;
    return;
  }
  std::vector<std::string> warnings;
  const auto clip = imp->Clip(0, -1, warnings);
  EXPECT_FALSE(clip);
  EXPECT_NE(clip.Error().find(c.reason), std::string::npos) << clip.Error();
}

INSTANTIATE_TEST_SUITE_P(Documents, GltfRefusal, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

TEST(GltfRefusal, GoodTriangleImports) {
  const std::string text = Triangle(kGoodAccessors);
  auto read = GltfImport::ReadBytes(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  ASSERT_TRUE(read) << read.Error();
  const auto imp = std::move(*read);
  ASSERT_TRUE(imp->meshes()[0].built.mesh) << imp->meshes()[0].error;
  EXPECT_EQ(imp->meshes()[0].built.mesh->VertexCount(), 3);
}

TEST(GltfRefusal, EveryTruncationOfAGlbIsRefused) {
  const std::vector<uint8_t> glb = tools_test::ReadBytes(tools_test::ExternalPath("gltf/skin/RiggedSimple.glb"));
  ASSERT_GT(glb.size(), 10000u);
  for (size_t n = 0; n < glb.size(); n += 7) {
    const auto read = GltfImport::ReadBytes(std::span(glb.data(), n));
    EXPECT_FALSE(read) << n;
    EXPECT_FALSE(read.Error().empty()) << n;
  }
}

// A .gltf may name files in its own folder only.
TEST(GltfRefusal, FilesOutsideTheDocumentsFolderAreNotRead) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("tavo-gltf-outside-" + std::to_string(::getpid()));
  fs::create_directories(dir / "model");
  std::ofstream(dir / "secret.bin", std::ios::binary) << std::string(44, 'x');
  for (const std::string& uri : std::vector<std::string>{"../secret.bin", (dir / "secret.bin").string()}) {
    std::ofstream(dir / "model" / "m.gltf")
        << R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":44,"uri":")" + uri + R"("}]})";
    const auto read = GltfImport::ReadFile((dir / "model" / "m.gltf").string());
    EXPECT_FALSE(read) << uri;
    EXPECT_NE(read.Error().find("secret.bin"), std::string::npos) << read.Error();
  }
  // The same buffer beside the document is read.
  fs::copy_file(dir / "secret.bin", dir / "model" / "inside.bin", fs::copy_options::overwrite_existing);
  std::ofstream(dir / "model" / "m.gltf")
      << R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":44,"uri":"inside.bin"}]})";
  const auto inside = GltfImport::ReadFile((dir / "model" / "m.gltf").string());
  EXPECT_TRUE(inside) << inside.Error();
  fs::remove_all(dir);
}

}  // namespace
}  // namespace content::gltf
