/*
 * Checks blend shapes applied from sparse deltas against a plain dense computation, and then the
 * shortcuts that avoid needless work. RandomFace makes the test meshes, SparseBlendShapes holds
 * their deltas without the zeros, and a BlendShapeJob adds them, weighted, to the base vertices
 * and normals. A job remembers what it applied last, so the order of its Apply calls matters and
 * it must be given the same output arrays each time. DenseReference keeps no state and gives the
 * expected result.
 */
#include "engine/render/blend_shapes.h"

#include <gtest/gtest.h>

#include <random>

namespace engine::render {
namespace {

// The dense reference: every shape, every vertex, frames interpolated.
void DenseReference(const Mesh& m, const std::vector<float>& weights, std::vector<Vec3>& pos,
                    std::vector<Vec3>& nrm) {
  pos = m.vertices;
  nrm = m.normals;
  // Stops at the shorter of the two lists, so surplus weights have no effect.
  for (size_t s = 0; s < m.blendShapes.size() && s < weights.size(); ++s) {
    const auto& frames = m.blendShapes[s].frames;
    const float w = weights[s];
    if (frames.empty() || w == 0.0f) continue;
    // (frame, factor) pairs as the contract says.
    std::vector<std::pair<size_t, float>> use;
    // Up to the first frame the shape grows in a line from the base: with a frame at 50, a weight
    // of 25 gives the factor 0.5. A single frame is scaled this way for any weight.
    if (frames.size() == 1 || w <= frames[0].weight) {
      use.push_back({0, w / frames[0].weight});
    } else {
      // Finds the segment that holds w and stays on the last one when w is past the end. With
      // frames at 50 and 100, a weight of 150 gives t = 2 and the factors -1 and 2, so deltas of 1
      // and 3 add up to 5.
      size_t k = 1;
      while (k + 1 < frames.size() && w > frames[k].weight) ++k;
      const float t = (w - frames[k - 1].weight) / (frames[k].weight - frames[k - 1].weight);
      use.push_back({k - 1, 1.0f - t});
      use.push_back({k, t});
    }
    for (auto [f, k] : use) {
      for (size_t v = 0; v < pos.size(); ++v) {
        // An empty array means that the frame leaves positions or normals alone; otherwise it must
        // have an entry for each vertex.
        if (!frames[f].deltaVertices.empty()) pos[v] += frames[f].deltaVertices[v] * k;
        if (!frames[f].deltaNormals.empty()) nrm[v] += frames[f].deltaNormals[v] * k;
      }
    }
  }
}

// The same arguments build the same mesh again, which a later test uses to get a dense twin of a
// sparse mesh.
std::shared_ptr<Mesh> RandomFace(int vertices, int shapes, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  auto mesh = std::make_shared<Mesh>("face");
  Mesh& m = *mesh;
  for (int i = 0; i < vertices; ++i) {
    m.vertices.push_back({u(rng), u(rng), u(rng)});
    m.normals.push_back({0, 0, -1});
  }
  for (int s = 0; s < shapes; ++s) {
    BlendShape b{"shape" + std::to_string(s), {}};
    const int frames = s % 7 == 3 ? 3 : 1;  // a few shapes with in-between frames
    for (int f = 0; f < frames; ++f) {
      BlendShapeFrame fr;
      // Three frames land at about 33.3, 66.7 and 100; a lone frame sits at 100.
      fr.weight = 100.0f * static_cast<float>(f + 1) / static_cast<float>(frames);
      fr.deltaVertices.assign(static_cast<size_t>(vertices), Vec3(0.0f));
      fr.deltaNormals.assign(static_cast<size_t>(vertices), Vec3(0.0f));
      // Each shape moves about a tenth of the vertices.
      for (int v = 0; v < vertices; ++v) {
        if (rng() % 10 == 0) {
          fr.deltaVertices[static_cast<size_t>(v)] = {u(rng) * 0.1f, u(rng) * 0.1f, u(rng) * 0.1f};
          fr.deltaNormals[static_cast<size_t>(v)] = {u(rng) * 0.1f, 0, 0};
        }
      }
      b.frames.push_back(fr);
    }
    m.blendShapes.push_back(b);
  }
  return mesh;
}

TEST(BlendShapes, SparseApplicationMatchesTheDenseReference) {
  const auto mesh = RandomFace(2000, 51, 7);
  const Mesh& m = *mesh;
  const SparseBlendShapes sparse(m);
  // Seven of the 51 shapes have three frames, which makes 65 frames. A tenth of 2000 vertices in
  // each gives about 13,000 deltas, below the bound of 20,400; with the zeros kept there would be
  // 130,000.
  EXPECT_LT(sparse.DeltaCount(), static_cast<size_t>(2000 * 51 / 5)) << "zero deltas must not be kept";
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> w(0.0f, 100.0f);
  // One job and one pair of outputs serve all rounds, so anything left over from the previous
  // weights would show as a difference.
  BlendShapeJob job;
  std::vector<Vec3> pos(2000);
  std::vector<Vec3> nrm(2000);
  // Several weight vectors in a row: dense, sparse (some zero), out-of-range shapes ignored.
  for (int round = 0; round < 6; ++round) {
    // Two more weights than the mesh has shapes.
    std::vector<float> weights(53);
    for (auto& x : weights) x = (rng() % 3 == 0) ? 0.0f : w(rng);
    std::vector<Vec3> ref_pos;
    std::vector<Vec3> ref_nrm;
    DenseReference(m, weights, ref_pos, ref_nrm);
    job.Apply(sparse, weights, m.vertices, m.normals, pos, nrm);
    for (size_t v = 0; v < pos.size(); ++v) {
      ASSERT_NEAR(glm::length(pos[v] - ref_pos[v]), 0.0f, 1e-4f) << "round " << round << " vertex " << v;
      ASSERT_NEAR(glm::length(nrm[v] - ref_nrm[v]), 0.0f, 1e-4f);
    }
  }
}

TEST(BlendShapes, AllZeroWeightsRestoreTheBaseOnceAndThenDoNothing) {
  const auto mesh = RandomFace(500, 51, 11);
  const Mesh& m = *mesh;
  const SparseBlendShapes sparse(m);
  BlendShapeJob job;
  std::vector<Vec3> pos(500);
  std::vector<Vec3> nrm(500);
  std::vector<float> weights(51, 40.0f);
  EXPECT_TRUE(job.Apply(sparse, weights, m.vertices, m.normals, pos, nrm));
  // The outputs still hold the deformed face, so this call has work to do although no shape is
  // active.
  std::fill(weights.begin(), weights.end(), 0.0f);
  EXPECT_TRUE(job.Apply(sparse, weights, m.vertices, m.normals, pos, nrm)) << "the base must be restored";
  EXPECT_EQ(pos, m.vertices);
  EXPECT_EQ(nrm, m.normals);
  EXPECT_FALSE(job.Apply(sparse, weights, m.vertices, m.normals, pos, nrm)) << "nothing to do, nothing to upload";
  // A fresh job writes the base even for zero weights (its output was never written).
  BlendShapeJob fresh;
  // 9 lies outside the mesh's range of -1 to 1, so an entry the job failed to write would stand
  // out.
  std::vector<Vec3> p2(500, Vec3(9.0f));
  std::vector<Vec3> n2(500, Vec3(9.0f));
  EXPECT_TRUE(fresh.Apply(sparse, weights, m.vertices, m.normals, p2, n2));
  EXPECT_EQ(p2, m.vertices);
}

TEST(BlendShapes, UnchangedWeightsDoNothingAndChangesNameTheirVertexRange) {
  const auto mesh = RandomFace(800, 10, 5);
  // Sparse, as a mesh read from a bundle holds them: used as they are, no copy.
  for (BlendShape& shape : mesh->blendShapes.Mutable()) {
    for (BlendShapeFrame& f : shape.frames) f = SparseFrame(f, 800);
  }
  const Mesh& m = *mesh;
  const SparseBlendShapes sparse(m);
  EXPECT_TRUE(sparse.SharedWith(m));
  EXPECT_FALSE(SparseBlendShapes(*RandomFace(800, 10, 5)).SharedWith(m));
  BlendShapeJob job;
  std::vector<Vec3> pos(800);
  std::vector<Vec3> nrm(800);
  std::vector<float> weights(10, 0.0f);
  weights[2] = 30.0f;
  ASSERT_TRUE(job.Apply(sparse, weights, m.vertices, m.normals, pos, nrm));
  EXPECT_EQ(job.ChangedRange(), (std::pair<size_t, size_t>{0, 800})) << "a first application writes everything";
  EXPECT_FALSE(job.Apply(sparse, weights, m.vertices, m.normals, pos, nrm)) << "same weights, nothing to upload";
  const std::vector<Vec3> before = pos;
  // One shape goes out while another comes in. The range must cover both, because the vertices of
  // the shape that ends have to move back to the base.
  weights[2] = 0.0f;
  weights[6] = 50.0f;
  ASSERT_TRUE(job.Apply(sparse, weights, m.vertices, m.normals, pos, nrm));
  const auto [first, end] = job.ChangedRange();
  for (size_t v = 0; v < 800; ++v) {
    if (v < first || v >= end) {
      EXPECT_EQ(pos[v], before[v]) << "vertex " << v << " outside the range changed";
    }
  }
  // Shapes 2 and 6 have one frame each, so these lists name every vertex that may change. Front
  // and back serve as smallest and largest index, and the range excludes its end, hence the + 1.
  const auto& f2 = sparse.Shapes()[2].frames[0].vertexIndices;
  const auto& f6 = sparse.Shapes()[6].frames[0].vertexIndices;
  EXPECT_EQ(first, std::min(f2.front(), f6.front()));
  EXPECT_EQ(end, std::max(f2.back(), f6.back()) + 1u);
}

TEST(BlendShapes, FrameInterpolationTable) {
  // One shape with frames at 50 (delta 1) and 100 (delta 3) on one vertex.
  Mesh m("one");
  m.vertices = {Vec3(0.0f)};
  BlendShape b{"s", {}};
  b.frames.push_back({50.0f, {Vec3(1, 0, 0)}, {}, {}});
  b.frames.push_back({100.0f, {Vec3(3, 0, 0)}, {}, {}});
  m.blendShapes = {b};
  const SparseBlendShapes sparse(m);
  struct Case {
    float weight;
    float x;
  };
  // At 75 the weight is halfway between the frames, so x = 0.5 * 1 + 0.5 * 3 = 2.
  const Case cases[] = {{0, 0}, {25, 0.5f}, {50, 1}, {75, 2}, {100, 3}, {150, 5}};  // past the last frame the last segment goes on
  for (const auto& c : cases) {
    // A new job for each case, so that no result depends on the weight before it.
    BlendShapeJob job;
    std::vector<Vec3> pos(1);
    // Stands for both the base normals and their output: a mesh without normals is accepted.
    std::vector<Vec3> none;
    const std::vector<float> w = {c.weight};
    job.Apply(sparse, w, m.vertices, none, pos, none);
    EXPECT_NEAR(pos[0].x, c.x, 1e-5f) << "weight " << c.weight;
  }
}

}  // namespace
}  // namespace engine::render
