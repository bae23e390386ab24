#include "avatar/CatchFace.h"

#include <algorithm>
#include <string>

#include "avatar/FaceValues.h"
#include "engine/game_object.h"
#include "frame/ClientLog.h"

namespace tavo {
namespace {

// The first descendant of `t` (depth first, `t` itself excluded) named
// `name` that carries a skinned mesh renderer.
engine::SkinnedMeshRenderer* FindSkinnedChild(engine::Transform* t, std::string_view name) {
  for (int i = 0; i < t->ChildCount(); ++i) {
    engine::Transform* child = t->GetChild(i);
    if (child->gameObject()->Name() == name) {
      if (auto* r = child->gameObject()->GetComponent<engine::SkinnedMeshRenderer>()) return r;
    }
    if (auto* r = FindSkinnedChild(child, name)) return r;
  }
  return nullptr;
}

}  // namespace

void CatchFace::Awake() {
  engine::SkinnedMeshRenderer* head = FindSkinnedChild(transform(), "SK_Head01");
  if (head == nullptr) head = FindSkinnedChild(transform(), "head");
  skinnedMeshRenderer = head;
  skinnedMesh = head != nullptr ? head->sharedMesh() : nullptr;
  blendShapeI2IndexMap_.fill(kNotLooked);
}

void CatchFace::Start() {
  if (!headTrans) {
    headTrans = transform()->Find(kHeadBonePath);
    if (headTrans) oriangRoaHead = headTrans->LocalEulerAngles();
  }
  StartRoutine(ApplyAfterUpdates());
}

engine::Routine CatchFace::ApplyAfterUpdates() {
  for (;;) {
    co_await engine::EndOfFrame{};
    const std::shared_ptr<const CatchFaceData> latest = m_FaceCatch->Load();
    SetBlendShap(latest.get());
  }
}

int CatchFace::BlendShapeIndex(size_t i) {
  int& index = blendShapeI2IndexMap_[i];
  if (index == kNotLooked) {
    const std::string name = std::string(blengshapStr) + std::string(m_bsNameAll[i]);
    index = skinnedMesh ? skinnedMesh->GetBlendShapeIndex(name) : -1;
    if (index < 0) index = -1;
  }
  return index;
}

void CatchFace::SetWeight(size_t i, float weight) {
  const int index = BlendShapeIndex(i);
  if (index < 0) {
    ClientLog::Instance().LogError("CatchFace: the head mesh has no blend shape " + std::string(blengshapStr) +
                                   std::string(m_bsNameAll[i]));
    return;
  }
  if (engine::SkinnedMeshRenderer* r = skinnedMeshRenderer.Get()) r->SetBlendShapeWeight(index, weight);
}

void CatchFace::WarnShortRecord(const CatchFaceData& faceCatch) {
  if (faceCatch.blendShapes.size() >= kWeightCount && faceCatch.eulerAngles.size() >= 3) return;
  if (warnedUsers_.count(faceCatch.userID) != 0) return;
  warnedUsers_.insert(faceCatch.userID);
  ClientLog::Instance().LogWarning("CatchFace: face data of user \"" + faceCatch.userID + "\" has " +
                                   std::to_string(faceCatch.blendShapes.size()) + " of 51 weights and " +
                                   std::to_string(faceCatch.eulerAngles.size()) +
                                   " of 3 euler angles; the missing values are skipped");
}

void CatchFace::WarnUnusableValues(const CatchFaceData& faceCatch) {
  if (warnedUnusableUsers_.count(faceCatch.userID) != 0) return;
  const std::string unusable = UnusableFaceValues(faceCatch);
  if (unusable.empty()) return;
  warnedUnusableUsers_.insert(faceCatch.userID);
  ClientLog::Instance().LogWarning("CatchFace: face data of user \"" + faceCatch.userID +
                                   "\" holds values that are no number or beyond a full turn, skipped: " + unusable);
}

void CatchFace::SetBlendShap(const CatchFaceData* faceCatch) {
  if (faceCatch == nullptr) return;
  WarnShortRecord(*faceCatch);
  WarnUnusableValues(*faceCatch);

  // Head rotation: the record's angles (radians) on top of the start rotation.
  if (engine::Transform* head = headTrans.Get()) {
    engine::Vec3 headV3 = oriangRoaHead;
    const size_t angles = std::min<size_t>(faceCatch->eulerAngles.size(), 3);
    for (size_t a = 0; a < angles; ++a) {
      if (UsableFaceAngle(faceCatch->eulerAngles[a])) headV3[static_cast<int>(a)] += faceCatch->eulerAngles[a] * engine::kRad2Deg;
    }
    head->SetLocalEulerAngles(headV3);
  }

  const size_t weights = std::min(faceCatch->blendShapes.size(), kWeightCount);
  for (size_t i = 0; i < weights; ++i) {
    if (!UsableFaceWeight(faceCatch->blendShapes[i])) continue;
    const float w = std::max(faceCatch->blendShapes[i], 0.0f);
    SetWeight(i, w * 100.0f);
  }
}

void CatchFace::ResetSetBlendShap() {
  if (engine::Transform* head = headTrans.Get()) head->SetLocalEulerAngles(oriangRoaHead);
  for (size_t i = 0; i < kWeightCount; ++i) SetWeight(i, 0.0f);
}

}  // namespace tavo
