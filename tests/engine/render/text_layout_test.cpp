#include "engine/ui/text_layout.h"

#include <gtest/gtest.h>

#include <utility>

#include "../core/test_support.h"

namespace engine::ui {
namespace {

TEST(Utf8, MalformedSequencesBecomeReplacementCharacters) {
  struct Case {
    std::string in;
    std::u32string out;
  };
  const Case cases[] = {
      {"静音", U"静音"},
      {"a\xE9" "b", U"a\uFFFDb"},                 // a lone continuation-less lead byte
      {"\xE5\x8F", U"\uFFFD\uFFFD"},              // truncated at the end
      {"\xC0\xAF", U"\uFFFD\uFFFD"},              // overlong "/"
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},    // a surrogate
      {"\xF0\x9F\x98\x80", U"\U0001F600"},
      {"\xF8\x88\x80\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeUtf8(c.in), c.out) << c.in;
}

class TextLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    font_ = Font::Load(TAVO_RENDER_FONT);
    ASSERT_TRUE(font_) << "fonts-droid-fallback is needed: " << TAVO_RENDER_FONT;
    // The CJK font has no Latin letters: DejaVu Sans fills them in.
    ASSERT_TRUE(font_->AddFallback(TAVO_RENDER_LATIN_FONT));
  }
  std::shared_ptr<Font> font_;
};

TEST_F(TextLayoutTest, TheCjkLabelsHaveEveryGlyph) {
  for (const char* label : {"静音", "开启声音", "加载完成", "Tavo 你好"}) {
    const TextLayout l = LayoutText(*font_, label, 32, {400, 60}, TextAnchor::MiddleCenter, false);
    EXPECT_EQ(l.missingGlyphs, 0) << label;
    EXPECT_EQ(l.lineCount, 1);
  }
  const TextLayout two = LayoutText(*font_, "静音", 32, {400, 60}, TextAnchor::MiddleCenter, false);
  ASSERT_EQ(two.quads.size(), 2u);
  // Centred: the text's middle sits at the rectangle's middle.
  const float mid = (two.quads.front().min.x + two.quads.back().max.x) * 0.5f;
  EXPECT_NEAR(mid, 200.0f, 4.0f);
  EXPECT_LT(two.quads[0].max.x, two.quads[1].min.x + 1.0f) << "glyphs must not overlap";
}

TEST_F(TextLayoutTest, WrappingBreaksCjkAnywhereAndLatinAtSpaces) {
  const TextLayout cjk = LayoutText(*font_, "开启声音开启声音", 32, {80, 400}, TextAnchor::UpperLeft, true);
  EXPECT_GE(cjk.lineCount, 3);
  for (const auto& q : cjk.quads) EXPECT_LE(q.max.x, 80.5f);
  // "hello wide" fits in 200 pixels, "hello wide world" does not: two lines, words whole.
  const TextLayout latin = LayoutText(*font_, "hello wide world", 32, {200, 400}, TextAnchor::UpperLeft, true);
  EXPECT_EQ(latin.lineCount, 2);
  EXPECT_EQ(latin.quads.size(), 14u);
  for (const auto& q : latin.quads) EXPECT_LE(q.max.x, 200.5f);
  const TextLayout nl = LayoutText(*font_, "a\nb\nc", 32, {150, 400}, TextAnchor::UpperLeft, false);
  EXPECT_EQ(nl.lineCount, 3);
}

// The atlas holds only its rows in use, and says which rows changed since a
// version: what an upload made at that version must send again.
TEST_F(TextLayoutTest, TheAtlasHoldsItsRowsInUseAndTellsWhichChanged) {
  EXPECT_EQ(font_->AtlasRows(), 0);
  EXPECT_TRUE(font_->Atlas().empty());
  const Glyph small = font_->GetGlyph(U'静', 32);
  ASSERT_TRUE(small.present);
  EXPECT_EQ(font_->AtlasRows(), small.atlasY + small.height + 1) << "the glyph and the gap below it";
  EXPECT_EQ(font_->Atlas().size(), static_cast<size_t>(font_->AtlasRows()) * Font::kAtlasSize);
  EXPECT_EQ(font_->AtlasRowsChangedSince(0), std::make_pair(0, font_->AtlasRows()));
  const uint32_t seen = font_->AtlasVersion();
  font_->GetGlyph(U'静', 32);
  EXPECT_EQ(font_->AtlasVersion(), seen) << "a glyph already there";
  EXPECT_EQ(font_->AtlasRowsChangedSince(seen), std::make_pair(0, 0));

  const Glyph large = font_->GetGlyph(U'音', 120);
  ASSERT_TRUE(large.present);
  EXPECT_EQ(font_->AtlasRowsChangedSince(seen), std::make_pair(large.atlasY, large.atlasY + large.height + 1))
      << "the new glyph's rows and the blank rows added below it";
  EXPECT_EQ(font_->AtlasRows(), large.atlasY + large.height + 1);
  size_t inked = 0;
  for (int y = large.atlasY; y < large.atlasY + large.height; ++y) {
    for (int x = large.atlasX; x < large.atlasX + large.width; ++x) {
      inked += font_->Atlas()[static_cast<size_t>(y) * Font::kAtlasSize + static_cast<size_t>(x)] > 128 ? 1 : 0;
    }
  }
  EXPECT_GT(inked, 100u);
}

TEST_F(TextLayoutTest, MissingGlyphsAreCountedAndBadFontsRefused) {
  auto cjk_only = Font::Load(TAVO_RENDER_FONT);
  EXPECT_FALSE(cjk_only->HasGlyph(U'x'));
  EXPECT_TRUE(font_->HasGlyph(U'x'));
  const TextLayout l = LayoutText(*font_, "\U0010FFFDx", 32, {200, 60}, TextAnchor::MiddleLeft, false);
  EXPECT_EQ(l.missingGlyphs, 1);
  engine::test::LogCapture log;
  EXPECT_EQ(Font::Load("/nonexistent/font.ttf"), nullptr);
  EXPECT_TRUE(log.Contains("Font not loaded: cannot read a font from /nonexistent/font.ttf"));
  EXPECT_FALSE(font_->AddFallback("/nonexistent/latin.ttf"));
  EXPECT_TRUE(log.Contains("Font fallback not added"));
}

}  // namespace
}  // namespace engine::ui
