// The name tag of a seated player: the template "player_name" under the chat
// room's canvas "CanvasUI", kept over its avatar's head on screen.
//
// The tag shows the player's name (shortened past kMaxNameColumns display
// columns, a CJK character counting two), a voice indicator ("Voice") while
// the latest CHATROOM_SPEAKINGPLAYER event lists the player loudly enough,
// and fires CHATROOM_CLICKPLAYER with a PlayerInfo holding only the player's
// seatID and id when its button (the tag, or its "ExitButton") is clicked.
//
// Placement, each frame after the updates: the head bone of the model
// (root/Hips/.../Head), kHeadClearance metres above it, through the main
// camera to the canvas. A head behind the camera, or a model that is gone,
// hides the tag's graphics until it is in view again.
//
// The tag does not own the model; whoever gave it out (the chat room) gives
// the tag back through the resource manager. Main thread only.
#pragma once

#include <any>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/transform.h"
#include "frame/MessageRecords.h"

namespace engine {
class Camera;
class GameObject;
namespace ui {
class Canvas;
class RectTransform;
class Graphic;
class Image;
class Text;
class Button;
}  // namespace ui
}  // namespace engine

namespace tavo {

class PlayerTitle final : public engine::Component {
  ENGINE_COMPONENT(PlayerTitle)

 public:
  static constexpr std::string_view kTemplateName = "player_name";
  static constexpr std::string_view kCanvasName = "CanvasUI";
  static constexpr std::string_view kHeadBonePath = "root/Hips/Spine/Spine1/Spine2/Neck/Head";
  // Metres from the head bone up to where the tag sits.
  static constexpr float kHeadClearance = 0.36f;
  // Longer names are cut to fit this many columns, the last one an ellipsis.
  static constexpr int kMaxNameColumns = 12;
  // Volumes (0..1) at which the indicator shows at its three sizes.
  static constexpr float kVoiceThresholds[3] = {0.05f, 0.35f, 0.7f};

  // The name as the tag shows it.
  static std::string ShortenName(std::string_view name);
  // 0 (not shown) to 3 for a volume, by kVoiceThresholds.
  static int VoiceLevel(float volume);

  // Follows `model`'s head and shows the record.
  void SetPlayer(engine::GameObject* model, const PlayerInfo& record);
  // Takes the record's name, seat and id.
  void SetPlayerInfo(const PlayerInfo& record);
  // Shows or hides the whole tag (group pose).
  void SetVisible(bool visible);

  const std::string& PlayerId() const { return id_; }
  int32_t SeatId() const { return seatID_; }
  // The text on the tag.
  std::string ShownName() const;
  // The indicator's level now (0: hidden).
  int CurrentVoiceLevel() const { return voiceLevel_; }
  // The tag is placed on screen this frame (its graphics drawn).
  bool InView() const { return inView_; }

  void Awake() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  void OnSpeaking(std::any param);
  void OnClick();
  void ShowVoice(int level);
  void SetGraphicsShown(bool shown);

  engine::Handle<engine::GameObject> model_;
  engine::Handle<engine::Camera> camera_;
  engine::Handle<engine::ui::Canvas> canvas_;
  engine::Handle<engine::ui::RectTransform> rect_;
  engine::Handle<engine::Transform> head_;
  engine::Handle<engine::ui::Text> name_;
  engine::Handle<engine::ui::Image> voice_;
  std::vector<engine::Handle<engine::ui::Button>> buttons_;
  std::vector<engine::Handle<engine::ui::Graphic>> graphics_;
  std::string id_;
  int32_t seatID_ = 0;
  std::string fullName_;
  int voiceLevel_ = 0;
  bool inView_ = false;
  bool graphicsShown_ = true;
};

}  // namespace tavo
