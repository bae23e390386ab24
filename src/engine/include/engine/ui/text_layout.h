// Text layout: UTF-8 text placed as glyph quads inside a rectangle.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"
#include "engine/ui/font.h"

namespace engine::ui {

enum class TextAnchor {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight,
};

struct GlyphQuad {
  // Corners in pixels relative to the rectangle's bottom-left corner, y up.
  Vec2 min{0.0f};
  Vec2 max{0.0f};
  // Atlas coordinates (0..1) of the bottom-left and top-right corners.
  Vec2 uvMin{0.0f};
  Vec2 uvMax{0.0f};
};

struct TextLayout {
  std::vector<GlyphQuad> quads;
  // Code points the font has no glyph for (drawn as nothing).
  int missingGlyphs = 0;
  int lineCount = 0;
  // The extent of the laid-out text in pixels.
  Vec2 size{0.0f};
};

// Code points of UTF-8 text; each malformed sequence becomes U+FFFD.
std::u32string DecodeUtf8(std::string_view text);

// Lays `text` out at `pixelSize` in a `rectSize` rectangle: lines break at
// "\n" and, with `wrap`, before a glyph that would cross the right edge (at
// the last space of the line when there is one; CJK text breaks anywhere).
// Text that does not fit vertically overflows, as it does in the widgets.
TextLayout LayoutText(Font& font, std::string_view text, int pixelSize, Vec2 rectSize,
                      TextAnchor anchor, bool wrap);

}  // namespace engine::ui
