#include "avatar_scenes/CreatePlayerPanel.h"

#include <string>

#include "avatar_scenes/CreatePlayerMgr.h"
#include "core/EventMgr.h"
#include "engine/game_object.h"
#include "engine/scene.h"
#include "frame/ClientLog.h"
#include "scenes/UIManager.h"

namespace tavo {

engine::ui::Button* CreatePlayerPanel::Wire(std::string_view name, void (CreatePlayerPanel::*onClick)()) {
  engine::Transform* t = transform()->Find(name);
  engine::ui::Button* button = t != nullptr ? t->gameObject()->GetComponent<engine::ui::Button>() : nullptr;
  if (button == nullptr) {
    ClientLog::Instance().LogError("CreatePlayerPanel: no button " + std::string(name));
    return nullptr;
  }
  const engine::Handle<CreatePlayerPanel> self(this);
  button->AddListener([self, onClick] {
    if (CreatePlayerPanel* panel = self.Get()) (panel->*onClick)();
  });
  return button;
}

void CreatePlayerPanel::Awake() {
  confirm_ = Wire(kConfirmButton, &CreatePlayerPanel::OnConfirm);
  cancel_ = Wire(kCancelButton, &CreatePlayerPanel::OnCancel);
  EventMgr::Instance().RegisterEvent(EEventType::CREATEPLAYERLOADDOWN,
                                     HandleEvent(this, &CreatePlayerPanel::OnPlayerLoadDown));
  // The avatar may have been shown before the panel arrived.
  ShowButtons(CreatePlayerMgr::Instance().IsPlayerShown());
}

void CreatePlayerPanel::OnDestroy() {
  EventMgr::Instance().UnRegisterEvent(EEventType::CREATEPLAYERLOADDOWN,
                                       HandleEvent(this, &CreatePlayerPanel::OnPlayerLoadDown));
}

void CreatePlayerPanel::BindScene(std::string sceneName) { scene_ = std::move(sceneName); }

void CreatePlayerPanel::Update() {
  if (scene_.empty()) return;
  for (const engine::Scene* s : engine::SceneManager::LoadedScenes()) {
    if (s->Name() == scene_) return;
  }
  scene_.clear();
  UIManager::Instance().ClosePanel(EnumUIType::CREATEPLAYER);
}

void CreatePlayerPanel::OnPlayerLoadDown(std::any) { ShowButtons(true); }

void CreatePlayerPanel::ShowButtons(bool show) {
  for (engine::ui::Button* b : {confirm_.Get(), cancel_.Get()}) {
    if (b != nullptr) b->gameObject()->SetActive(show);
  }
}

bool CreatePlayerPanel::ButtonsShown() const {
  const engine::ui::Button* b = confirm_.Get();
  return b != nullptr && b->gameObject()->ActiveSelf();
}

void CreatePlayerPanel::OnConfirm() { CreatePlayerMgr::Instance().OnClickOk(); }

void CreatePlayerPanel::OnCancel() {
  CreatePlayerMgr::Instance().OnClickCancle();
  ShowButtons(false);
}

}  // namespace tavo
