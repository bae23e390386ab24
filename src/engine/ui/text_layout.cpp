/*
 * Turns UTF-8 text into textured quads placed relative to a rectangle. LayoutText decodes the
 * bytes, collects glyphs into lines with running pen positions, and only then places the lines,
 * because alignment needs each line's width and the number of lines. Quads are in pixels from the
 * rectangle's bottom-left corner with y upward, and their texture coordinates point into the
 * font's atlas.
 */
#include "engine/ui/text_layout.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

struct PlacedGlyph {
  char32_t cp;
  Glyph glyph;
  float x;  // pen position on the line
};

struct Line {
  std::vector<PlacedGlyph> glyphs;
  float width = 0.0f;
};

}  // namespace

// Malformed input yields a replacement character and moves on by one byte, so a valid character
// after it is still found. A lone E2 82 at the end gives two replacements.
std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    int extra = 0;
    char32_t cp = 0;
    // The smallest code point that needs this sequence length; a lower result is an overlong form.
    // C0 80 decodes to 0, below 0x80, and is refused.
    char32_t min = 0;
    if (c < 0x80) {
      out.push_back(c);
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1; cp = c & 0x1F; min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2; cp = c & 0x0F; min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3; cp = c & 0x07; min = 0x10000;
    } else {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    if (i + static_cast<size_t>(extra) >= s.size()) {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      if ((cc & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

TextLayout LayoutText(Font& font, std::string_view text, int pixelSize, Vec2 rectSize,
                      TextAnchor anchor, bool wrap) {
  TextLayout out;
  const std::u32string cps = DecodeUtf8(text);
  // One line exists from the start, so empty text still measures one line high.
  std::vector<Line> lines(1);
  for (char32_t cp : cps) {
    if (cp == U'\n') {
      lines.emplace_back();
      continue;
    }
    if (cp == U'\r') continue;
    Glyph g = font.GetGlyph(cp, pixelSize);
    if (!g.present && cp != U' ') ++out.missingGlyphs;
    // A font without a space glyph still separates words: at 20 pixels the gap is 6.
    if (cp == U' ' && !g.present) g.advance = static_cast<float>(pixelSize) * 0.3f;
    Line* line = &lines.back();
    // With a width of 50, a line at 45 and an advance of 10, the glyph breaks the line. A space
    // never breaks it, and an empty line takes its glyph even if that is too wide.
    if (wrap && !line->glyphs.empty() && line->width + g.advance > rectSize.x && cp != U' ') {
      // Break at the last space when the line has one, else before this glyph.
      Line next;
      auto space = std::find_if(line->glyphs.rbegin(), line->glyphs.rend(),
                                [](const PlacedGlyph& p) { return p.cp == U' '; });
      if (space != line->glyphs.rend()) {
        const auto cut = space.base();  // first glyph after the space
        float shift = cut != line->glyphs.end() ? cut->x : 0.0f;
        for (auto it = cut; it != line->glyphs.end(); ++it) {
          next.glyphs.push_back({it->cp, it->glyph, it->x - shift});
        }
        next.width = line->width - shift;
        // The space at the break goes too, so it does not count in the width used for alignment.
        line->glyphs.erase(std::prev(cut), line->glyphs.end());
        line->width = line->glyphs.empty() ? 0.0f : line->glyphs.back().x + line->glyphs.back().glyph.advance;
      }
      lines.push_back(std::move(next));
      // push_back may have moved the lines in memory, so the old pointer cannot be used.
      line = &lines.back();
    }
    line->glyphs.push_back({cp, g, line->width});
    line->width += g.advance;
  }

  const float line_height = font.LineHeight(pixelSize);
  const float ascender = font.Ascender(pixelSize);
  const float block_height = line_height * static_cast<float>(lines.size());
  // An anchor of 5 gives column 2 and row 1: middle right.
  const int column = static_cast<int>(anchor) % 3;  // 0 left, 1 centre, 2 right
  const int row = static_cast<int>(anchor) / 3;     // 0 upper, 1 middle, 2 lower
  float top = rectSize.y;
  // A block 40 high in a rectangle 100 high starts at 70 and ends at 30, leaving equal margins.
  if (row == 1) top = (rectSize.y + block_height) * 0.5f;
  if (row == 2) top = block_height;
  const float inv = 1.0f / static_cast<float>(Font::kAtlasSize);
  float widest = 0.0f;
  for (size_t li = 0; li < lines.size(); ++li) {
    const Line& line = lines[li];
    widest = std::max(widest, line.width);
    float left = 0.0f;
    if (column == 1) left = (rectSize.x - line.width) * 0.5f;
    if (column == 2) left = rectSize.x - line.width;
    const float baseline = std::round(top - ascender - line_height * static_cast<float>(li));
    left = std::round(left);
    for (const auto& p : line.glyphs) {
      if (!p.glyph.present || p.glyph.width == 0 || p.glyph.height == 0) continue;
      GlyphQuad q;
      q.min = {left + p.x + static_cast<float>(p.glyph.bearingX),
               baseline + static_cast<float>(p.glyph.bearingY - p.glyph.height)};
      q.max = q.min + Vec2(static_cast<float>(p.glyph.width), static_cast<float>(p.glyph.height));
      q.min.x = std::round(q.min.x);
      // Taken from the rounded left edge, so the quad stays exactly as wide as the bitmap.
      q.max.x = q.min.x + static_cast<float>(p.glyph.width);
      // Atlas rows go down; the quad's bottom edge takes the bitmap's last row.
      q.uvMin = {static_cast<float>(p.glyph.atlasX) * inv,
                 static_cast<float>(p.glyph.atlasY + p.glyph.height) * inv};
      q.uvMax = {static_cast<float>(p.glyph.atlasX + p.glyph.width) * inv,
                 static_cast<float>(p.glyph.atlasY) * inv};
      out.quads.push_back(q);
    }
  }
  out.lineCount = static_cast<int>(lines.size());
  out.size = {widest, block_height};
  return out;
}

}  // namespace engine::ui
