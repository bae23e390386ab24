// The player component on an avatar model: plays the avatar's idle, seat and
// group-photo clips on the model's animator, and keeps the player's record.
//
// Clips play through an override of the controller "PlayerAnimator" (from
// the default bundle "animation"), whose states are named like the clips they
// play. Each clip is loaded by name (type 12) from the scene's animation
// bundle when the scene switcher holds one, else from "animation", and put in
// place of the state's own clip; the state then starts. While clips load, the
// last request wins: an earlier clip arriving later is given back unused.
//
// Ownership: the controller and the clip in use are held through the
// resource manager and given back by OnRelease (and when the component is
// destroyed). Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/animation_clip.h"
#include "engine/assets/animator.h"
#include "engine/assets/animator_controller.h"
#include "engine/component.h"
#include "engine/object.h"
#include "frame/MessageRecords.h"
#include "resources/ResObject.h"

namespace tavo {

class Player final : public engine::Component {
  ENGINE_COMPONENT(Player)

 public:
  static constexpr std::string_view kControllerName = "PlayerAnimator";

  // The idle clip for a sex: "ani_idle_female" for 2, "ani_idle_male" otherwise.
  static std::string_view IdleClipName(int32_t sex);
  // The seat clip of a seat (1 to 6) and sex; empty for another seat.
  static std::string_view SeatClipName(int32_t seatID, int32_t sex);
  // The group-photo clip of a position (0 to 5); empty for another one.
  static std::string_view PoseClipName(int index);

  // Plays the clip `aniName` (loading it first).
  void PlayAnimator(std::string_view aniName);
  // The idle clip for `sex`.
  void PlayIdleAnimator(int32_t sex);
  // The seat clip of the record's seat and gender; an error line for a seat
  // without a clip.
  void PlaySeatAnimator();
  // The group-photo clip of position `index` (from 0); an error line for a
  // position without a clip.
  void PlayPoseAnimator(int index);
  // Keeps the player's record (seat, gender, name).
  void SetPlayerInfo(const PlayerInfo& record);
  const PlayerInfo& Info() const { return info_; }
  // Gives back the clip and the controller and stops playing; requests on
  // their way are given back when they arrive.
  void OnRelease();

  // The clip asked for last, and whether it plays.
  const std::string& RequestedClip() const { return wanted_; }
  bool IsPlaying() const { return !wanted_.empty() && playing_ == wanted_; }

  void Awake() override;
  void OnDestroy() override;

 private:
  void LoadController();
  void OnController(const ResObject& obj, uint64_t generation);
  void OnClip(const ResObject& obj, const std::string& name, uint64_t ticket);
  // Starts the wanted state once both the controller and its clip are here.
  void Apply();
  void GiveBackClip();

  engine::Handle<engine::Animator> animator_;
  PlayerInfo info_;
  std::shared_ptr<engine::AnimatorController> controller_;
  ResObject controllerHandOut_;
  std::shared_ptr<engine::AnimatorOverrideController> override_;
  std::shared_ptr<engine::AnimationClip> clip_;  // the loaded clip for wanted_
  ResObject clipHandOut_;
  std::string wanted_;
  std::string playing_;
  bool controllerLoading_ = false;
  // Tells current requests from ones made before the last PlayAnimator /
  // OnRelease.
  uint64_t ticket_ = 0;
  uint64_t generation_ = 0;
};

}  // namespace tavo
