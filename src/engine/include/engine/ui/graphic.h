// Visible UI elements: a colour, a hit-test flag, and what they draw.
#pragma once

#include <memory>
#include <string>

#include "engine/assets/texture2d.h"
#include "engine/component.h"
#include "engine/math.h"
#include "engine/ui/font.h"
#include "engine/ui/text_layout.h"

namespace engine::ui {

class Graphic : public Component {
 public:
  // RGBA, 0..1, multiplied with what is drawn.
  Vec4 color{1.0f};
  // Whether touches hit this element (hit-testing skips it otherwise).
  bool raycastTarget = true;
};

// A textured rectangle; without a texture, a rectangle of its colour.
class Image final : public Graphic {
  ENGINE_COMPONENT(Image)

 public:
  std::shared_ptr<Texture2D> texture;
  // Which part of the rectangle is drawn, from the left (slider fills, bars): 0..1.
  float fillAmount = 1.0f;
};

// A line or block of UTF-8 text in the element's rectangle.
class Text final : public Graphic {
  ENGINE_COMPONENT(Text)

 public:
  Text() { raycastTarget = false; }
  std::string text;
  // Shared font; without one the default font (SetDefaultFont), and without
  // that the text is not drawn.
  std::shared_ptr<Font> font;
  // In canvas units.
  int fontSize = 28;
  TextAnchor alignment = TextAnchor::MiddleCenter;
  // Break lines at the rectangle's width.
  bool wrap = true;
};

}  // namespace engine::ui
