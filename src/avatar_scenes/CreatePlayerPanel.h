// The creator panel: a confirm and a cancel button over the creator's scene,
// hidden until the user's avatar is shown (event CREATEPLAYERLOADDOWN, or an
// avatar already shown when the panel opens). Confirm calls
// CreatePlayerMgr::OnClickOk, cancel CreatePlayerMgr::OnClickCancle (which
// takes the avatar away, so the buttons hide again).
//
// The panel belongs to the creator's scene: once no loaded scene has the name
// it is bound to, it closes itself through the panel manager. Main thread only.
#pragma once

#include <any>
#include <string>
#include <string_view>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/ui/button.h"

namespace tavo {

class CreatePlayerPanel final : public engine::Component {
  ENGINE_COMPONENT(CreatePlayerPanel)

 public:
  static constexpr std::string_view kConfirmButton = "ConfirmButton";
  static constexpr std::string_view kCancelButton = "CancelButton";

  // The panel closes once no scene named `sceneName` is loaded.
  void BindScene(std::string sceneName);
  void ShowButtons(bool show);
  bool ButtonsShown() const;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void OnPlayerLoadDown(std::any);
  engine::ui::Button* Wire(std::string_view name, void (CreatePlayerPanel::*onClick)());
  void OnConfirm();
  void OnCancel();

  engine::Handle<engine::ui::Button> confirm_;
  engine::Handle<engine::ui::Button> cancel_;
  std::string scene_;  // empty: not bound
};

}  // namespace tavo
