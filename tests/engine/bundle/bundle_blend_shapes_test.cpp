// Blend shapes in bundle files: stored sparse and quantised, read back within
// kBlendShapeDeltaError; the older dense form still reads.
#include <gtest/gtest.h>

#include <random>

#include "../core/test_support.h"
#include "bundle_test_support.h"

namespace engine {
namespace {

// A head-like mesh: `n` vertices, each shape moving about a tenth of them by
// up to `reach` metres (normals and tangents a little).
std::shared_ptr<Mesh> SparseHead(size_t n, int shapes, float reach) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> d(-1.0f, 1.0f);
  auto m = std::make_shared<Mesh>("head");
  for (size_t v = 0; v < n; ++v) m->vertices.push_back({d(rng), d(rng), d(rng)});
  std::vector<BlendShape> list;
  for (int s = 0; s < shapes; ++s) {
    BlendShapeFrame f{100, std::vector<Vec3>(n, Vec3(0)), std::vector<Vec3>(n, Vec3(0)),
                      std::vector<Vec3>(n, Vec3(0))};
    for (size_t v = static_cast<size_t>(s); v < n; v += 10) {
      f.deltaVertices[v] = Vec3(d(rng), d(rng), d(rng)) * reach;
      f.deltaNormals[v] = Vec3(d(rng), d(rng), d(rng)) * 0.3f;
      f.deltaTangents[v] = Vec3(d(rng), 0, 0) * 0.2f;
    }
    list.push_back({"s" + std::to_string(s), {f}});
  }
  m->blendShapes = std::move(list);
  return m;
}

std::shared_ptr<Mesh> ReadBack(const Mesh& mesh, bundle::Compression compression = bundle::Compression::None) {
  auto b = AssetBundle::LoadFromMemory(test::WriteBundle("b", {&mesh}, compression));
  return b ? b->LoadAsset<Mesh>(mesh.Name()) : nullptr;
}

// The bundle with its only entry's payload replaced by `payload`.
std::vector<uint8_t> WithPayload(std::vector<uint8_t> file, const std::vector<uint8_t>& payload) {
  test::BundleBytes b(std::move(file));
  b.bytes.resize(b.FirstEntryData());
  b.bytes.insert(b.bytes.end(), payload.begin(), payload.end());
  b.Set<uint64_t>(b.EntryField(1), payload.size());
  b.Set<uint64_t>(b.EntryField(2), payload.size());
  b.Set<uint64_t>(test::BundleBytes::kDataSize, payload.size());
  b.ResealEntry();
  b.Reseal();
  return b.bytes;
}

struct Payload {
  std::vector<uint8_t> bytes;
  template <class T>
  Payload& Put(T v) {
    const auto* p = reinterpret_cast<const uint8_t*>(&v);
    bytes.insert(bytes.end(), p, p + sizeof(T));
    return *this;
  }
  Payload& Text(const std::string& s) {
    Put(static_cast<uint32_t>(s.size()));
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
  }
  Payload& Vec(Vec3 v) { return Put(v.x).Put(v.y).Put(v.z); }
};

// A mesh of 4 vertices and one triangle, positions only, then its blend shapes.
Payload QuadPayload() {
  Payload p;
  p.Put(uint32_t{4}).Put(uint8_t{0});
  for (int v = 0; v < 4; ++v) p.Vec(Vec3(static_cast<float>(v), 0, 0));
  p.Put(uint32_t{0});                                        // bind poses
  p.Put(uint32_t{3}).Put(uint32_t{0}).Put(uint32_t{1}).Put(uint32_t{2});  // indices
  p.Put(uint32_t{0});                                        // sub-meshes
  return p;
}

TEST(BundleBlendShapes, StoredSparseAndReadBackWithinTheQuantisationError) {
  const auto head = SparseHead(4866, 12, 0.05f);
  for (auto compression : {bundle::Compression::None, bundle::Compression::Zstd}) {
    const auto back = ReadBack(*head, compression);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->SameData(*head, kBlendShapeDeltaError));
    EXPECT_FALSE(back->SameData(*head, 0.0f));  // quantised: near, not exact
    for (const BlendShape& s : back->blendShapes) {
      ASSERT_TRUE(s.frames[0].Sparse());
      EXPECT_LE(s.frames[0].vertexIndices.size(), 487u);
    }
  }
  // A tenth of the dense deltas in memory, and far less on disk.
  const auto back = ReadBack(*head);
  EXPECT_LT(back->blendShapes.DeltaBytes() * 7, head->blendShapes.DeltaBytes());
  EXPECT_LT(test::WriteBundle("b", {head.get()}).size() * 10, head->blendShapes.DeltaBytes());
}

TEST(BundleBlendShapes, DeltasTooLargeForSixteenBitStepsStayExact) {
  const auto head = SparseHead(200, 2, 3.0f);  // a 3 m reach: steps of 90 µm would be too coarse
  const auto back = ReadBack(*head);
  ASSERT_NE(back, nullptr);
  const BlendShapeFrame dense = SparseFrame(head->blendShapes[1].frames[0], 200);
  EXPECT_EQ(back->blendShapes[1].frames[0].deltaVertices, dense.deltaVertices);
  // Its normals, small, are still stored in steps.
  EXPECT_TRUE(back->SameData(*head, kBlendShapeDeltaError));
}

TEST(BundleBlendShapes, TheOlderDenseFormStillReads) {
  const auto placeholder = SparseHead(4, 0, 0);
  Payload p = QuadPayload();
  p.Put(uint32_t{1}).Text("jawOpen").Put(uint32_t{1}).Put(100.0f).Put(uint8_t{1});
  for (Vec3 d : {Vec3(0), Vec3(0, 0.25f, 0), Vec3(0), Vec3(0.5f, 0, 0)}) p.Vec(d);
  auto b = AssetBundle::LoadFromMemory(WithPayload(test::WriteBundle("b", {placeholder.get()}), p.bytes));
  ASSERT_NE(b, nullptr);
  const auto mesh = b->LoadAsset<Mesh>("head");
  ASSERT_NE(mesh, nullptr);
  const BlendShapeFrame& f = mesh->blendShapes[0].frames[0];
  EXPECT_EQ(f.vertexIndices, (std::vector<uint32_t>{1, 3}));
  EXPECT_EQ(f.deltaVertices, (std::vector<Vec3>{Vec3(0, 0.25f, 0), Vec3(0.5f, 0, 0)}));
}

TEST(BundleBlendShapes, DamagedSparseFramesAreRefused) {
  const auto placeholder = SparseHead(4, 0, 0);
  struct Case {
    const char* what;
    Payload frame;
    const char* expected;
  };
  Case cases[] = {
      {"more deltas than vertices", Payload().Put(uint32_t{5}).Put(uint64_t{0}).Put(uint64_t{0}).Put(uint64_t{0}),
       "moves 5 of 4 vertices"},
      {"vertex list not increasing",
       Payload().Put(uint32_t{2}).Put(uint32_t{2}).Put(uint32_t{1}).Put(uint8_t{0}).Vec(Vec3(1)).Vec(Vec3(1)),
       "vertex list not increasing"},
      {"vertex past the mesh",
       Payload().Put(uint32_t{1}).Put(uint32_t{4}).Put(uint8_t{0}).Vec(Vec3(1)), "vertex list not increasing"},
      {"unknown encoding", Payload().Put(uint32_t{1}).Put(uint32_t{0}).Put(uint8_t{7}), "delta encoding 7"},
      {"negative scale",
       Payload().Put(uint32_t{1}).Put(uint32_t{0}).Put(uint8_t{1}).Put(-1.0f).Put(int16_t{1}).Put(int16_t{1}).Put(
           int16_t{1}),
       "delta scale"},
  };
  for (Case& c : cases) {
    Payload p = QuadPayload();
    p.Put(uint32_t{1}).Text("jawOpen").Put(uint32_t{1}).Put(100.0f).Put(uint8_t{1 | 8});
    p.bytes.insert(p.bytes.end(), c.frame.bytes.begin(), c.frame.bytes.end());
    auto b = AssetBundle::LoadFromMemory(WithPayload(test::WriteBundle("b", {placeholder.get()}), p.bytes));
    ASSERT_NE(b, nullptr) << c.what;
    test::LogCapture log;
    EXPECT_EQ(b->LoadAsset<Mesh>("head"), nullptr) << c.what;
    EXPECT_TRUE(log.Contains(c.expected)) << c.what << ": " << (log.lines.empty() ? "" : log.lines.back());
  }
}

}  // namespace
}  // namespace engine
