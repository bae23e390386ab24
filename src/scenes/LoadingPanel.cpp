#include "scenes/LoadingPanel.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/assets/component_registry.h"
#include "engine/game_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/slider.h"

namespace tavo {

void LoadingPanel::Register() {
  engine::RegisterComponent<LoadingPanel>(
      [](LoadingPanel&, const engine::ComponentDescription&, const engine::InstanceNodes&) {});
}

void LoadingPanel::Awake() {
  slider_ = gameObject()->GetComponentInChildren<engine::ui::Slider>(true);
  label_ = gameObject()->GetComponentInChildren<engine::ui::Text>(true);
  SetProgress(progress_);
}

void LoadingPanel::SetProgress(float progress) {
  progress_ = std::clamp(std::isfinite(progress) ? progress : 0.0f, 0.0f, 1.0f);
  if (engine::ui::Slider* slider = slider_.Get()) slider->SetValueWithoutNotify(progress_);
  if (engine::ui::Text* label = label_.Get()) {
    label->text = std::to_string(static_cast<int>(std::lround(progress_ * 100.0f))) + "%";
  }
}

}  // namespace tavo
