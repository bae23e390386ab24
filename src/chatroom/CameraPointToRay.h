// The chat room camera: a component on the room's main camera.
//
// A tap (a press that ends within kTapSlop pixels of where it began, not on
// the UI) casts a ray from the camera against the renderers' boxes; the
// nearest box of a seated player's avatar fires CHATROOM_CLICKPLAYER with
// that Player. The camera answers CHATROOM_CLICKPLAYER itself, with a Player
// or with a PlayerInfo from a name tag: it moves to the player's close-up
// point (the male or the female point of its seat, by gender) and reports
// UpdateFeature(true, id). A name tag's click on the player already in
// close-up moves back instead. Moving back (also on CHATROOM_CLOSESCENEFEATURE)
// returns to where the camera stood at Init and reports UpdateFeature(false,
// none). CHATROOM_POSEBEGIN moves to the group-photo point, CHATROOM_POSEEND
// back. Every move takes kMoveSeconds with an in-out circular ease, position
// and rotation (the shortest way) together.
//
// A horizontal drag while the camera is at home turns it about the world's
// up axis, kDragDegreesPerPixel a pixel, at most kDragLimit degrees either
// way. Main thread only.
#pragma once

#include <any>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"

namespace tavo {

class CameraPointToRay final : public engine::Component {
  ENGINE_COMPONENT(CameraPointToRay)

 public:
  static constexpr float kMoveSeconds = 0.4f;
  static constexpr float kTapSlop = 20.0f;
  static constexpr float kDragDegreesPerPixel = 0.15f;
  static constexpr float kDragLimit = 30.0f;

  enum class State { Home, CloseUp, Pose };

  // A world position and world euler angles (degrees).
  struct CameraPoint {
    engine::Vec3 position{0.0f};
    engine::Vec3 eulerAngles{0.0f};
  };

  // Forgets every point, takes the camera's pose as home, and listens to the
  // chat room's events (once, however often it is called).
  void Init();
  // Appends one close-up point of each kind; entry i serves seat i + 1.
  void SetCameraPoint(const engine::Vec3& malePosition, const engine::Vec3& maleAngles,
                      const engine::Vec3& femalePosition, const engine::Vec3& femaleAngles);
  void SetPhotoCameraPoint(const engine::Vec3& position, const engine::Vec3& angles);

  // To the close-up point of the seated player `playerId`; an error line
  // and no move when the player is not seated or its seat has no point.
  void MoveToPlayer(const std::string& playerId);
  // From a close-up back home.
  void MoveBack();

  State GetState() const { return state_; }
  // The player in close-up; empty otherwise.
  const std::string& FocusedPlayer() const { return focused_; }
  float DragYaw() const { return yaw_; }
  const std::vector<CameraPoint>& MalePoints() const { return malePoints_; }
  const std::vector<CameraPoint>& FemalePoints() const { return femalePoints_; }

  void Update() override;
  void OnDestroy() override;

 private:
  struct Press {
    bool down = false;
    engine::Vec2 start{0.0f};
    engine::Vec2 last{0.0f};
    bool dragging = false;
    bool onUi = false;
  };

  void OnClickPlayer(std::any param);
  void OnCloseSceneFeature(std::any param);
  void OnPoseBegin(std::any param);
  void OnPoseEnd(std::any param);
  void Listen(bool on);

  void Began(engine::Vec2 position);
  void Moved(engine::Vec2 position);
  void Ended(engine::Vec2 position);
  void Tap(engine::Vec2 position);
  void MoveTo(const engine::Vec3& position, const engine::Quat& rotation);
  engine::Quat HomeRotation() const;

  std::vector<CameraPoint> malePoints_;
  std::vector<CameraPoint> femalePoints_;
  CameraPoint photoPoint_;
  bool hasPhotoPoint_ = false;
  engine::Vec3 homePosition_{0.0f};
  engine::Quat homeRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  float yaw_ = 0.0f;
  State state_ = State::Home;
  std::string focused_;
  Press press_;
  bool listening_ = false;
};

}  // namespace tavo
