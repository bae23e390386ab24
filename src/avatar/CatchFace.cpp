/*
 * Poses a head bone and 51 mesh weights at the end of each frame from the latest record in a
 * shared slot. Awake finds the renderer and Start the bones; Start then launches a routine that
 * chooses a path per frame. With all settings off, SetBlendShap applies the record directly;
 * otherwise ApplyLiving merges new records into recordPose_, mixes them with an idle pose by the
 * tracking share and hands the result to ApplyPose. Both paths find mesh shapes through the index
 * cache of BlendShapeIndex.
 */
#include "avatar/CatchFace.h"

#include <algorithm>
#include <string>

#include "avatar/FaceValues.h"
#include "engine/application.h"
#include "engine/game_object.h"
#include "frame/ClientLog.h"

namespace tavo {
namespace {

// The first descendant of `t` (depth first, `t` itself excluded) named
// `name` that carries a skinned mesh renderer.
engine::SkinnedMeshRenderer* FindSkinnedChild(engine::Transform* t, std::string_view name) {
  for (int i = 0; i < t->ChildCount(); ++i) {
    engine::Transform* child = t->GetChild(i);
    // A child with the right name but no renderer does not end the search: its own descendants are
    // tried next, before its siblings.
    if (child->gameObject()->Name() == name) {
      if (auto* r = child->gameObject()->GetComponent<engine::SkinnedMeshRenderer>()) return r;
    }
    if (auto* r = FindSkinnedChild(child, name)) return r;
  }
  return nullptr;
}

constexpr bool NamedAt(size_t i, std::string_view name) { return CatchFace::m_bsNameAll[i] == name; }
// Ties the FaceShape constants to their places in m_bsNameAll, so a reordered table fails the
// build instead of sending a weight to another shape.
static_assert(NamedAt(FaceShape::eyeBlink_L, "eyeBlink_L") && NamedAt(FaceShape::eyeLookDown_L, "eyeLookDown_L") &&
              NamedAt(FaceShape::eyeLookIn_L, "eyeLookIn_L") && NamedAt(FaceShape::eyeLookOut_L, "eyeLookOut_L") &&
              NamedAt(FaceShape::eyeLookUp_L, "eyeLookUp_L") && NamedAt(FaceShape::eyeBlink_R, "eyeBlink_R") &&
              NamedAt(FaceShape::eyeLookDown_R, "eyeLookDown_R") && NamedAt(FaceShape::eyeLookIn_R, "eyeLookIn_R") &&
              NamedAt(FaceShape::eyeLookOut_R, "eyeLookOut_R") && NamedAt(FaceShape::eyeLookUp_R, "eyeLookUp_R") &&
              NamedAt(FaceShape::jawOpen, "jawOpen") && NamedAt(FaceShape::mouthFunnel, "mouthFunnel") &&
              NamedAt(FaceShape::mouthLowerDown_L, "mouthLowerDown_L") &&
              NamedAt(FaceShape::mouthLowerDown_R, "mouthLowerDown_R"));
// TakeRecord and ApplyPose index pose.weights with CatchFace's count, so the two sizes must agree.
static_assert(FacePose::kWeightCount == CatchFace::kWeightCount);

}  // namespace

void CatchFace::Awake() {
  engine::SkinnedMeshRenderer* head = FindSkinnedChild(transform(), "SK_Head01");
  if (head == nullptr) head = FindSkinnedChild(transform(), "head");
  skinnedMeshRenderer = head;
  skinnedMesh = head != nullptr ? head->sharedMesh() : nullptr;
  // The array has no initializer, so this must run before BlendShapeIndex reads it.
  blendShapeI2IndexMap_.fill(kNotLooked);
}

void CatchFace::Start() {
  // A head bone set beforehand is kept, and oriangRoaHead is then left as it was set too.
  if (!headTrans) {
    headTrans = transform()->Find(kHeadBonePath);
    if (headTrans) oriangRoaHead = headTrans->LocalEulerAngles();
  }
  for (size_t i = 0; i < kBreathBonePaths.size(); ++i) breathBones_[i].bone = transform()->Find(kBreathBonePaths[i]);
  if (!lifeSeeded_) SetLifeSeed(gameObject()->Name());
  StartRoutine(ApplyAfterUpdates());
}

void CatchFace::SetLifeSeed(std::string_view key) {
  // Takes effect only before the first living frame, because ApplyLiving hands the seed on once.
  lifeSeed_ = FaceRandom::SeedOf(key);
  lifeSeeded_ = true;
}

void CatchFace::SetSpeakingVolume(float volume) {
  // Stamped with the same clock that ApplyLiving reads, so the age of a volume can be measured.
  speakingMouth_.SetVolume(volume, engine::Application::RealtimeSinceStartup());
}

engine::Routine CatchFace::ApplyAfterUpdates() {
  for (;;) {
    co_await engine::EndOfFrame{};
    // Asked again each frame, so the face can change path while it is running.
    const FaceLifeSettings& settings = FaceLife::Settings();
    if (settings.AllOff()) {
      // The local shared_ptr keeps this record alive while it is applied, even if another thread
      // stores a new one.
      const std::shared_ptr<const CatchFaceData> latest = m_FaceCatch->Load();
      SetBlendShap(latest.get());
    } else {
      ApplyLiving(settings);
    }
  }
}

void CatchFace::TakeRecord(const CatchFaceData& faceCatch, FacePose& pose) {
  const size_t angles = std::min(faceCatch.eulerAngles.size(), FacePose::kAngleCount);
  for (size_t a = 0; a < angles; ++a) {
    // An unusable value leaves the earlier one standing: over {0.3, 0.6}, a record of {-0.2} gives
    // {0, 0.6}.
    if (UsableFaceAngle(faceCatch.eulerAngles[a])) pose.angles[a] = faceCatch.eulerAngles[a];
  }
  const size_t weights = std::min(faceCatch.blendShapes.size(), kWeightCount);
  for (size_t i = 0; i < weights; ++i) {
    if (UsableFaceWeight(faceCatch.blendShapes[i])) pose.weights[i] = std::max(faceCatch.blendShapes[i], 0.0f);
  }
}

void CatchFace::ApplyLiving(const FaceLifeSettings& settings) {
  const double now = engine::Application::RealtimeSinceStartup();
  const float dt = engine::Application::DeltaTime();
  // Done here and not in Start, so the idle life begins at the first frame that uses it.
  if (!lifeStarted_) {
    idleLife_.Start(lifeSeed_, now);
    speakingMouth_.Start(lifeSeed_);
    lifeStarted_ = true;
  }

  // What the host stored since the last frame.
  const CatchFaceEntry entry = m_FaceCatch->LoadEntry();
  // Several records may arrive between two frames: with 5 seen and 8 stored, arrived is 3, though
  // only the latest is read.
  const uint64_t arrived = entry.stored - seenRecords_;
  seenRecords_ = entry.stored;
  const CatchFaceData* record = entry.record.get();
  // A record with both lists empty counts as no face data.
  const bool hasValues = record != nullptr && (!record->blendShapes.empty() || !record->eulerAngles.empty());
  if (arrived > 0 && record != nullptr) {
    WarnShortRecord(*record);
    WarnUnusableValues(*record);
  }
  if (arrived > 0 && hasValues) {
    TakeRecord(*record, recordPose_);
    hasRecordPose_ = true;
    // The smoother gets the merged pose, so values a record leaves out are already filled from
    // earlier ones.
    if (settings.smoothing) smoother_.Add(entry.arrival, recordPose_, arrived, settings.trackingTimeout);
  }
  // Old samples must not come back when smoothing is switched on again.
  if (!settings.smoothing) smoother_.Clear();

  // Face data is there: a record with values, recent enough when lost
  // tracking is watched; otherwise the last values hold, as without the setting.
  const bool tracked = settings.trackingLost ? hasValues && now - entry.arrival <= settings.trackingTimeout
                                             : hasRecordPose_;
  float share;
  if (settings.trackingLost) {
    share = presence_.Update(tracked, now, dt);
  } else {
    // Keeps presence_ in step without easing, so TrackingShare() still answers when lost tracking
    // is not watched.
    presence_.Snap(tracked);
    share = presence_.Share();
  }

  const bool hasIdle = settings.idleLife || settings.speakingMouth;
  // With no idle part switched on and no record so far, the head and weights are left untouched.
  if (hasIdle || hasRecordPose_) {
    FacePose tracks = recordPose_;
    if (settings.smoothing) smoother_.Sample(now, tracks);
    FacePose idle;
    if (settings.idleLife) idleLife_.Pose(now, idle);
    // Comes after the idle pose because it works on that same pose.
    if (settings.speakingMouth) speakingMouth_.Apply(now, dt, idle);
    // Missing shapes are reported for face data only, as without the settings.
    const bool fromRecords = hasRecordPose_ && share > 0.0f;
    // At either end one pose is applied alone; only a share in between, such as 0.25, needs the
    // mix.
    if (share >= 1.0f) {
      ApplyPose(tracks, fromRecords);
    } else if (share <= 0.0f) {
      ApplyPose(idle, fromRecords);
    } else {
      ApplyPose(FacePose::Mix(idle, tracks, share), fromRecords);
    }
  }
  // Does not depend on the share, so a tracked face breathes too.
  if (settings.idleLife) Breathe(now);
}

void CatchFace::ApplyPose(const FacePose& pose, bool fromRecords) {
  if (engine::Transform* head = headTrans.Get()) {
    engine::Vec3 headV3 = oriangRoaHead;
    // Starts from the stored rotation each time, so turns do not add up over frames: 0.5 rad on a
    // start of 10 degrees gives about 38.6.
    for (size_t a = 0; a < FacePose::kAngleCount; ++a) headV3[static_cast<int>(a)] += pose.angles[a] * engine::kRad2Deg;
    head->SetLocalEulerAngles(headV3);
  }
  engine::SkinnedMeshRenderer* r = skinnedMeshRenderer.Get();
  for (size_t i = 0; i < kWeightCount; ++i) {
    const int index = BlendShapeIndex(i);
    if (index < 0) {
      if (fromRecords && !missingReported_[i]) {
        missingReported_[i] = true;
        ClientLog::Instance().LogError("CatchFace: the head mesh has no blend shape " + std::string(blengshapStr) +
                                       std::string(m_bsNameAll[i]));
      }
      continue;
    }
    // Pose weights of 0..1 become mesh weights of 0..100, so 0.25 is set as 25.
    if (r != nullptr) r->SetBlendShapeWeight(index, std::max(pose.weights[i], 0.0f) * 100.0f);
  }
}

void CatchFace::Breathe(double now) {
  const engine::Quat breath =
      engine::QuatAngleAxis(static_cast<float>(idleLife_.BreathDegrees(now)), engine::Vec3(1.0f, 0.0f, 0.0f));
  for (BreathBone& b : breathBones_) {
    engine::Transform* t = b.bone.Get();
    if (t == nullptr) continue;
    // A bone nobody else moved since the last frame still carries the last
    // breath: it comes off before the new one goes on. An animated bone
    // brings its new pose.
    if (!b.wrote || t->localRotation != b.written) b.base = t->localRotation;
    // Multiplying on the right turns the bone about its own x axis.
    b.written = b.base * breath;
    b.wrote = true;
    t->localRotation = b.written;
  }
}

int CatchFace::BlendShapeIndex(size_t i) {
  int& index = blendShapeI2IndexMap_[i];
  if (index == kNotLooked) {
    const std::string name = std::string(blengshapStr) + std::string(m_bsNameAll[i]);
    index = skinnedMesh ? skinnedMesh->GetBlendShapeIndex(name) : -1;
    // Folds any negative answer to -1, so that a missing shape can't be mistaken for kNotLooked
    // (-2) and looked up again.
    if (index < 0) index = -1;
  }
  return index;
}

// Takes a weight already on the mesh's 0..100 scale. Unlike ApplyPose, it logs a missing shape on
// each call.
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
  // The user is marked only once something unusable turns up, so records before that are still
  // examined.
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
    // Angles the record lacks fall back to the start rotation, because the sum begins there on
    // each call.
    engine::Vec3 headV3 = oriangRoaHead;
    const size_t angles = std::min<size_t>(faceCatch->eulerAngles.size(), 3);
    for (size_t a = 0; a < angles; ++a) {
      if (UsableFaceAngle(faceCatch->eulerAngles[a])) headV3[static_cast<int>(a)] += faceCatch->eulerAngles[a] * engine::kRad2Deg;
    }
    head->SetLocalEulerAngles(headV3);
  }

  // Weights past the record's end are not written, so the mesh keeps their earlier values.
  const size_t weights = std::min(faceCatch->blendShapes.size(), kWeightCount);
  for (size_t i = 0; i < weights; ++i) {
    if (!UsableFaceWeight(faceCatch->blendShapes[i])) continue;
    const float w = std::max(faceCatch->blendShapes[i], 0.0f);
    SetWeight(i, w * 100.0f);
  }
}

// Leaves the slot and recordPose_ as they are, so the frame routine can pose the face again on its
// next pass.
void CatchFace::ResetSetBlendShap() {
  if (engine::Transform* head = headTrans.Get()) head->SetLocalEulerAngles(oriangRoaHead);
  for (size_t i = 0; i < kWeightCount; ++i) SetWeight(i, 0.0f);
}

}  // namespace tavo
