// The name tags' screen layout on its own: rows of heads as a room shows
// them, crowded and spread, at portrait and landscape sizes; what must hold
// in every frame (no overlap, no face covered, on screen, left-to-right
// order) and from frame to frame (small head moves give small tag moves).
#include "chatroom/NameTagLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>

namespace tavo {
namespace {

struct Scene {
  std::vector<NameTagRequest> tags;
  std::vector<ScreenBox> heads;
};

// `n` heads of `headSize` pixels in a row from `firstX`, `spacing` apart,
// at `topY` (each successive one `rise` higher), with tags of `width`.
Scene Row(int n, float firstX, float spacing, float topY, float rise, float headSize, float width) {
  Scene s;
  for (int i = 0; i < n; ++i) {
    const float x = firstX + spacing * static_cast<float>(i);
    const float top = topY - rise * static_cast<float>(i);
    s.heads.push_back({x - headSize * 0.5f, top, x + headSize * 0.5f, top + headSize * 1.3f});
    s.tags.push_back({x, top, width, 40.0f, i + 1});
  }
  return s;
}

void ExpectLegible(const Scene& s, const std::vector<NameTagPlacement>& out, float w, float h, size_t shown) {
  ASSERT_EQ(out.size(), s.tags.size());
  size_t visible = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    if (!out[i].visible) continue;
    ++visible;
    const ScreenBox& b = out[i].box;
    EXPECT_GE(b.left, 0.0f) << i;
    EXPECT_GE(b.top, 0.0f) << i;
    EXPECT_LE(b.right, w) << i;
    EXPECT_LE(b.bottom, h) << i;
    EXPECT_NEAR(b.Width(), s.tags[i].width, 1e-3f) << i;
    for (size_t j = 0; j < out.size(); ++j) {
      if (j != i && out[j].visible) {
        EXPECT_FALSE(b.Intersects(out[j].box)) << i << " and " << j;
      }
    }
    for (size_t j = 0; j < s.heads.size(); ++j) {
      EXPECT_FALSE(b.Intersects(s.heads[j])) << "tag " << i << " on head " << j;
    }
    // Left to right as the heads are.
    for (size_t j = 0; j < out.size(); ++j) {
      if (out[j].visible && s.tags[j].anchorX > s.tags[i].anchorX) {
        EXPECT_LT((b.left + b.right) * 0.5f, (out[j].box.left + out[j].box.right) * 0.5f) << i << " before " << j;
      }
    }
  }
  EXPECT_EQ(visible, shown);
}

TEST(NameTagLayout, CrowdedAndSpreadRowsStayLegibleAtEverySize) {
  struct Case {
    const char* name;
    Scene scene;
    float w, h;
    int rows;  // the rows the tags need
  };
  const Case cases[] = {
      {"spread: one row over the heads", Row(6, 120.0f, 200.0f, 600.0f, 0.0f, 60.0f, 140.0f), 1280, 720, 1},
      {"portrait, heads 120 px apart: two rows", Row(6, 60.0f, 120.0f, 520.0f, 0.0f, 60.0f, 140.0f), 720, 1280, 2},
      {"portrait, names at the cut: three rows", Row(6, 60.0f, 120.0f, 520.0f, 0.0f, 60.0f, 210.0f), 720, 1280, 3},
      {"landscape, tiny heads close together: two rows keep tags near", Row(6, 450.0f, 75.0f, 300.0f, 0.0f, 30.0f,
                                                                             150.0f), 1280, 720, 2},
      {"a line falling to the right", Row(6, 60.0f, 120.0f, 520.0f, -15.0f, 60.0f, 140.0f), 720, 1280, 2},
      {"a rising line of heads", Row(6, 100.0f, 150.0f, 700.0f, 40.0f, 90.0f, 140.0f), 1080, 1920, 1},
      {"heads at the screen's edges", Row(3, 2.0f, 358.0f, 400.0f, 0.0f, 60.0f, 180.0f), 720, 1280, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto out = LayOutNameTags(c.scene.tags, c.scene.heads, c.w, c.h).placements;
    ExpectLegible(c.scene, out, c.w, c.h, c.scene.tags.size());
    int rows = 0;
    for (const auto& p : out) rows = std::max(rows, p.row + 1);
    EXPECT_EQ(rows, c.rows);
  }
}

TEST(NameTagLayout, ATagOverItsHeadWhenThereIsRoom) {
  const Scene s = Row(3, 100.0f, 250.0f, 500.0f, 0.0f, 60.0f, 120.0f);
  const auto out = LayOutNameTags(s.tags, s.heads, 720, 1280).placements;
  for (size_t i = 0; i < out.size(); ++i) {
    EXPECT_NEAR((out[i].box.left + out[i].box.right) * 0.5f, s.tags[i].anchorX, 1e-3f);
    EXPECT_NEAR(out[i].box.bottom, s.heads[i].top - NameTagLayoutSettings{}.clearance, 1e-3f);
  }
}

TEST(NameTagLayout, HeadsOutOfViewOrNoRoomAboveTheFacesHideTags) {
  Scene s = Row(4, 100.0f, 150.0f, 500.0f, 0.0f, 60.0f, 120.0f);
  s.tags[1].anchorX = -30.0f;  // its head left the screen
  s.tags[2].anchorBottom = NAN;
  // A close-up face filling the top of the screen under the last tag.
  s.heads.push_back({400.0f, 0.0f, 720.0f, 700.0f});
  s.tags[3].anchorX = 560.0f;
  s.tags[3].anchorBottom = 0.0f;
  const auto out = LayOutNameTags(s.tags, s.heads, 720, 1280).placements;
  EXPECT_TRUE(out[0].visible);
  EXPECT_FALSE(out[1].visible);
  EXPECT_FALSE(out[2].visible);
  EXPECT_FALSE(out[3].visible);
  ExpectLegible(s, out, 720, 1280, 1);
}

TEST(NameTagLayout, TheRowsOfTheLastFrameStayWhileTheyServe) {
  // One row pushes the outer tags 35 px from their heads (the limit is 30).
  const Scene s = Row(4, 300.0f, 185.0f, 400.0f, 0.0f, 40.0f, 200.0f);
  EXPECT_EQ(LayOutNameTags(s.tags, s.heads, 1280, 720).rows, 2);
  EXPECT_EQ(LayOutNameTags(s.tags, s.heads, 1280, 720, 1).rows, 1) << "a little past the limit: kept";
  EXPECT_EQ(LayOutNameTags(s.tags, s.heads, 1280, 720, 2).rows, 2);
  // Spread far apart: one row leaves every tag over its head, so two give way.
  const Scene spread = Row(4, 200.0f, 300.0f, 400.0f, 0.0f, 40.0f, 200.0f);
  EXPECT_EQ(LayOutNameTags(spread.tags, spread.heads, 1280, 720, 2).rows, 1);
}

// Heads drifting and swaying: tags follow without a jump, and the rules hold
// in every frame along the way.
TEST(NameTagLayout, SmallHeadMovesGiveSmallTagMoves) {
  Scene s = Row(6, 90.0f, 108.0f, 520.0f, 0.0f, 60.0f, 140.0f);
  const Scene base = s;
  std::vector<NameTagPlacement> last;
  float worst = 0.0f;
  for (int frame = 0; frame <= 300; ++frame) {
    for (size_t i = 0; i < s.tags.size(); ++i) {
      // Each head sways by up to 25 px and the row drifts 40 px right and back.
      const float dx = 25.0f * std::sin(0.05f * frame + static_cast<float>(i)) + 40.0f * std::sin(0.01f * frame);
      const float dy = 10.0f * std::cos(0.07f * frame + static_cast<float>(i));
      s.tags[i].anchorX = base.tags[i].anchorX + dx;
      s.tags[i].anchorBottom = base.tags[i].anchorBottom + dy;
      s.heads[i] = {base.heads[i].left + dx, base.heads[i].top + dy, base.heads[i].right + dx,
                    base.heads[i].bottom + dy};
    }
    const auto out = LayOutNameTags(s.tags, s.heads, 720, 1280).placements;
    ExpectLegible(s, out, 720, 1280, 6);
    for (size_t i = 0; i < last.size(); ++i) {
      worst = std::max({worst, std::abs(out[i].box.left - last[i].box.left),
                        std::abs(out[i].box.top - last[i].box.top)});
    }
    last = out;
    if (HasFailure()) return;
  }
  // The heads move up to about 2.5 px a frame.
  EXPECT_LT(worst, 8.0f);
}

}  // namespace
}  // namespace tavo
