// The loading panel of a scene switch: a progress bar (the first Slider below
// the panel) and a percentage label (the first Text). Its template carries
// this component on the root.
#pragma once

#include "engine/component.h"
#include "engine/object.h"

namespace engine::ui {
class Slider;
class Text;
}  // namespace engine::ui

namespace tavo {

class LoadingPanel final : public engine::Component {
  ENGINE_COMPONENT(LoadingPanel)

 public:
  // Makes the component known to templates (no settings of its own).
  static void Register();

  void Awake() override;
  // Shows `progress` (0..1, clamped) on the bar and as "NN%" on the label.
  void SetProgress(float progress);
  float Progress() const { return progress_; }

 private:
  engine::Handle<engine::ui::Slider> slider_;
  engine::Handle<engine::ui::Text> label_;
  float progress_ = 0.0f;
};

}  // namespace tavo
