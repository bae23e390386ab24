#include <gtest/gtest.h>

#include <cmath>

#include "engine/assets/skinned_mesh_renderer.h"
#include "engine/player_loop.h"
#include "engine/render/camera_math.h"
#include "engine/render/graphics.h"
#include "engine/render/render_settings.h"
#include "render_scene_support.h"

namespace engine::render {
namespace {

constexpr float kPi = 3.14159265f;

// A UV sphere of radius r, clockwise front faces seen from outside.
std::shared_ptr<Mesh> Sphere(float r, int rings, int segments, const std::string& name) {
  auto m = std::make_shared<Mesh>(name);
  for (int i = 0; i <= rings; ++i) {
    const float v = static_cast<float>(i) / static_cast<float>(rings);
    const float theta = v * kPi;  // 0 at the top
    for (int j = 0; j <= segments; ++j) {
      const float u = static_cast<float>(j) / static_cast<float>(segments);
      const float phi = u * 2.0f * kPi;
      const Vec3 n(std::sin(theta) * std::sin(phi), std::cos(theta), -std::sin(theta) * std::cos(phi));
      m->vertices.push_back(n * r);
      m->normals.push_back(n);
      m->uv.push_back({u, v});
    }
  }
  const auto row = static_cast<uint32_t>(segments + 1);
  for (uint32_t i = 0; i < static_cast<uint32_t>(rings); ++i) {
    for (uint32_t j = 0; j < static_cast<uint32_t>(segments); ++j) {
      const uint32_t a = i * row + j;
      const uint32_t b = a + 1;
      const uint32_t c = a + row;
      const uint32_t d = c + 1;
      m->indices.insert(m->indices.end(), {a, b, d, a, d, c});
    }
  }
  return m;
}

// A face: a head sphere whose front-lower vertices (the mouth) move down and
// back with "jawOpen"; "eyeBlink_L" moves the upper-left front. Skinned to one
// head bone.
std::shared_ptr<Mesh> Face() {
  auto m = Sphere(0.5f, 32, 48, "face");
  BlendShape jaw{"jawOpen", {BlendShapeFrame{}}};
  BlendShape blink{"eyeBlink_L", {BlendShapeFrame{}}};
  jaw.frames[0].deltaVertices.assign(m->vertices.size(), Vec3(0.0f));
  jaw.frames[0].deltaNormals.assign(m->vertices.size(), Vec3(0.0f));
  blink.frames[0].deltaVertices.assign(m->vertices.size(), Vec3(0.0f));
  for (size_t i = 0; i < m->vertices.size(); ++i) {
    const Vec3 p = m->vertices[i];
    const float front = -p.z;  // towards the camera at -Z
    if (front > 0.3f && p.y < -0.1f && p.y > -0.35f && std::abs(p.x) < 0.2f) {
      const float k = (0.2f - std::abs(p.x)) * 5.0f;
      jaw.frames[0].deltaVertices[i] = Vec3(0.0f, -0.06f, 0.12f) * k;
      // The opened mouth faces down and in: it takes less light.
      jaw.frames[0].deltaNormals[i] = Vec3(0.0f, -1.2f, 1.0f) * k;
    }
    if (front > 0.3f && p.y > 0.1f && p.x < -0.05f && p.x > -0.3f) {
      blink.frames[0].deltaVertices[i] = Vec3(0.0f, -0.03f, 0.0f);
    }
  }
  m->blendShapes = {jaw, blink};
  m->boneWeights.assign(m->vertices.size(), BoneWeight{{0, 0, 0, 0}, {1, 0, 0, 0}});
  m->bindposes = {Mat4(1.0f)};
  return m;
}

// A vertical column of two bones (0 below y = 1, 1 above), blended in between.
std::shared_ptr<Mesh> Column() {
  // Ten stacked boxes, so the bend has vertices to blend.
  auto out = std::make_shared<Mesh>("column");
  for (int k = 0; k < 10; ++k) {
    auto seg = test::BoxMesh({0.3f, 0.2f, 0.3f});
    const auto base = static_cast<uint32_t>(out->vertices.size());
    for (size_t i = 0; i < seg->vertices.size(); ++i) {
      const Vec3 p = seg->vertices[i] + Vec3(0.0f, 0.1f + 0.2f * static_cast<float>(k), 0.0f);
      out->vertices.push_back(p);
      out->normals.push_back(seg->normals[i]);
      out->uv.push_back(seg->uv[i]);
      const float t = std::clamp((p.y - 0.8f) / 0.4f, 0.0f, 1.0f);
      out->boneWeights.push_back(BoneWeight{{0, 1, 0, 0}, {1.0f - t, t, 0, 0}});
    }
    for (uint32_t idx : seg->indices) out->indices.push_back(base + idx);
  }
  // Bind poses: bone 0 at the origin, bone 1 at y = 1.
  out->bindposes = {Mat4(1.0f), glm::inverse(TRS({0, 1, 0}, Quat(1, 0, 0, 0), Vec3(1.0f)))};
  return out;
}

class SkinnedRender : public test::GlesTest {
 protected:
  SkinnedRender() {
    width_ = 240;
    height_ = 320;
  }
  Image Frame() {
    PlayerLoop::RunFrame();
    Image img;
    EXPECT_TRUE(Graphics::Current()->ReadBack(img));
    return img;
  }
  // The face in front of a camera under a sun, skinned to its own object, in
  // a plain skin material of `color`.
  static SkinnedMeshRenderer* LitFace(const std::shared_ptr<Mesh>& face, Vec4 color) {
    test::AddCamera({0, 0, -1.6f}, {0, 0, 0});
    test::AddSun({30, 20, 0}, LightShadows::None)->intensity = 0.8f;
    GameObject* head = GameObject::Create("head");
    auto* smr = head->AddComponent<SkinnedMeshRenderer>();
    smr->SetSharedMesh(face);
    smr->bones = {head->transform()};
    smr->sharedMaterials = {test::ColorMaterial(test::ContentShader("Skin_SSS"), color)};
    return smr;
  }
};

TEST_F(SkinnedRender, JawOpenChangesTheMouthRegionOnly) {
  Camera* cam = test::AddCamera({0, 0, -1.6f}, {0, 0, 0});
  test::AddSun({30, 20, 0}, LightShadows::None)->intensity = 0.8f;
  GameObject* head = GameObject::Create("head");
  GameObject* bone = GameObject::Create("Head", head->transform());
  auto* smr = head->AddComponent<SkinnedMeshRenderer>();
  auto face = Face();
  smr->SetSharedMesh(face);
  smr->bones = {bone->transform()};
  auto skin = test::ColorMaterial(test::ContentShader("Skin_SSS"), {0.95f, 0.75f, 0.65f, 1}, "face_sss_m");
  skin->SetFloat("_Curvature", 0.6f);
  skin->SetColor("_SubsurfaceColor", {0.9f, 0.3f, 0.2f, 1});
  skin->SetFloat("_Roughness", 0.5f);
  skin->SetColor("_SpecularColor", {0.3f, 0.3f, 0.3f, 1});
  smr->sharedMaterials = {skin};

  const Image neutral = Frame();
  const int jaw = face->GetBlendShapeIndex("jawOpen");
  smr->SetBlendShapeWeight(jaw, 100.0f);
  const Image open = Frame();
  test::ExpectMatchesGolden(open, "face_jaw_open");

  // The mouth region on screen: the triangles that have a vertex jawOpen moves,
  // before and after the move, plus a margin.
  const auto& delta = face->blendShapes[0].frames[0];
  Vec2 lo(1e9f);
  Vec2 hi(-1e9f);
  for (size_t t = 0; t + 2 < face->indices.size(); t += 3) {
    bool moved = false;
    for (size_t k = 0; k < 3; ++k) {
      const uint32_t v = face->indices[t + k];
      moved = moved || delta.deltaVertices[v] != Vec3(0.0f) || delta.deltaNormals[v] != Vec3(0.0f);
    }
    if (!moved) continue;
    for (size_t k = 0; k < 3; ++k) {
      const uint32_t v = face->indices[t + k];
      for (const Vec3& p : {face->vertices[v], face->vertices[v] + delta.deltaVertices[v]}) {
        const Vec3 s = WorldToScreenPoint(*cam, p);
        lo = glm::min(lo, Vec2(s));
        hi = glm::max(hi, Vec2(s));
      }
    }
  }
  const int margin = 4;
  const glm::ivec4 box = test::DiffBox(neutral, open, 6);
  ASSERT_LE(box.x, box.z) << "jawOpen at 1 changed nothing";
  // DiffBox rows count from the top; screen points from the bottom.
  EXPECT_GE(box.x, static_cast<int>(lo.x) - margin);
  EXPECT_LE(box.z, static_cast<int>(hi.x) + margin);
  EXPECT_GE(box.y, height_ - static_cast<int>(hi.y) - margin);
  EXPECT_LE(box.w, height_ - static_cast<int>(lo.y) + margin);

  // Back to neutral: the frame is the neutral one again.
  smr->SetBlendShapeWeight(jaw, 0.0f);
  const test::DiffStats back = test::Compare(Frame(), neutral, 0);
  EXPECT_EQ(back.maxAbs, 0);
}

// What reaches the GPU is what changed: a steady frame sends no uniform and
// uploads nothing; new weights upload the band of vertices they move; the
// pictures are those of a frame drawn from scratch.
TEST_F(SkinnedRender, FramesSendOnlyWhatChanged) {
  auto face = Face();
  auto* smr = LitFace(face, {0.9f, 0.7f, 0.6f, 1});
  const int jaw = face->GetBlendShapeIndex("jawOpen");
  smr->SetBlendShapeWeight(jaw, 50.0f);
  const Image first = Frame();
  const FrameCounters fresh = Graphics::Current()->LastFrameCounters();
  EXPECT_GT(fresh.uniformCalls, 0u);
  EXPECT_GT(fresh.bytesUploaded, 0u);

  const Image steady = Frame();
  const FrameCounters same = Graphics::Current()->LastFrameCounters();
  EXPECT_EQ(test::Compare(steady, first, 0).maxAbs, 0);
  EXPECT_EQ(same.uniformCalls, 0u);
  EXPECT_GT(same.uniformsSkipped, 0u);
  EXPECT_EQ(same.bytesUploaded, 0u);
  EXPECT_EQ(same.programBinds, 1u);
  EXPECT_GT(same.drawCalls, 0u);
  // At least the screen written (no effect runs: the frame goes straight to it).
  const auto pixels = static_cast<uint64_t>(width_) * static_cast<uint64_t>(height_);
  EXPECT_GE(same.targetBytesWritten, pixels * 4);

  smr->SetBlendShapeWeight(jaw, 100.0f);
  Frame();
  const FrameCounters moved = Graphics::Current()->LastFrameCounters();
  const uint64_t wholeStreams = face->vertices.size() * 2 * sizeof(Vec3);
  EXPECT_GT(moved.bytesUploaded, 0u);
  EXPECT_LT(moved.bytesUploaded * 2, wholeStreams) << "only the mouth's band of vertices";
  EXPECT_EQ(moved.uniformCalls, 0u);  // the weights go through the vertex buffers

  // On the GPU, once the frames in use are packed, new weights are a uniform
  // and nothing is uploaded.
  RenderSettings::SetBlendShapeMode(BlendShapeMode::Gpu);
  Frame();
  smr->SetBlendShapeWeight(jaw, 60.0f);
  Frame();
  const FrameCounters gpu = Graphics::Current()->LastFrameCounters();
  RenderSettings::SetBlendShapeMode(BlendShapeMode::Cpu);
  EXPECT_EQ(gpu.bytesUploaded, 0u);
  EXPECT_EQ(gpu.uniformCalls, 1u) << "the factors";
}

// An edit in place reaches the picture once the mesh is marked modified: its
// GPU copy and its blend-shape deformation start from the new vertices, as a
// fresh mesh with the same data would.
TEST_F(SkinnedRender, MarkedEditsInPlaceAreDrawn) {
  auto face = Face();
  auto* smr = LitFace(face, {0.9f, 0.7f, 0.6f, 1});
  const int jaw = face->GetBlendShapeIndex("jawOpen");
  smr->SetBlendShapeWeight(jaw, 60.0f);
  const Image before = Frame();

  for (Vec3& v : face->vertices) v.x *= 1.4f;
  face->MarkModified();
  const Image wider = Frame();
  EXPECT_GT(test::Compare(wider, before, 0).maxAbs, 0);
  EXPECT_GE(Graphics::Current()->LastFrameCounters().bytesUploaded, face->vertices.size() * sizeof(Vec3));

  smr->SetSharedMesh(face->Copy());
  smr->SetBlendShapeWeight(jaw, 60.0f);
  EXPECT_EQ(test::Compare(Frame(), wider, 0).maxAbs, 0);
}

// The two places blend shapes can be applied draw the same face.
TEST_F(SkinnedRender, GpuAndCpuBlendShapesDrawTheSameFace) {
  auto* smr = LitFace(Face(), {0.95f, 0.75f, 0.65f, 1});
  smr->SetBlendShapeWeight(0, 70.0f);
  smr->SetBlendShapeWeight(1, 100.0f);
  RenderSettings::SetBlendShapeMode(BlendShapeMode::Cpu);
  const Image cpu = Frame();
  RenderSettings::SetBlendShapeMode(BlendShapeMode::Gpu);
  // The blink alone first, then the jaw beside it: the deltas are packed again.
  smr->SetBlendShapeWeight(0, 0.0f);
  Frame();
  smr->SetBlendShapeWeight(0, 70.0f);
  const Image gpu = Frame();
  smr->SetBlendShapeWeight(0, 0.0f);
  smr->SetBlendShapeWeight(1, 0.0f);
  const Image gpu_neutral = Frame();
  RenderSettings::SetBlendShapeMode(BlendShapeMode::Cpu);
  const Image cpu_neutral = Frame();
  const test::DiffStats d = test::Compare(cpu, gpu, 3);
  EXPECT_EQ(d.fractionOver, 0.0) << "max difference " << d.maxAbs;
  EXPECT_EQ(test::Compare(cpu_neutral, gpu_neutral, 3).fractionOver, 0.0);
  EXPECT_GT(test::Compare(cpu, cpu_neutral, 3).fractionOver, 0.0) << "the weights changed nothing";
}

TEST_F(SkinnedRender, BentColumnFollowsItsUpperBone) {
  test::AddCamera({0, 1.0f, -4.0f}, {0, 0, 0});
  Light* sun = test::AddSun({40, 30, 0}, LightShadows::None);
  auto lit = test::ContentShader("SceneLitLux");
  test::AddMesh("Floor", test::BoxMesh({4, 0.1f, 4}), {test::ColorMaterial(lit, {0.5f, 0.5f, 0.55f, 1})},
                {0, -0.05f, 0});
  GameObject* figure = GameObject::Create("figure");
  GameObject* lower = GameObject::Create("lower", figure->transform());
  GameObject* upper = GameObject::Create("upper", lower->transform());
  upper->transform()->localPosition = {0, 1, 0};
  auto* smr = figure->AddComponent<SkinnedMeshRenderer>();
  smr->SetSharedMesh(Column());
  smr->bones = {lower->transform(), upper->transform()};
  smr->sharedMaterials = {test::ColorMaterial(lit, {0.2f, 0.6f, 0.9f, 1})};

  const Image straight = Frame();
  upper->transform()->SetLocalEulerAngles({0, 0, -60});  // roll: the top leans to +X (screen right)
  const Image bent = Frame();
  EXPECT_EQ(Graphics::Current()->LastFrameCounters().bytesUploaded, 2 * sizeof(Vec4))
      << "only the bone that moved is sent: its rotation, and its translation with its scale";
  // The lower half (below the joint, on screen below row ~ the joint's) does not move.
  const glm::ivec4 box = test::DiffBox(straight, bent, 24);
  ASSERT_LE(box.x, box.z);
  const Vec3 joint = WorldToScreenPoint(*Camera::Main(), {0, 0.75f, 0});
  EXPECT_LE(box.w, height_ - static_cast<int>(joint.y)) << "pixels below the joint changed";
  // The top moved right: the bent frame has column colour right of the straight column.
  EXPECT_GT(box.z, width_ / 2 + 20);
  // With its shadow, against the checked picture.
  sun->shadows = LightShadows::Soft;
  test::ExpectMatchesGolden(Frame(), "skinned_column_bent");
}

// Whatever a bone's pose holds (a rotation, one scale for all axes, a stretch
// along one axis, a mirror), the skinned column is drawn where a plain mesh
// renderer draws the same vertices skinned on the CPU.
TEST_F(SkinnedRender, PosesDrawWhereTheirCpuSkinnedVerticesAre) {
  struct Pose {
    const char* what;
    Vec3 euler;
    Vec3 scale;
  };
  const Pose poses[] = {
      {"a rotation", {0, 0, -40}, {1, 1, 1}},
      {"a rotation and one scale", {0, 0, -40}, {1.3f, 1.3f, 1.3f}},
      {"a stretch along one axis", {0, 0, -40}, {1.6f, 1, 1}},
      {"a mirror", {0, 0, -40}, {-1, 1, 1}},
  };
  test::AddCamera({0, 1.0f, -4.0f}, {0, 0, 0});
  test::AddSun({40, 30, 0}, LightShadows::None);
  auto material = test::ColorMaterial(test::ContentShader("SceneLitLux"), {0.2f, 0.6f, 0.9f, 1});
  const auto column = Column();
  GameObject* figure = GameObject::Create("figure");
  GameObject* lower = GameObject::Create("lower", figure->transform());
  GameObject* upper = GameObject::Create("upper", lower->transform());
  upper->transform()->localPosition = {0, 1, 0};
  auto* smr = figure->AddComponent<SkinnedMeshRenderer>();
  smr->SetSharedMesh(column);
  smr->bones = {lower->transform(), upper->transform()};
  smr->sharedMaterials = {material};
  GameObject* plain = test::AddMesh("cpu skinned", nullptr, {material}, {0, 0, 0});
  plain->SetActive(false);
  const Image straight = Frame();

  for (const Pose& pose : poses) {
    SCOPED_TRACE(pose.what);
    upper->transform()->SetLocalEulerAngles(pose.euler);
    upper->transform()->localScale = pose.scale;
    figure->SetActive(true);
    plain->SetActive(false);
    const Image gpu = Frame();
    ASSERT_GT(test::Compare(gpu, straight, 24).fractionOver, 0.01) << "the pose moved nothing";

    const Mat4 skin[2] = {lower->transform()->LocalToWorldMatrix() * column->bindposes[0],
                          upper->transform()->LocalToWorldMatrix() * column->bindposes[1]};
    auto skinned = std::make_shared<Mesh>("cpu skinned");
    skinned->uv = column->uv;
    skinned->indices = column->indices;
    for (size_t i = 0; i < column->vertices.size(); ++i) {
      const BoneWeight& w = column->boneWeights[i];
      const Mat4 m = skin[w.boneIndex[0]] * w.weight[0] + skin[w.boneIndex[1]] * w.weight[1];
      skinned->vertices.push_back(Vec3(m * Vec4(column->vertices[i], 1.0f)));
      skinned->normals.push_back(glm::normalize(glm::mat3(m) * column->normals[i]));
    }
    plain->GetComponent<MeshFilter>()->sharedMesh = skinned;
    figure->SetActive(false);
    plain->SetActive(true);
    const test::DiffStats d = test::Compare(Frame(), gpu, 8);
    EXPECT_LT(d.fractionOver, 0.001) << "max difference " << d.maxAbs;
  }
}

}  // namespace
}  // namespace engine::render
