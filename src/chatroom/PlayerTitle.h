// The name tag of a seated player: the template "player_name" under the chat
// room's canvas "CanvasUI", kept over its avatar's head on screen.
//
// The tag shows the player's name (shortened past kMaxNameColumns display
// columns, a CJK character counting two) in a box as wide as the name, a
// voice indicator ("Voice", three bars lit by level) while the latest
// CHATROOM_SPEAKINGPLAYER event lists the player loudly enough, and fires
// CHATROOM_CLICKPLAYER with a PlayerInfo holding only the player's seatID and
// id when its button (the tag, or its "FocusButton": the close-up) is clicked.
//
// Placement, each frame after the updates: the first tag of the canvas to
// run lays out every tag of the canvas at once (NameTagLayout.h). Each head
// is the box kHeadBox around the model's head bone
// (root/Hips/.../Head) through the main camera; the tag's column and
// preferred height follow its head through a short smoothing (kSmoothing
// seconds) that takes out jitter but never lags a camera cut. A thin
// "Leader" line drops from a tag that had to rise to its head. A head
// behind the camera or off screen, a model that is gone, or no room above
// the faces hides the tag's graphics until it can be placed again.
//
// The tag does not own the model; whoever gave it out (the chat room) gives
// the tag back through the resource manager. Main thread only.
#pragma once

#include <any>
#include <array>
#include <span>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "chatroom/NameTagLayout.h"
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
  // The head with its hair, in metres in the head bone's frame: the corners
  // of a box, low and high.
  static constexpr float kHeadBox[2][3] = {{-0.13f, -0.07f, -0.17f}, {0.13f, 0.26f, 0.16f}};
  // Seconds over which a tag's column and height follow a moving head.
  static constexpr float kSmoothing = 0.06f;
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
  // The tag's box in pixels of the surface, from the top-left corner: x, y,
  // width, height.
  std::array<float, 4> ScreenRect() const;
  // Drawn this frame: active, placed and not hidden.
  bool Visible() const;
  // The projected box of the player's head this frame (pixels, from the
  // top-left corner); false when the head is not in front of the camera.
  bool HeadScreenBox(ScreenBox& box) const;

  void Awake() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  struct Frame;
  // Lays out every tag of this tag's canvas.
  void LayOutCanvas();
  // The head's box through the frame's camera; false when not in front of it.
  bool HeadBox(const Frame& frame, ScreenBox& box) const;
  // What this tag asks of the layout this frame, its head in view at
  // `headBox` (or not); false when it cannot be placed.
  bool Request(const Frame& frame, const ScreenBox* headBox, NameTagRequest& request);
  void Place(const Frame& frame, const NameTagPlacement& placement, std::span<const ScreenBox> heads);
  // The tag's width in canvas units for the name it shows.
  float TagWidth(float scale);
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
  std::vector<engine::Handle<engine::ui::Image>> voiceBars_;
  engine::Handle<engine::ui::RectTransform> leader_;
  std::vector<engine::Handle<engine::ui::Button>> buttons_;
  std::vector<engine::Handle<engine::ui::Graphic>> graphics_;
  std::string id_;
  int32_t seatID_ = 0;
  std::string fullName_;
  int voiceLevel_ = 0;
  bool inView_ = false;
  bool graphicsShown_ = true;
  int32_t laidOutFrame_ = -1;
  // The rows of the canvas's last layout.
  int rows_ = 0;
  // The template's width around the name (canvas units), and the last width
  // measured for the shown name at a text size.
  float chrome_ = 0.0f;
  float measuredWidth_ = 0.0f;
  std::string measuredName_;
  int measuredPixels_ = 0;
  // The followed head column and preferred bottom (pixels), once placed.
  bool following_ = false;
  float followX_ = 0.0f;
  float followBottom_ = 0.0f;
};

}  // namespace tavo
