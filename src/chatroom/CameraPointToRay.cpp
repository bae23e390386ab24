/*
 * Moves the chat room camera between its home pose, a player's close-up and the group-photo point,
 * driven by room events and by the user's presses. Update feeds touch or mouse input into Began,
 * Moved and Ended, which decide between a drag that turns the camera and a tap that looks for an
 * avatar. A tap does not move the camera directly: it fires the click event, which comes back
 * through OnClickPlayer like a click on a name tag. The state decides which of these inputs count,
 * and close-ups are reported to ChatRoomMgr as they begin and end.
 */
#include "chatroom/CameraPointToRay.h"

#include <algorithm>
#include <cmath>

#include "chatroom/ChatRoomMgr.h"
#include "core/EventMgr.h"
#include "engine/assets/camera.h"
#include "engine/assets/mesh_renderer.h"
#include "engine/game_object.h"
#include "engine/input/input.h"
#include "engine/render/camera_math.h"
#include "engine/render/raycast.h"
#include "engine/tween/tween.h"
#include "engine/ui/event_system.h"
#include "frame/ClientLog.h"

namespace tavo {
namespace {

constexpr engine::tween::Ease kEase = engine::tween::Ease::InOutCirc;

}  // namespace

// The camera must already stand at its home pose, and the points must be set after this call,
// since it clears them.
void CameraPointToRay::Init() {
  malePoints_.clear();
  femalePoints_.clear();
  hasPhotoPoint_ = false;
  homePosition_ = transform()->Position();
  homeRotation_ = transform()->Rotation();
  yaw_ = 0.0f;
  state_ = State::Home;
  focused_.clear();
  press_ = Press{};
  Listen(true);
}

// The handlers hold a raw pointer to this component, so they have to leave the event manager
// before it is gone.
void CameraPointToRay::OnDestroy() { Listen(false); }

void CameraPointToRay::Listen(bool on) {
  if (listening_ == on) return;
  listening_ = on;
  EventMgr& events = EventMgr::Instance();
  // Built anew on each call from the same object and methods, so that the handler given to
  // UnRegisterEvent equals the one registered before.
  const std::pair<EEventType, HandleEvent> handlers[] = {
      {EEventType::CHATROOM_CLICKPLAYER, HandleEvent(this, &CameraPointToRay::OnClickPlayer)},
      {EEventType::CHATROOM_CLOSESCENEFEATURE, HandleEvent(this, &CameraPointToRay::OnCloseSceneFeature)},
      {EEventType::CHATROOM_POSEBEGIN, HandleEvent(this, &CameraPointToRay::OnPoseBegin)},
      {EEventType::CHATROOM_POSEEND, HandleEvent(this, &CameraPointToRay::OnPoseEnd)},
  };
  for (const auto& [type, handler] : handlers) {
    if (on) {
      events.RegisterEvent(type, handler);
    } else {
      events.UnRegisterEvent(type, handler);
    }
  }
}

// Both lists grow together, so one index names the same seat in either of them.
void CameraPointToRay::SetCameraPoint(const engine::Vec3& malePosition, const engine::Vec3& maleAngles,
                                      const engine::Vec3& femalePosition, const engine::Vec3& femaleAngles) {
  malePoints_.push_back({malePosition, maleAngles});
  femalePoints_.push_back({femalePosition, femaleAngles});
}

void CameraPointToRay::SetPhotoCameraPoint(const engine::Vec3& position, const engine::Vec3& angles) {
  photoPoint_ = {position, angles};
  hasPhotoPoint_ = true;
}

engine::Quat CameraPointToRay::HomeRotation() const {
  // The yaw stands on the left, so it turns about the world's up axis after the home rotation. A
  // camera that looks down keeps its tilt while it turns.
  return engine::QuatAngleAxis(yaw_, engine::kUp) * homeRotation_;
}

void CameraPointToRay::MoveTo(const engine::Vec3& position, const engine::Quat& rotation) {
  engine::tween::DOMove(transform(), position, kMoveSeconds, kEase);
  engine::tween::DORotateQuaternion(transform(), rotation, kMoveSeconds, kEase);
}

void CameraPointToRay::MoveToPlayer(const std::string& playerId) {
  if (state_ == State::Pose) return;
  ChatRoomMgr& room = ChatRoomMgr::Instance();
  const PlayerInfo* record = room.GetPlayerById(playerId);
  // A record alone is not enough: the player also needs an entry in m_PlayerDic whose handle still
  // leads to a live object. This fails while the avatar is still loading.
  if (record == nullptr || room.m_PlayerDic.count(playerId) == 0 || !room.m_PlayerDic.at(playerId)) {
    ClientLog::Instance().LogError("CameraPointToRay: " + playerId + " is not seated");
    return;
  }
  const std::vector<CameraPoint>& points = record->gender == 2 ? femalePoints_ : malePoints_;
  // Seats count from 1 and points from 0, so seat 3 uses entry 2. A seat of 0 gives -1 and is
  // refused below.
  const int index = record->seatID - 1;
  if (index < 0 || index >= static_cast<int>(points.size())) {
    ClientLog::Instance().LogError("CameraPointToRay: no close-up point for seat " + std::to_string(record->seatID));
    return;
  }
  // A repeated click on the same avatar neither restarts the move nor reports again. A click on
  // another player goes from close-up to close-up directly, without a report of false in between.
  if (state_ == State::CloseUp && focused_ == playerId) return;
  const CameraPoint& point = points[static_cast<size_t>(index)];
  MoveTo(point.position, engine::QuatFromEuler(point.eulerAngles));
  state_ = State::CloseUp;
  focused_ = playerId;
  room.UpdateFeature(true, playerId);
}

void CameraPointToRay::MoveBack() {
  // Closing the scene feature while at home or in the pose changes nothing, so a group photo is
  // not interrupted by it.
  if (state_ != State::CloseUp) return;
  // Home includes the yaw the user dragged to, so the view returns as it was before the close-up.
  MoveTo(homePosition_, HomeRotation());
  state_ = State::Home;
  focused_.clear();
  ChatRoomMgr::Instance().UpdateFeature(false, std::nullopt);
}

void CameraPointToRay::OnClickPlayer(std::any param) {
  // any_cast matches the exact type, so the event must carry a plain Player*, as Tap sends it. A
  // payload that is neither this nor a PlayerInfo is ignored.
  if (Player* const* player = std::any_cast<Player*>(&param)) {
    const std::string id = ChatRoomMgr::Instance().GetIdByPlayer(*player);
    if (!id.empty()) MoveToPlayer(id);
    return;
  }
  if (const auto* info = std::any_cast<PlayerInfo>(&param)) {
    // A name tag: its player in close-up goes back, another one comes close.
    if (state_ == State::CloseUp && focused_ == info->id) {
      MoveBack();
    } else {
      MoveToPlayer(info->id);
    }
  }
}

void CameraPointToRay::OnCloseSceneFeature(std::any) { MoveBack(); }

void CameraPointToRay::OnPoseBegin(std::any) {
  // Without a photo point the state does not change, so the matching OnPoseEnd does nothing
  // either.
  if (!hasPhotoPoint_) return;
  // The close-up ends here without MoveBack, so its end must be reported here; OnPoseEnd goes home
  // without a report.
  if (state_ == State::CloseUp) ChatRoomMgr::Instance().UpdateFeature(false, std::nullopt);
  focused_.clear();
  state_ = State::Pose;
  MoveTo(photoPoint_.position, engine::QuatFromEuler(photoPoint_.eulerAngles));
}

void CameraPointToRay::OnPoseEnd(std::any) {
  if (state_ != State::Pose) return;
  state_ = State::Home;
  MoveTo(homePosition_, HomeRotation());
}

// Input ------------------------------------------------------------------------

void CameraPointToRay::Update() {
  if (engine::Input::TouchCount() > 0) {
    const engine::Touch touch = engine::Input::GetTouch(0);
    switch (touch.phase) {
      case engine::TouchPhase::Began:
        Began(touch.position);
        break;
      case engine::TouchPhase::Moved:
        Moved(touch.position);
        break;
      case engine::TouchPhase::Ended:
        Ended(touch.position);
        break;
      case engine::TouchPhase::Canceled:
        press_ = Press{};
        break;
      case engine::TouchPhase::Stationary:
        break;
    }
    // While a finger is down the mouse is not read, so one press is not handled twice where the
    // platform also reports touches as mouse input.
    return;
  }
  const engine::Vec2 mouse = engine::Input::MousePosition();
  if (engine::Input::GetMouseButtonDown()) {
    Began(mouse);
  } else if (engine::Input::GetMouseButtonUp()) {
    Ended(mouse);
  } else if (engine::Input::GetMouseButton() && mouse != press_.last) {
    Moved(mouse);
  }
}

void CameraPointToRay::Began(engine::Vec2 position) {
  press_.down = true;
  press_.start = press_.last = position;
  press_.dragging = false;
  // Decided once, where the press begins: a press that starts on the UI neither turns the camera
  // nor taps, even if it slides off.
  press_.onUi = engine::ui::RaycastUi(position) != nullptr;
}

void CameraPointToRay::Moved(engine::Vec2 position) {
  if (!press_.down) return;
  const float dx = position.x - press_.last.x;
  press_.last = position;
  // Measured from the start of the press and not reset until the press ends, so a finger that
  // wanders off and returns is still no tap.
  if (glm::length(position - press_.start) > kTapSlop) press_.dragging = true;
  if (!press_.dragging || press_.onUi || state_ != State::Home) return;
  // 40 pixels turn the camera by 6 degrees, and 200 pixels reach the limit from the middle. Steps
  // taken within the slop are not made up later: after two steps of 12 pixels only the second
  // counts, 1.8 degrees, so the view does not jump when the drag begins.
  const float yaw = std::clamp(yaw_ + dx * kDragDegreesPerPixel, -kDragLimit, kDragLimit);
  if (yaw == yaw_) return;
  yaw_ = yaw;
  // A move home may still be running and would overwrite the pose set below, so it is stopped and
  // the camera put at home at once.
  engine::tween::KillAll(transform());
  transform()->SetPosition(homePosition_);
  transform()->SetRotation(HomeRotation());
}

void CameraPointToRay::Ended(engine::Vec2 position) {
  if (!press_.down) return;
  // The release may lie further away than the last move seen; passing it through Moved lets that
  // last step count as a drag.
  Moved(position);
  const bool tap = !press_.dragging && !press_.onUi;
  press_ = Press{};
  if (tap) Tap(position);
}

void CameraPointToRay::Tap(engine::Vec2 position) {
  engine::Camera* camera = gameObject()->GetComponent<engine::Camera>();
  if (camera == nullptr || state_ == State::Pose) return;
  const engine::render::Ray ray = engine::render::ScreenPointToRay(*camera, position);
  ChatRoomMgr& room = ChatRoomMgr::Instance();
  // Other boxes (walls, furniture) may lie nearer: the nearest avatar counts.
  for (const engine::render::RaycastHit& hit : engine::render::RaycastAll(ray, camera->farClipPlane)) {
    const engine::Renderer* renderer = hit.renderer.Get();
    if (renderer == nullptr) continue;
    if (Player* player = room.FindSeatedPlayer(renderer->gameObject())) {
      EventMgr::Instance().FireEvent(EEventType::CHATROOM_CLICKPLAYER, std::any(player));
      return;
    }
  }
}

}  // namespace tavo
