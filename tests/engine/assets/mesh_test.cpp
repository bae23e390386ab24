#include "engine/assets/mesh.h"

#include <gtest/gtest.h>

#include "../core/test_support.h"

namespace engine {
namespace {

// A quad (4 vertices, 2 triangles) skinned to `bones` bones, with one blend
// shape named `shape` moving every vertex by `delta` in x.
std::shared_ptr<Mesh> Quad(const std::string& name, int bones, const std::string& shape, float delta) {
  auto m = std::make_shared<Mesh>(name);
  m->vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  m->uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  m->indices = {0, 1, 2, 0, 2, 3};
  m->bindposes.assign(static_cast<size_t>(bones), Mat4(1.0f));
  for (int v = 0; v < 4; ++v) {
    BoneWeight w;
    w.boneIndex = {v % bones, 0, 0, 0};
    w.weight = {1, 0, 0, 0};
    m->boneWeights.push_back(w);
  }
  if (!shape.empty()) {
    BlendShapeFrame f;
    f.deltaVertices.assign(4, Vec3(delta, 0, 0));
    m->blendShapes.push_back({shape, {f}});
  }
  return m;
}

TEST(MeshTest, ValidateNamesTheBrokenRule) {
  struct Case {
    const char* what;
    void (*breakIt)(Mesh&);
    const char* expected;
  };
  const Case cases[] = {
      {"short normals", [](Mesh& m) { m.normals.assign(3, Vec3(0)); }, "normals: 3 entries for 4 vertices"},
      {"index past end", [](Mesh& m) { m.indices.push_back(9); }, "index 9 past 4 vertices"},
      {"sub-mesh past end", [](Mesh& m) { m.subMeshes = {{4, 6}}; }, "sub-mesh 0 runs past 6 indices"},
      {"bone past bind poses", [](Mesh& m) { m.boneWeights[0].boneIndex[0] = 7; }, "bone index 7 past 2 bind poses"},
      {"blend deltas short", [](Mesh& m) { m.blendShapes.Mutable()[0].frames[0].deltaNormals.assign(2, Vec3(0)); },
       "deltas not sized to 4 vertices"},
      {"sparse deltas short",
       [](Mesh& m) { m.blendShapes = {{"s", {BlendShapeFrame{100, {Vec3(1)}, {}, {}, {0, 2}}}}}; },
       "deltas not sized to 2 listed vertices"},
      {"sparse list not increasing",
       [](Mesh& m) { m.blendShapes = {{"s", {BlendShapeFrame{100, {Vec3(1), Vec3(1)}, {}, {}, {2, 2}}}}}; },
       "vertex list not increasing below 4"},
      {"sparse vertex past end",
       [](Mesh& m) { m.blendShapes = {{"s", {BlendShapeFrame{100, {Vec3(1), Vec3(1)}, {}, {}, {1, 4}}}}}; },
       "vertex list not increasing below 4"},
      {"non-finite vertex", [](Mesh& m) { m.vertices[1].x = NAN; }, "vertex 1 is not finite"},
  };
  EXPECT_EQ(Quad("q", 2, "smile", 1)->Validate().Error(), "");
  for (const Case& c : cases) {
    auto m = Quad("q", 2, "smile", 1);
    c.breakIt(*m);
    EXPECT_NE(m->Validate().Error().find(c.expected), std::string::npos) << c.what << ": " << m->Validate().Error();
  }
}

TEST(MeshTest, BlendShapeLookupAndCopyAreIndependent) {
  auto m = Quad("q", 1, "smile", 1);
  m->blendShapes.push_back({"blink", {BlendShapeFrame{100, std::vector<Vec3>(4, Vec3(0, 1, 0)), {}, {}}}});
  EXPECT_EQ(m->GetBlendShapeIndex("blink"), 1);
  EXPECT_EQ(m->GetBlendShapeIndex("Blink"), -1);
  EXPECT_EQ(m->GetBlendShapeName(0), "smile");
  EXPECT_EQ(m->GetBlendShapeName(5), "");

  auto copy = m->Copy();
  EXPECT_NE(copy->InstanceId(), m->InstanceId());
  EXPECT_EQ(copy->Name(), "q");
  EXPECT_TRUE(copy->SameData(*m));
  copy->vertices[0].x = 5;
  EXPECT_EQ(m->vertices[0].x, 0.0f);

  // The copy shares the shapes until it changes them; then only it sees the change.
  EXPECT_TRUE(copy->blendShapes.SharedWith(m->blendShapes));
  copy->blendShapes.Mutable()[0].frames[0].deltaVertices[0].x = 7;
  EXPECT_FALSE(copy->blendShapes.SharedWith(m->blendShapes));
  EXPECT_EQ(m->blendShapes[0].frames[0].deltaVertices[0].x, 1.0f);
  EXPECT_EQ(copy->blendShapes[0].frames[0].deltaVertices[0].x, 7.0f);
}

TEST(MeshTest, SparseFrameKeepsOnlyMovedVertices) {
  BlendShapeFrame dense{50, std::vector<Vec3>(5, Vec3(0)), std::vector<Vec3>(5, Vec3(0)), {}};
  dense.deltaVertices[1] = Vec3(0, 1, 0);
  dense.deltaNormals[3] = Vec3(0, 0, 1);  // a normal alone keeps its vertex
  const BlendShapeFrame sparse = SparseFrame(dense, 5);
  EXPECT_EQ(sparse.weight, 50.0f);
  EXPECT_EQ(sparse.vertexIndices, (std::vector<uint32_t>{1, 3}));
  EXPECT_EQ(sparse.deltaVertices, (std::vector<Vec3>{Vec3(0, 1, 0), Vec3(0)}));
  EXPECT_EQ(sparse.deltaNormals, (std::vector<Vec3>{Vec3(0), Vec3(0, 0, 1)}));
  EXPECT_TRUE(sparse.deltaTangents.empty());
  EXPECT_EQ(SparseFrame(sparse, 5), sparse);
  // Not sized to the mesh: left as it is, for Validate to name.
  EXPECT_EQ(SparseFrame(dense, 4), dense);
}

TEST(MeshTest, CombineMergedShiftsIndicesAndBonesWithoutTransforms) {
  auto a = Quad("a", 2, "smile", 1);
  auto b = Quad("b", 3, "blink", 2);
  b->vertices[0] = {5, 5, 5};
  Mesh out("out");
  const CombineInstance parts[] = {{a, 0}, {b, 0}};
  out.CombineMeshes(parts, true);

  ASSERT_EQ(out.VertexCount(), 8);
  EXPECT_EQ(out.vertices[4], Vec3(5, 5, 5));  // no transform applied
  ASSERT_EQ(out.SubMeshCount(), 1);
  EXPECT_EQ(out.GetSubMesh(0).indexCount, 12u);
  EXPECT_EQ(out.indices[6], 4u);  // b's indices moved past a's vertices
  ASSERT_EQ(out.bindposes.size(), 5u);
  EXPECT_EQ(out.boneWeights[5].boneIndex[0], 2 + 1);  // b's bone 1 after a's 2 bones
  // Each shape lists the vertices of the mesh that had it, at their new place.
  ASSERT_EQ(out.BlendShapeCount(), 2);
  const BlendShapeFrame& smile = out.blendShapes[0].frames[0];
  EXPECT_EQ(smile.vertexIndices, (std::vector<uint32_t>{0, 1, 2, 3}));
  EXPECT_EQ(smile.deltaVertices, std::vector<Vec3>(4, Vec3(1, 0, 0)));
  const BlendShapeFrame& blink = out.blendShapes[1].frames[0];
  EXPECT_EQ(blink.vertexIndices, (std::vector<uint32_t>{4, 5, 6, 7}));
  EXPECT_EQ(blink.deltaVertices, std::vector<Vec3>(4, Vec3(2, 0, 0)));
  EXPECT_EQ(out.Validate().Error(), "");
}

TEST(MeshTest, CombineSharesVerticesOfOneMeshAcrossItsSubMeshes) {
  auto a = Quad("a", 2, "", 0);
  a->subMeshes = {{0, 3}, {3, 3}};
  auto b = Quad("b", 1, "", 0);
  b->uv.clear();  // missing stream is filled with zeros
  Mesh out;
  const CombineInstance parts[] = {{a, 0}, {a, 1}, {b, -1}, {nullptr, 0}, {b, 4}};
  test::LogCapture log;
  out.CombineMeshes(parts, false);

  EXPECT_EQ(out.VertexCount(), 8);  // a once, b once
  EXPECT_EQ(out.bindposes.size(), 3u);
  ASSERT_EQ(out.SubMeshCount(), 3);
  EXPECT_EQ(out.GetSubMesh(1).indexStart, 3u);
  EXPECT_EQ(out.GetIndices(2)[0], 4u);
  ASSERT_EQ(out.uv.size(), 8u);
  EXPECT_EQ(out.uv[6], Vec2(0, 0));
  EXPECT_TRUE(log.Contains("entry 3 has no mesh"));
  EXPECT_TRUE(log.Contains("asks for sub-mesh 4"));
  EXPECT_EQ(out.Validate().Error(), "");
}

TEST(MeshTest, CombineIntoItselfKeepsTheInputIntact) {
  auto a = Quad("a", 1, "", 0);
  const CombineInstance parts[] = {{a, 0}, {a->Copy(), 0}};
  a->CombineMeshes(parts, true);
  EXPECT_EQ(a->VertexCount(), 8);
  EXPECT_EQ(a->Validate().Error(), "");
}

TEST(MeshTest, CombineOfNothingGivesAnEmptyMesh) {
  auto m = Quad("m", 1, "smile", 1);
  m->CombineMeshes({}, true);
  EXPECT_EQ(m->VertexCount(), 0);
  EXPECT_EQ(m->SubMeshCount(), 0);
  EXPECT_EQ(m->BlendShapeCount(), 0);
}

}  // namespace
}  // namespace engine
