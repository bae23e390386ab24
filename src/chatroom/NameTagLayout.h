// Screen-space placement of the chat room's name tags: every tag over its
// own player, none over another tag or any face, all on screen, in the
// left-to-right order of their heads.
//
// The tags are ordered by their heads' columns and spread along one chain:
// consecutive centres keep a minimum distance, and the centres lie as close
// to their heads' columns as that allows (a least-squares fit solved exactly
// by pooling adjacent violators, then held inside the screen). When one row
// does not fit the screen, or pushes a tag farther from its head than
// `maxShift` tag heights, the tags stagger into two (or more) rows: the k-th
// tag from the left goes to row k mod R, so neighbours sit in different rows
// and each rises above the tags of lower rows it overlaps; the chain's
// distance then only has to keep each row's tags apart. The row count of
// the previous frame is kept while it still serves (no flicker between two
// and one row as heads move).
//
// Vertically each tag sits just above its own head, and rises above every
// head and lower-row tag whose columns it shares. An obstacle beside the tag
// holds it down less the farther away it is (by `slope` pixels per pixel),
// so a tag sliding past a higher head rises gradually instead of jumping.
// The result is a continuous function of the heads' positions as long as
// their order and the set of tags stay the same. A tag that would have to
// leave the screen's top to clear the faces under it is not shown.
//
// All values are pixels of the surface, origin at the top-left, y down.
#pragma once

#include <span>
#include <vector>

namespace tavo {

struct ScreenBox {
  float left = 0.0f;
  float top = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;
  float Width() const { return right - left; }
  float Height() const { return bottom - top; }
  bool Intersects(const ScreenBox& o) const {
    return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
  }
};

struct NameTagRequest {
  // The column of the player's head, and the tag's preferred bottom edge
  // (just above the head).
  float anchorX = 0.0f;
  float anchorBottom = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  // Breaks ties between heads in the same column (the seat).
  int order = 0;
};

struct NameTagPlacement {
  ScreenBox box;
  bool visible = false;
  // 0 for the row nearest the heads.
  int row = 0;
};

struct NameTagLayoutSettings {
  // Kept free along the screen's edges.
  float margin = 8.0f;
  // Between two tags of a row, and between rows.
  float gap = 8.0f;
  // Between a tag and the top of a head under it.
  float clearance = 6.0f;
  // How much less an obstacle beside a tag holds it down, per pixel of distance.
  float slope = 1.0f;
  // The farthest a tag is pushed from its head's column before the tags
  // take another row, in tag heights.
  float maxShift = 0.75f;
};

struct NameTagLayout {
  // One per request, in the requests' order.
  std::vector<NameTagPlacement> placements;
  // The rows used (0 when no tag could be placed).
  int rows = 0;
};

// `heads` are the faces no tag may cover (every player's, whether its tag is
// shown or not); `previousRows` the rows of the last frame (0: none).
NameTagLayout LayOutNameTags(std::span<const NameTagRequest> tags, std::span<const ScreenBox> heads,
                             float screenWidth, float screenHeight, int previousRows = 0,
                             const NameTagLayoutSettings& settings = {});

}  // namespace tavo
