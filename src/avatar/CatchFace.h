// Face driving of one avatar model: the latest face record of the host turns
// the head bone and sets the 51 expression weights of the head mesh, once a
// frame, after all frame updates (so a record stored before a frame's updates
// shows in that frame). The same record is applied again on frames without
// new data.
//
// On creation the component finds the head renderer: the first descendant
// named "SK_Head01", else "head", that carries a skinned mesh renderer. Before
// its first frame it finds the head bone at "root/Hips/Spine/Spine1/Spine2/
// Neck/Head" and keeps its local euler angles as the start rotation.
//
// Applying a record: the head's local rotation becomes the start rotation
// plus the record's euler angles (radians, x y z); each weight i (0..50, in
// the order of m_bsNameAll) times 100 goes to the shape "blendShape1." +
// name i, a negative weight as 0. A shape the mesh lacks is skipped with an
// error line naming it. A record with fewer than 51 weights or 3 angles is
// applied as far as it goes, with one warning per user id; extra values are
// ignored. A value that is no number, an angle beyond ±2π, or a weight too
// large to scale is skipped like a missing one, with a warning of its own
// naming the user and the values (once per user id; FaceValues.h).
//
// The living face (FaceLifeSettings, each part on by default): instead of
// the latest record as it stands, the face shows the records smoothed on the
// module clock (FaceRecordSmoother), eases to its idle pose when tracking is
// lost and back when records return (FaceTrackingPresence), blinks, glances,
// sways and breathes on its own (FaceIdleLife) and moves its mouth with the
// chat room's speaking volume (FaceSpeakingMouth) while there is no face
// data; where face data is present it wins. A shape the mesh lacks is then
// reported once, when face data drives the face. With every setting off the
// face applies the latest record as described above, exactly.
//
// Threads: SetFaceCatch (and anything holding the slot) may store records
// from any thread; everything else runs on the main thread.
#pragma once

#include <array>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "avatar/CatchFaceSlot.h"
#include "avatar/FaceIdleLife.h"
#include "avatar/FaceLifeSettings.h"
#include "avatar/FacePose.h"
#include "avatar/FaceSmoothing.h"
#include "avatar/FaceSpeakingMouth.h"
#include "avatar/FaceTrackingPresence.h"
#include "engine/assets/mesh.h"
#include "engine/assets/skinned_mesh_renderer.h"
#include "engine/component.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "engine/transform.h"
#include "frame/MessageRecords.h"
#include "names/face_tables.h"

namespace tavo {

class CatchFace final : public engine::Component {
  ENGINE_COMPONENT(CatchFace)

 public:
  static constexpr size_t kWeightCount = 51;
  // The host's weight vector, index 0 to 50 (the right frown before the left;
  // names/expressions.txt).
  static constexpr const std::array<std::string_view, kWeightCount>& m_bsNameAll = kExpressionNames;
  // The prefix of every expression shape in the head mesh.
  static constexpr std::string_view blengshapStr = "blendShape1.";
  static constexpr std::string_view kHeadBonePath = "root/Hips/Spine/Spine1/Spine2/Neck/Head";
  // The upper spine bones that breathe.
  static constexpr std::array<std::string_view, 2> kBreathBonePaths = {"root/Hips/Spine/Spine1",
                                                                       "root/Hips/Spine/Spine1/Spine2"};

  // The head's renderer and its mesh (found on creation).
  engine::Handle<engine::SkinnedMeshRenderer> skinnedMeshRenderer;
  std::shared_ptr<engine::Mesh> skinnedMesh;
  // The head bone and its local euler angles (degrees) at start.
  engine::Handle<engine::Transform> headTrans;
  engine::Vec3 oriangRoaHead{0.0f};

  // The slot the latest record sits in; the scene managers hand it to the
  // host's thread. Shared, so it outlives the component for a late writer.
  const std::shared_ptr<CatchFaceSlot>& FaceSlot() const { return m_FaceCatch; }
  // Makes `faceCatch` the latest record. Any thread.
  void SetFaceCatch(std::shared_ptr<const CatchFaceData> faceCatch) { m_FaceCatch->Store(std::move(faceCatch)); }
  // Applies a record now; nothing for nullptr.
  void SetBlendShap(const CatchFaceData* faceCatch);
  // The head back at its start rotation, every expression weight at 0.
  void ResetSetBlendShap();

  // The mesh shape index of weight i, -1 when the mesh lacks it (looked up
  // once, on first use).
  int BlendShapeIndex(size_t i);

  // The seed of the face's own life (blink phase, glances, speaking rhythm),
  // from something stable about the avatar: the scene managers give the
  // user id. Without one the model's name is used. Before the first frame.
  void SetLifeSeed(std::string_view key);
  // The chat room's speaking volume of this avatar's user (0 to 1), as of
  // now; it fades out unless a newer one comes within
  // FaceSpeakingMouth::kLevelHold.
  void SetSpeakingVolume(float volume);
  // The share of face data in what the face shows (0: idle, 1: the records).
  float TrackingShare() const { return presence_.Share(); }

  void Awake() override;
  void Start() override;

 private:
  static constexpr int kNotLooked = -2;

  engine::Routine ApplyAfterUpdates();
  void SetWeight(size_t i, float weight);
  void WarnShortRecord(const CatchFaceData& faceCatch);
  void WarnUnusableValues(const CatchFaceData& faceCatch);
  // One frame of the living face.
  void ApplyLiving(const FaceLifeSettings& settings);
  // The record's values over the pose of the records before (missing or
  // unusable values keep theirs; negative weights count as 0).
  static void TakeRecord(const CatchFaceData& faceCatch, FacePose& pose);
  // A shape the mesh lacks is reported once, when the pose comes from face data.
  void ApplyPose(const FacePose& pose, bool fromRecords);
  void Breathe(double now);

  std::shared_ptr<CatchFaceSlot> m_FaceCatch = std::make_shared<CatchFaceSlot>();
  // Weight index -> mesh shape index; kNotLooked until first use.
  std::array<int, kWeightCount> blendShapeI2IndexMap_;
  // Users whose short records were reported already.
  std::set<std::string, std::less<>> warnedUsers_;
  // Users whose records with unusable values were reported already.
  std::set<std::string, std::less<>> warnedUnusableUsers_;

  // The living face.
  uint64_t lifeSeed_ = 0;
  bool lifeSeeded_ = false;
  bool lifeStarted_ = false;
  uint64_t seenRecords_ = 0;  // the slot's record count at the last frame
  FacePose recordPose_;       // the latest record's values
  bool hasRecordPose_ = false;
  FaceRecordSmoother smoother_;
  FaceTrackingPresence presence_;
  FaceIdleLife idleLife_;
  FaceSpeakingMouth speakingMouth_;
  std::array<bool, kWeightCount> missingReported_{};
  struct BreathBone {
    engine::Handle<engine::Transform> bone;
    engine::Quat base{1.0f, 0.0f, 0.0f, 0.0f};     // the rotation without the breath
    engine::Quat written{1.0f, 0.0f, 0.0f, 0.0f};  // what the last frame set
    bool wrote = false;
  };
  std::array<BreathBone, kBreathBonePaths.size()> breathBones_;
};

}  // namespace tavo
