#include "engine/ui/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "engine/check.h"
#include "engine/io/files.h"
#include "engine/log.h"

namespace engine::ui {
namespace {

FT_Library Library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) return FailWith(static_cast<FT_Library>(nullptr), "FreeType could not start");
    return l;
  }();
  return lib;
}

uint64_t Key(char32_t cp, int size) { return (static_cast<uint64_t>(size) << 32) | cp; }

// The bytes of font files, each kept while a face reads from it.
using FontSources = std::vector<std::unique_ptr<std::vector<uint8_t>>>;

// A face from a font file: a local file (a path, a file URL, an entry of a
// package folder) is opened by FreeType, which maps it and reads only the
// tables and glyphs it needs; any other location (an APK's entry on Android)
// is read whole through the engine's files and kept.
bool OpenFace(const std::string& location, FontSources& sources, FT_Face* face) {
  if (const std::optional<std::string> path = io::LocalPath(location)) {
    return FT_New_Face(Library(), path->c_str(), 0, face) == 0;
  }
  auto bytes = io::ReadAllBytes(location);
  if (!bytes || bytes->empty()) return false;
  auto kept = std::make_unique<std::vector<uint8_t>>(std::move(*bytes));
  if (FT_New_Memory_Face(Library(), kept->data(), static_cast<FT_Long>(kept->size()), 0, face) != 0) return false;
  sources.push_back(std::move(kept));
  return true;
}

}  // namespace

struct Font::Impl {
  // Freed after the faces below (the destructor's body runs first).
  FontSources sources;
  FT_Face face = nullptr;
  std::vector<FT_Face> fallbacks;
  std::string family;
  // The rows in use, top first (the rows below are blank), and the version
  // at which each last changed.
  std::vector<uint8_t> atlas;
  std::vector<uint32_t> rowVersion;
  uint32_t version = 1;
  std::unordered_map<uint64_t, Glyph> glyphs;
  // Shelf packing: the current row's top, its height, and the next free x.
  int shelf_y = 1;
  int shelf_h = 0;
  int pen_x = 1;
  int current_size = 0;

  ~Impl() {
    if (face != nullptr) FT_Done_Face(face);
    for (FT_Face f : fallbacks) FT_Done_Face(f);
  }
  void SetSize(int px) {
    if (px == current_size) return;
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(px));
    for (FT_Face f : fallbacks) FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(px));
    current_size = px;
  }
  // The first face with a glyph for `cp`, and that glyph's index.
  FT_Face FaceFor(char32_t cp, FT_UInt& index) const {
    index = FT_Get_Char_Index(face, cp);
    if (index != 0) return face;
    for (FT_Face f : fallbacks) {
      index = FT_Get_Char_Index(f, cp);
      if (index != 0) return f;
    }
    return nullptr;
  }
  void Clear() {
    std::fill(atlas.begin(), atlas.end(), 0);
    glyphs.clear();
    shelf_y = 1;
    shelf_h = 0;
    pen_x = 1;
    ++version;
    std::fill(rowVersion.begin(), rowVersion.end(), version);
  }
  // Rows up to `end` are in use; new rows are blank.
  void UseRows(int end) {
    if (static_cast<size_t>(end) <= rowVersion.size()) return;
    atlas.resize(static_cast<size_t>(end) * kAtlasSize, 0);
    rowVersion.resize(static_cast<size_t>(end), version);
  }
  // A free w x h place in the atlas (1 pixel of gap around each glyph).
  bool Place(int w, int h, int& x, int& y) {
    if (w + 2 > kAtlasSize || h + 2 > kAtlasSize) return false;
    if (pen_x + w + 1 > kAtlasSize) {
      shelf_y += shelf_h + 1;
      shelf_h = 0;
      pen_x = 1;
    }
    if (shelf_y + h + 1 > kAtlasSize) return false;
    x = pen_x;
    y = shelf_y;
    pen_x += w + 1;
    shelf_h = std::max(shelf_h, h);
    return true;
  }
};

Font::Font(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Font::~Font() = default;

std::shared_ptr<Font> Font::Load(const std::string& path) {
  FT_Library lib = Library();
  if (lib == nullptr) return nullptr;
  auto impl = std::make_unique<Impl>();
  if (!OpenFace(path, impl->sources, &impl->face)) {
    impl->face = nullptr;
    Log::Error("Font not loaded: cannot read a font from " + path);
    return nullptr;
  }
  if ((impl->face->face_flags & FT_FACE_FLAG_SCALABLE) == 0) {
    return FailWith(nullptr, "Font not loaded: " + path + " is not a scalable font");
  }
  impl->family = impl->face->family_name != nullptr ? impl->face->family_name : "";
  return std::shared_ptr<Font>(new Font(std::move(impl)));
}

bool Font::AddFallback(const std::string& path) {
  FT_Face f = nullptr;
  if (Library() == nullptr || !OpenFace(path, impl_->sources, &f)) {
    return Fail("Font fallback not added: cannot read a font from " + path);
  }
  if (impl_->current_size > 0) FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(impl_->current_size));
  impl_->fallbacks.push_back(f);
  // Glyphs recorded as missing may exist now.
  std::erase_if(impl_->glyphs, [](const auto& g) { return !g.second.present; });
  return true;
}

const std::string& Font::FamilyName() const { return impl_->family; }

bool Font::HasGlyph(char32_t cp) const {
  FT_UInt index = 0;
  return impl_->FaceFor(cp, index) != nullptr;
}

Glyph Font::GetGlyph(char32_t cp, int pixelSize) {
  const int px = std::clamp(pixelSize, 4, 256);
  auto& m = *impl_;
  if (auto it = m.glyphs.find(Key(cp, px)); it != m.glyphs.end()) return it->second;
  Glyph g;
  FT_UInt index = 0;
  FT_Face face = m.FaceFor(cp, index);
  if (face == nullptr) {
    m.glyphs.emplace(Key(cp, px), g);
    return g;
  }
  m.SetSize(px);
  if (FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0) {
    m.glyphs.emplace(Key(cp, px), g);
    return g;
  }
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bmp = slot->bitmap;
  g.present = true;
  g.width = static_cast<int>(bmp.width);
  g.height = static_cast<int>(bmp.rows);
  g.bearingX = slot->bitmap_left;
  g.bearingY = slot->bitmap_top;
  g.advance = static_cast<float>(slot->advance.x) / 64.0f;
  if (g.width > 0 && g.height > 0) {
    int x = 0;
    int y = 0;
    if (!m.Place(g.width, g.height, x, y)) {
      Log::Warning("Font " + m.family + ": glyph atlas full; cleared and refilled");
      m.Clear();
      if (!m.Place(g.width, g.height, x, y)) return Glyph{};
    }
    ++m.version;
    // With the gap row below: a sample at the glyph's edge reads blank.
    m.UseRows(y + g.height + 1);
    for (int row = 0; row < g.height; ++row) {
      const uint8_t* src = bmp.buffer + static_cast<ptrdiff_t>(row) * bmp.pitch;
      uint8_t* dst = m.atlas.data() + static_cast<size_t>(y + row) * kAtlasSize + static_cast<size_t>(x);
      std::copy(src, src + g.width, dst);
      m.rowVersion[static_cast<size_t>(y + row)] = m.version;
    }
    g.atlasX = x;
    g.atlasY = y;
  }
  m.glyphs.emplace(Key(cp, px), g);
  return g;
}

float Font::LineHeight(int pixelSize) {
  impl_->SetSize(std::clamp(pixelSize, 4, 256));
  return static_cast<float>(impl_->face->size->metrics.height) / 64.0f;
}

float Font::Ascender(int pixelSize) {
  impl_->SetSize(std::clamp(pixelSize, 4, 256));
  return static_cast<float>(impl_->face->size->metrics.ascender) / 64.0f;
}

namespace {
std::shared_ptr<Font>& DefaultSlot() {
  static std::shared_ptr<Font> f;
  return f;
}
}  // namespace

void SetDefaultFont(std::shared_ptr<Font> font) { DefaultSlot() = std::move(font); }
const std::shared_ptr<Font>& DefaultFont() { return DefaultSlot(); }

const std::vector<uint8_t>& Font::Atlas() const { return impl_->atlas; }
int Font::AtlasRows() const { return static_cast<int>(impl_->rowVersion.size()); }
uint32_t Font::AtlasVersion() const { return impl_->version; }

std::pair<int, int> Font::AtlasRowsChangedSince(uint32_t version) const {
  const std::vector<uint32_t>& rows = impl_->rowVersion;
  const auto changed = [version](uint32_t v) { return v > version; };
  const auto first = std::find_if(rows.begin(), rows.end(), changed);
  if (first == rows.end()) return {0, 0};
  const auto last = std::find_if(rows.rbegin(), rows.rend(), changed);
  return {static_cast<int>(first - rows.begin()), static_cast<int>(rows.rend() - last)};
}

}  // namespace engine::ui
