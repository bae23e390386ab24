/*
 * Binds the mute button to a flag and ties the panel's life to the room camera. Awake finds the
 * button and its label; each click then flips the flag, relabels and reports the new state. Update
 * closes the panel whenever the camera handle is empty, so SetRoom has to come before the first
 * Update.
 */
#include "chatroom/ChatRoomPanel.h"

#include <string>

#include "chatroom/ChatRoomMgr.h"
#include "engine/game_object.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "frame/ClientLog.h"
#include "scenes/UIManager.h"

namespace tavo {

void ChatRoomPanel::Awake() {
  engine::Transform* button = transform()->Find(kMuteButtonName);
  if (button == nullptr || button->gameObject()->GetComponent<engine::ui::Button>() == nullptr) {
    ClientLog::Instance().LogError("ChatRoomPanel: no " + std::string(kMuteButtonName));
    return;
  }
  m_MuteButton = button->gameObject()->GetComponent<engine::ui::Button>();
  m_MuteLabel = button->gameObject()->GetComponentInChildren<engine::ui::Text>(true);
  // The listener holds a handle instead of this, so a click after the panel is gone does nothing.
  const engine::Handle<ChatRoomPanel> self(this);
  m_MuteButton->AddListener([self] {
    if (ChatRoomPanel* panel = self.Get()) panel->OnClickMute();
  });
  ShowLabel();
}

void ChatRoomPanel::SetRoom(engine::Component* roomCamera) {
  m_Room = roomCamera;
  Update();
}

void ChatRoomPanel::Update() {
  if (!m_Room) UIManager::Instance().ClosePanel(EnumUIType::CHATROOM);
}

void ChatRoomPanel::OnClickMute() {
  m_IsMute = !m_IsMute;
  ShowLabel();
  ChatRoomMgr::Instance().OnMute(m_IsMute);
}

void ChatRoomPanel::ShowLabel() {
  if (engine::ui::Text* label = m_MuteLabel.Get()) label->text = std::string(m_IsMute ? kUnmuteText : kMuteText);
}

}  // namespace tavo
