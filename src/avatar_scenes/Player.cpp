#include "avatar_scenes/Player.h"

#include <string>
#include <string_view>

#include "core/GlobalValue.h"
#include "engine/game_object.h"
#include "frame/ClientLog.h"
#include "resources/ResourceMgr.h"
#include "scenes/SceneMgr.h"

namespace tavo {
namespace {

struct ClipBundle {
  std::string name;
  std::string folder;
};

// The scene's animation bundle when the switcher holds one, else the default.
ClipBundle ClipBundleNow() {
  const SceneMgr& scenes = SceneMgr::Instance();
  if (!scenes._szAnimABName.empty() && !scenes._szAnimABPath.empty()) {
    return {scenes._szAnimABName, scenes._szAnimABPath};
  }
  return {std::string(GlobalValue::AvatarAnimationBundle), {}};
}

// A seat's clip: the chair fixes where its hips sit, whatever the model's size.
bool IsSeatClip(std::string_view name) {
  for (const auto* clips : {&GlobalValue::ChatClipMaleNames, &GlobalValue::ChatClipFemaleNames}) {
    for (const std::string_view clip : *clips) {
      if (clip == name) return true;
    }
  }
  return false;
}

}  // namespace

std::string_view Player::IdleClipName(int32_t sex) {
  return sex == 2 ? GlobalValue::ChatClipFemaleIdleNames : GlobalValue::ChatClipMaleIdleNames;
}

std::string_view Player::SeatClipName(int32_t seatID, int32_t sex) {
  if (seatID < 1 || seatID > static_cast<int32_t>(GlobalValue::ChatClipMaleNames.size())) return {};
  const auto& clips = sex == 2 ? GlobalValue::ChatClipFemaleNames : GlobalValue::ChatClipMaleNames;
  return clips[static_cast<size_t>(seatID - 1)];
}

std::string_view Player::PoseClipName(int index) {
  if (index < 0 || index >= static_cast<int>(GlobalValue::ChatClipGroupPhoto.size())) return {};
  return GlobalValue::ChatClipGroupPhoto[static_cast<size_t>(index)];
}

void Player::Awake() {
  engine::Animator* animator = gameObject()->GetComponent<engine::Animator>();
  if (animator == nullptr) animator = gameObject()->AddComponent<engine::Animator>();
  animator_ = animator;
}

void Player::OnDestroy() { OnRelease(); }

void Player::SetPlayerInfo(const PlayerInfo& record) { info_ = record; }

void Player::PlayIdleAnimator(int32_t sex) { PlayAnimator(IdleClipName(sex)); }

void Player::PlaySeatAnimator() {
  const std::string_view clip = SeatClipName(info_.seatID, info_.gender);
  if (clip.empty()) {
    ClientLog::Instance().LogError("Player: no seat clip for seat " + std::to_string(info_.seatID));
    return;
  }
  PlayAnimator(clip);
}

void Player::PlayPoseAnimator(int index) {
  const std::string_view clip = PoseClipName(index);
  if (clip.empty()) {
    ClientLog::Instance().LogError("Player: no group-photo clip for position " + std::to_string(index));
    return;
  }
  PlayAnimator(clip);
}

void Player::PlayAnimator(std::string_view aniName) {
  if (aniName.empty()) return;
  wanted_ = std::string(aniName);
  const uint64_t ticket = ++ticket_;
  LoadController();
  const ClipBundle bundle = ClipBundleNow();
  const engine::Handle<Player> self(this);
  const std::string name = wanted_;
  ResourceMgr::Instance().LoadResourceAsync(
      name, TypeInts::AnimationClip,
      FinishLoadObjectHandler::FromCallable([self, name, ticket](ResObject obj, const ParamData*) {
        Player* player = self.Get();
        if (player == nullptr) {
          ResourceMgr::Instance().UnLoadResource(obj, TypeInts::AnimationClip);
          return;
        }
        player->OnClip(obj, name, ticket);
      }),
      bundle.name, bundle.folder);
}

void Player::LoadController() {
  if (controller_ || controllerLoading_) return;
  controllerLoading_ = true;
  const uint64_t generation = generation_;
  const engine::Handle<Player> self(this);
  ResourceMgr::Instance().LoadResourceAsync(
      kControllerName, TypeInts::AnimatorController,
      FinishLoadObjectHandler::FromCallable([self, generation](ResObject obj, const ParamData*) {
        Player* player = self.Get();
        if (player == nullptr) {
          ResourceMgr::Instance().UnLoadResource(obj, TypeInts::AnimatorController);
          return;
        }
        player->OnController(obj, generation);
      }),
      GlobalValue::AvatarAnimationBundle);
}

void Player::OnController(const ResObject& obj, uint64_t generation) {
  if (generation != generation_) {
    ResourceMgr::Instance().UnLoadResource(obj, TypeInts::AnimatorController);
    return;
  }
  controllerLoading_ = false;
  controller_ = obj.As<engine::AnimatorController>();
  controllerHandOut_ = obj;
  if (!controller_) {
    ClientLog::Instance().LogError("Player: \"" + std::string(kControllerName) + "\" is not an animator controller");
    return;
  }
  Apply();
}

void Player::OnClip(const ResObject& obj, const std::string& name, uint64_t ticket) {
  if (ticket != ticket_) {
    ResourceMgr::Instance().UnLoadResource(obj, TypeInts::AnimationClip);
    return;
  }
  GiveBackClip();
  clipHandOut_ = obj;
  clip_ = obj.As<engine::AnimationClip>();
  if (!clip_) {
    ClientLog::Instance().LogError("Player: \"" + name + "\" is not an animation clip");
    return;
  }
  Apply();
}

void Player::Apply() {
  engine::Animator* animator = animator_.Get();
  if (!controller_ || !clip_ || animator == nullptr) return;
  const engine::AnimatorState* state = controller_->FindState(wanted_);
  if (state == nullptr) {
    ClientLog::Instance().LogError("Player: the controller \"" + std::string(kControllerName) + "\" has no state " +
                                   wanted_);
    return;
  }
  override_ = std::make_shared<engine::AnimatorOverrideController>(controller_, std::string(kControllerName));
  override_->SetClip(state->clip ? std::string_view(state->clip->Name()) : std::string_view(wanted_), clip_);
  animator->SetRuntimeAnimatorController(override_);
  animator->scalePositions = !IsSeatClip(wanted_);
  animator->Play(wanted_);
  playing_ = wanted_;
}

void Player::GiveBackClip() {
  if (clipHandOut_.InstanceId() != 0) ResourceMgr::Instance().UnLoadResource(clipHandOut_, TypeInts::AnimationClip);
  clipHandOut_ = ResObject();
  clip_.reset();
}

void Player::OnRelease() {
  ++ticket_;
  ++generation_;
  controllerLoading_ = false;
  wanted_.clear();
  playing_.clear();
  if (engine::Animator* animator = animator_.Get()) animator->SetRuntimeAnimatorController(nullptr);
  override_.reset();
  GiveBackClip();
  if (controllerHandOut_.InstanceId() != 0) {
    ResourceMgr::Instance().UnLoadResource(controllerHandOut_, TypeInts::AnimatorController);
  }
  controllerHandOut_ = ResObject();
  controller_.reset();
}

}  // namespace tavo
