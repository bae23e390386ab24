// Face shaping: config.json read into the face-shape buffers, the two bone
// passes and the baking of the weights into the avatar's own head mesh.
#include <algorithm>
#include <string>
#include <vector>

#include "avatar/Avatar.h"
#include "avatar/FaceShapeBake.h"
#include "core/GlobalValue.h"
#include "frame/ClientLog.h"

namespace tavo {
namespace {

// Below this a face-shape weight bakes nothing (compared as a float, so a
// file's 0.01 bakes).
constexpr float kMinBakeWeight = 0.01f;
// Rotation vectors are in radians; the bone turns by minus their length in degrees.
constexpr float kAxisToDegrees = -57.29578f;

// The index of a bone in the face-bone table, or -1.
int FaceBoneIndex(std::string_view name) {
  const auto& names = Avatar::_boneNames;
  const auto it = std::find(names.begin(), names.end(), name);
  return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

// Calls f(bone, v) for each face bone of the head renderer that the pass
// moves, v being the bone's triple with x mirrored.
template <class F>
void ForEachShapedBone(engine::SkinnedMeshRenderer* head, std::span<const float> data, F f) {
  if (head == nullptr) return;
  const int count = static_cast<int>(data.size() / 3);
  for (const auto& handle : head->bones) {
    engine::Transform* bone = handle.Get();
    if (bone == nullptr) continue;
    const std::string& name = bone->gameObject()->Name();
    const int a = FaceBoneIndex(name);
    if (a < 0 || a >= count || name == "Neck" || name == "Head") continue;
    const size_t i = static_cast<size_t>(3 * a);
    f(*bone, engine::Vec3(-data[i], data[i + 1], data[i + 2]));
  }
}

std::vector<float> Padded(const std::vector<float>& v) {
  std::vector<float> out = v;
  if (out.size() < 3) out.resize(3, 0.0f);
  return out;
}

}  // namespace

bool Avatar::UpdateBoneData(std::string_view jsonPath) {
  const engine::Result<std::string> text = StreamReaderJsonFromPath(jsonPath);
  if (!text) {
    ClientLog::Instance().LogError("LoadModel Error:cannot read " + std::string(jsonPath) + " : " + text.Error());
    return false;
  }
  const engine::Result<AvatarShape> parsed = ParseAvatarShape(*text);
  if (!parsed) {
    ClientLog::Instance().LogError("LoadModel Error:cannot parse " + std::string(jsonPath) + " : " + parsed.Error());
    return false;
  }
  const AvatarShape& shape = *parsed;
  const std::array<float, 71> weights = shape.blend_shapes.Weights();
  shapList.assign(weights.begin(), weights.end());
  bonePosList.clear();
  boneRoaList.clear();
  std::apply([&](const auto&... m) { (bonePosList.push_back(Padded(shape.joint_offset.*(m.field))), ...); },
             Joint_Offset::JsonMembers());
  std::apply([&](const auto&... m) { (boneRoaList.push_back(Padded(shape.joint_rotation.*(m.field))), ...); },
             Joint_Offset::JsonMembers());
  const auto offsets = shape.joint_offset.Triples();
  const auto rotations = shape.joint_rotation.Triples();
  for (size_t i = 0; i < 16; ++i) {
    for (size_t k = 0; k < 3; ++k) {
      bonePostList_1[3 * i + k] = offsets[i][k];
      boneRoaList_1[3 * i + k] = rotations[i][k];
    }
  }
  return true;
}

void Avatar::UpdateFaceShape() {
  UpdateBonesOffset(bonePostList_1);
  UpdateBonesByAxis(boneRoaList_1);
  TestBlendShape(shapList);
}

void Avatar::UpdateBonesOffset(std::span<const float> data) {
  ForEachShapedBone(HeadRenderer(), data, [](engine::Transform& bone, const engine::Vec3& v) { bone.localPosition += v; });
}

void Avatar::UpdateBonesByAxis(std::span<const float> data) {
  ForEachShapedBone(HeadRenderer(), data, [this](engine::Transform& bone, const engine::Vec3& v) {
    bone.localRotation = engine::QuatAngleAxis(glm::length(v) * kAxisToDegrees, v);
    cacheOffset = v;
  });
}

void Avatar::TestBlendShape(std::span<const float> shape) {
  // Only the avatar's own copy is baked: the shared mesh belongs to every avatar.
  if (!cacheHeadMesh) return;
  engine::Mesh& mesh = *cacheHeadMesh;
  std::vector<BakeEntry> entries;
  const size_t n = std::min(shape.size(), m_bsNameAll.size());
  for (size_t i = 0; i < n; ++i) {
    const float w = shape[i];
    if (w < kMinBakeWeight) continue;
    const int index = mesh.GetBlendShapeIndex(std::string(GlobalValue::FaceBlendShapeStr) + std::string(m_bsNameAll[i]));
    if (index < 0) continue;
    entries.push_back({index, w});
  }
  BakeBlendShapes(mesh, entries);
}

void Avatar::SetFaceBlendShape(std::span<const float> shape) {
  engine::SkinnedMeshRenderer* head = HeadRenderer();
  if (head == nullptr || !head->sharedMesh()) return;
  const size_t n = std::min(shape.size(), m_bsNameAll.size());
  for (size_t i = 0; i < n; ++i) {
    const int index =
        head->sharedMesh()->GetBlendShapeIndex(std::string(GlobalValue::FaceBlendShapeStr) + std::string(m_bsNameAll[i]));
    if (index >= 0) head->SetBlendShapeWeight(index, shape[i] * 100.0f);
  }
}

}  // namespace tavo
