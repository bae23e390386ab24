// The chat room panel: its mute button ("MuteButton") switches the
// microphone. The label reads "静音" while the sound is on and "开启声音"
// while it is muted; each click flips the state and tells the host through
// ChatRoomMgr.OnMute. The panel's template carries no component of its own:
// the chat room adds this one when the panel opens, and names the room's
// camera: when that is gone (the room's scene was left), the panel closes
// itself. Main thread only.
#pragma once

#include <string_view>

#include "engine/component.h"
#include "engine/object.h"

namespace engine::ui {
class Button;
class Text;
}  // namespace engine::ui

namespace tavo {

class ChatRoomPanel final : public engine::Component {
  ENGINE_COMPONENT(ChatRoomPanel)

 public:
  static constexpr std::string_view kMuteButtonName = "MuteButton";
  static constexpr std::string_view kMuteText = "静音";
  static constexpr std::string_view kUnmuteText = "开启声音";

  void Awake() override;
  void Update() override;
  // The panel stays open while `roomCamera` lives.
  void SetRoom(engine::Component* roomCamera);
  // What the mute button does.
  void OnClickMute();
  bool IsMute() const { return m_IsMute; }

 private:
  void ShowLabel();

  engine::Handle<engine::ui::Button> m_MuteButton;
  engine::Handle<engine::ui::Text> m_MuteLabel;
  engine::Handle<engine::Component> m_Room;
  bool m_IsMute = false;
};

}  // namespace tavo
