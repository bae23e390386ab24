// A font read with FreeType, with the glyphs it has drawn kept in one atlas.
//
// A font may have fallback faces, tried in order for code points the first
// face lacks (the CJK font has no Latin letters: a Latin face fills them in).
// Line metrics come from the first face.
//
// Glyphs are rasterised on first use at the pixel size asked for and packed
// into a square 8-bit coverage atlas, of which only the rows in use are
// held; the renderer uploads the rows that changed whenever AtlasVersion()
// changes. A full atlas is cleared and refilled
// (warning line), so glyph records are only valid until the next GetGlyph.
// Shared (std::shared_ptr); main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine::ui {

struct Glyph {
  // False when the font has no glyph for the code point (drawn as nothing).
  bool present = false;
  // The glyph's bitmap in the atlas, in pixels.
  int atlasX = 0;
  int atlasY = 0;
  int width = 0;
  int height = 0;
  // From the pen position on the baseline to the bitmap's top-left corner (y up).
  int bearingX = 0;
  int bearingY = 0;
  // Pen advance in pixels.
  float advance = 0.0f;
};

class Font {
 public:
  static constexpr int kAtlasSize = 2048;

  // Reads the font file at `path` (TrueType / OpenType; the caller says where
  // the package keeps its CJK font). nullptr, with an error line naming the
  // path, when it cannot be read or is not a font.
  static std::shared_ptr<Font> Load(const std::string& path);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Adds a fallback face read from `path`; false, with an error line, when
  // it cannot be read (the font stays as it was).
  bool AddFallback(const std::string& path);

  const std::string& FamilyName() const;
  bool HasGlyph(char32_t codepoint) const;
  // The glyph at `pixelSize` (clamped to 4..256), rasterised into the atlas if new.
  Glyph GetGlyph(char32_t codepoint, int pixelSize);
  // Line spacing and the ascender at `pixelSize`, in pixels.
  float LineHeight(int pixelSize);
  float Ascender(int pixelSize);

  // The atlas's rows in use, top first: AtlasRows() * kAtlasSize bytes. The
  // rows below them, up to kAtlasSize, are blank.
  const std::vector<uint8_t>& Atlas() const;
  int AtlasRows() const;
  uint32_t AtlasVersion() const;
  // The rows [first, end) that changed after `version` (an AtlasVersion()
  // seen before); {0, 0} when none did.
  std::pair<int, int> AtlasRowsChangedSince(uint32_t version) const;

 private:
  struct Impl;
  explicit Font(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The font of Text elements that name none (those made from templates): the
// host or module sets it at start-up from the font files of its package.
void SetDefaultFont(std::shared_ptr<Font> font);
const std::shared_ptr<Font>& DefaultFont();

}  // namespace engine::ui
