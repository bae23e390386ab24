/*
 * Checks that baking weighted blend shapes into a mesh adds their deltas to positions, normals and
 * tangents. A quick routine is held against a plain reference on random meshes, then against sums
 * worked out in the test. Baking changes the mesh it is given, so each test that needs the old
 * values copies the mesh first. The last test covers delta streams whose length does not match the
 * mesh.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "avatar/FaceShapeBake.h"

namespace tavo {
namespace {

using engine::Vec3;
using engine::Vec4;

// A mesh of `n` vertices with `shapes` dense random shapes.
std::shared_ptr<engine::Mesh> RandomHead(int n, int shapes, uint32_t seed) {
  // A fixed seed gives the same mesh on each run, so a failure can be repeated.
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> d(-1.0f, 1.0f);
  auto m = std::make_shared<engine::Mesh>("head");
  for (int v = 0; v < n; ++v) {
    m->vertices.push_back({d(rng), d(rng), d(rng)});
    m->normals.push_back({d(rng), d(rng), d(rng)});
    // Every third vertex gets a handedness of -1, so both signs occur and a bake that touches w is
    // noticed.
    m->tangents.push_back({d(rng), d(rng), d(rng), v % 3 == 0 ? -1.0f : 1.0f});
  }
  for (int s = 0; s < shapes; ++s) {
    engine::BlendShapeFrame f;
    for (int v = 0; v < n; ++v) {
      f.deltaVertices.push_back({d(rng), d(rng), d(rng)});
      f.deltaNormals.push_back({d(rng), d(rng), d(rng)});
      f.deltaTangents.push_back({d(rng), d(rng), d(rng)});
    }
    m->blendShapes.push_back({"s" + std::to_string(s), {f}});
  }
  return m;
}

TEST(FaceShapeBake, FastPathMatchesTheReference) {
  auto fast = RandomHead(1001, 9, 7);
  // Every third shape sparse (a quarter of the vertices), as bundles hold
  // them, between dense ones.
  for (size_t s = 1; s < 9; s += 3) {
    engine::BlendShapeFrame& f = fast->blendShapes.Mutable()[s].frames[0];
    for (size_t v = 0; v < f.deltaVertices.size(); ++v) {
      // Vertices 0, 4, 8 up to 1000 keep their deltas, which makes the 251 indices expected below.
      // Shapes 1, 4 and 7 are treated this way.
      if (v % 4 == 0) continue;
      f.deltaVertices[v] = f.deltaNormals[v] = f.deltaTangents[v] = Vec3(0.0f);
    }
    f = engine::SparseFrame(f, fast->vertices.size());
    ASSERT_EQ(f.vertexIndices.size(), 251u);
  }
  auto ref = fast->Copy();
  // More entries than one pass takes, some skipped, over a length that is not
  // a multiple of the vector width.
  std::vector<BakeEntry> entries = {{0, 0.5f}, {3, 1.0f}, {8, 0.01f}, {4, 0.0f}, {3, 0.25f}, {-1, 1.0f}, {9, 1.0f}};
  // With these, shape 3 is listed three times, with 1.0, 0.25 and 0.4, and both routines must
  // treat the repeats alike. Indices -1 and 9 lie outside the nine shapes.
  for (int s = 0; s < 9; ++s) entries.push_back({s, 0.1f * static_cast<float>(s + 1)});
  BakeBlendShapes(*fast, entries);
  BakeBlendShapesReference(*ref, entries);
  ASSERT_EQ(fast->vertices.size(), ref->vertices.size());
  for (size_t v = 0; v < fast->vertices.size(); ++v) {
    EXPECT_NEAR(glm::distance(fast->vertices[v], ref->vertices[v]), 0.0f, 1e-5f) << v;
    EXPECT_NEAR(glm::distance(fast->normals[v], ref->normals[v]), 0.0f, 1e-5f) << v;
    EXPECT_NEAR(glm::distance(fast->tangents[v], ref->tangents[v]), 0.0f, 1e-5f) << v;
  }
}

TEST(FaceShapeBake, AddsWeightedDeltasAndKeepsTangentHandedness) {
  auto mesh = RandomHead(5, 2, 3);
  const auto before = mesh->Copy();
  const std::vector<Vec3>* oldBuffer = &mesh->vertices;
  // Address of the elements, as opposed to the vector that holds them: the vector must stay in
  // place while its storage is replaced.
  const Vec3* oldData = mesh->vertices.data();
  BakeBlendShapes(*mesh, std::vector<BakeEntry>{{1, 0.5f}});
  // The deltas come from the copy, so the expected sums do not depend on what the bake left in the
  // mesh.
  const engine::BlendShapeFrame& f = before->blendShapes[1].frames[0];
  for (size_t v = 0; v < 5; ++v) {
    EXPECT_NEAR(glm::distance(mesh->vertices[v], before->vertices[v] + 0.5f * f.deltaVertices[v]), 0.0f, 1e-6f);
    EXPECT_NEAR(glm::distance(mesh->normals[v], before->normals[v] + 0.5f * f.deltaNormals[v]), 0.0f, 1e-6f);
    EXPECT_NEAR(glm::distance(Vec3(mesh->tangents[v]), Vec3(before->tangents[v]) + 0.5f * f.deltaTangents[v]), 0.0f, 1e-6f);
    // Compared exactly: w is the handedness sign and takes no part in the weighted sum.
    EXPECT_EQ(mesh->tangents[v].w, before->tangents[v].w);
  }
  // Written back as new buffers, so a renderer holding the mesh sees the change.
  EXPECT_EQ(&mesh->vertices, oldBuffer);
  EXPECT_NE(mesh->vertices.data(), oldData);
  // The shapes themselves are untouched.
  EXPECT_EQ(mesh->blendShapes, before->blendShapes);
}

TEST(FaceShapeBake, StreamsThatDoNotFitChangeNothing) {
  auto mesh = RandomHead(4, 1, 5);
  // Shape 0 now has no normal deltas and three tangent deltas for four vertices. Those two streams
  // are ignored while its positions still apply, and the shape without frames adds nothing.
  mesh->blendShapes.Mutable()[0].frames[0].deltaNormals.clear();
  mesh->blendShapes.Mutable()[0].frames[0].deltaTangents.resize(3);
  mesh->blendShapes.push_back({"empty", {}});
  const auto before = mesh->Copy();
  BakeBlendShapes(*mesh, std::vector<BakeEntry>{{0, 1.0f}, {1, 1.0f}});
  EXPECT_NE(mesh->vertices, before->vertices);
  EXPECT_EQ(mesh->normals, before->normals);
  EXPECT_EQ(mesh->tangents, before->tangents);

  // A mesh without normals or tangents bakes positions only.
  auto bare = RandomHead(4, 1, 6);
  bare->normals.clear();
  bare->tangents.clear();
  BakeBlendShapes(*bare, std::vector<BakeEntry>{{0, 1.0f}});
  EXPECT_TRUE(bare->normals.empty());
  EXPECT_TRUE(bare->tangents.empty());
  // The bake must not add streams the mesh never had, and the result must still pass the mesh's
  // own validation.
  EXPECT_TRUE(bare->Validate().Ok()) << bare->Validate().Error();
}

}  // namespace
}  // namespace tavo
