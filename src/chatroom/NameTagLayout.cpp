#include "chatroom/NameTagLayout.h"

#include <algorithm>
#include <cmath>

namespace tavo {
namespace {

// The non-decreasing sequence nearest `values` in least squares (pool
// adjacent violators: a run that goes down becomes its mean).
std::vector<float> NonDecreasingFit(const std::vector<float>& values) {
  struct Block {
    float sum;
    int count;
    float Mean() const { return sum / static_cast<float>(count); }
  };
  std::vector<Block> blocks;
  for (float v : values) {
    blocks.push_back({v, 1});
    while (blocks.size() > 1 && blocks[blocks.size() - 2].Mean() > blocks.back().Mean()) {
      blocks[blocks.size() - 2].sum += blocks.back().sum;
      blocks[blocks.size() - 2].count += blocks.back().count;
      blocks.pop_back();
    }
  }
  std::vector<float> out;
  out.reserve(values.size());
  for (const Block& b : blocks) out.insert(out.end(), static_cast<size_t>(b.count), b.Mean());
  return out;
}

// The horizontal distance between two column ranges, 0 where they share columns.
float Apart(float left0, float right0, float left1, float right1) {
  return std::max({0.0f, left1 - right0, left0 - right1});
}

bool Usable(const NameTagRequest& t, float screenWidth, float screenHeight) {
  return std::isfinite(t.anchorX) && std::isfinite(t.anchorBottom) && std::isfinite(t.width) &&
         std::isfinite(t.height) && t.width > 0.0f && t.height > 0.0f && t.anchorX >= 0.0f &&
         t.anchorX <= screenWidth && t.anchorBottom >= 0.0f && t.anchorBottom <= screenHeight;
}

// The chain for `rows` rows: the least distance from each centre to the
// next, and the bounds of the shifted centres (centre minus the distances
// before it) that keep every tag on screen; false when they cannot all fit.
struct Chain {
  std::vector<float> before;  // sum of the distances before each tag
  std::vector<float> lower;
  std::vector<float> upper;
};

bool BuildChain(const std::vector<float>& widths, int rows, float screenWidth, const NameTagLayoutSettings& s,
                Chain& chain) {
  const size_t n = widths.size();
  const float widest = *std::max_element(widths.begin(), widths.end());
  chain.before.assign(n, 0.0f);
  for (size_t k = 1; k < n; ++k) {
    float distance = 0.0f;
    if (rows == 1) {
      distance = (widths[k - 1] + widths[k]) * 0.5f + s.gap;
    } else if (static_cast<size_t>(rows) < n) {
      // Any `rows` consecutive distances add up to a whole tag and a gap:
      // the tags of one row never share a column.
      distance = (widest + s.gap) / static_cast<float>(rows);
    }
    chain.before[k] = chain.before[k - 1] + distance;
  }
  chain.lower.assign(n, 0.0f);
  chain.upper.assign(n, 0.0f);
  for (size_t k = 0; k < n; ++k) {
    chain.lower[k] = s.margin + widths[k] * 0.5f - chain.before[k];
    chain.upper[k] = screenWidth - s.margin - widths[k] * 0.5f - chain.before[k];
  }
  // The shifted centres do not go down: a bound on one holds for those after
  // it (lower) or before it (upper).
  for (size_t k = 1; k < n; ++k) chain.lower[k] = std::max(chain.lower[k], chain.lower[k - 1]);
  for (size_t k = n - 1; k > 0; --k) chain.upper[k - 1] = std::min(chain.upper[k - 1], chain.upper[k]);
  for (size_t k = 0; k < n; ++k) {
    if (chain.lower[k] > chain.upper[k]) return false;
  }
  return true;
}

// The centres along a chain: the fit nearest the heads, held on screen.
std::vector<float> Centres(const std::vector<float>& anchors, const Chain& chain) {
  const size_t n = anchors.size();
  std::vector<float> shifted(n);
  for (size_t k = 0; k < n; ++k) shifted[k] = anchors[k] - chain.before[k];
  std::vector<float> centres = NonDecreasingFit(shifted);
  for (size_t k = 0; k < n; ++k) {
    centres[k] = std::clamp(centres[k], chain.lower[k], chain.upper[k]) + chain.before[k];
  }
  return centres;
}

float LargestShift(const std::vector<float>& anchors, const std::vector<float>& centres) {
  float largest = 0.0f;
  for (size_t k = 0; k < anchors.size(); ++k) largest = std::max(largest, std::abs(centres[k] - anchors[k]));
  return largest;
}

}  // namespace

NameTagLayout LayOutNameTags(std::span<const NameTagRequest> tags, std::span<const ScreenBox> heads,
                             float screenWidth, float screenHeight, int previousRows,
                             const NameTagLayoutSettings& settings) {
  NameTagLayout layout;
  std::vector<NameTagPlacement>& result = layout.placements;
  result.resize(tags.size());
  std::vector<size_t> order;
  for (size_t i = 0; i < tags.size(); ++i) {
    if (Usable(tags[i], screenWidth, screenHeight)) order.push_back(i);
  }
  if (order.empty()) return layout;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (tags[a].anchorX != tags[b].anchorX) return tags[a].anchorX < tags[b].anchorX;
    if (tags[a].order != tags[b].order) return tags[a].order < tags[b].order;
    return a < b;
  });
  const size_t n = order.size();
  std::vector<float> widths(n);
  std::vector<float> anchors(n);
  float tallest = 0.0f;
  for (size_t k = 0; k < n; ++k) {
    widths[k] = tags[order[k]].width;
    anchors[k] = tags[order[k]].anchorX;
    tallest = std::max(tallest, tags[order[k]].height);
  }

  // Every row count that keeps the tags on screen, with how far it pushes a
  // tag from its head.
  struct Option {
    bool fits = false;
    float shift = 0.0f;
    Chain chain;
    std::vector<float> centres;
  };
  std::vector<Option> options(n + 1);
  for (size_t r = 1; r <= n; ++r) {
    Option& o = options[r];
    o.fits = BuildChain(widths, static_cast<int>(r), screenWidth, settings, o.chain);
    if (!o.fits) continue;
    o.centres = Centres(anchors, o.chain);
    o.shift = LargestShift(anchors, o.centres);
  }
  // The fewest rows that keep every tag near its head, else the nearest.
  const float limit = settings.maxShift * tallest;
  size_t rows = 0;
  for (size_t r = 1; r <= n; ++r) {
    if (!options[r].fits) continue;
    if (rows == 0 || options[r].shift < options[rows].shift) rows = r;
    if (options[r].shift <= limit) {
      rows = r;
      break;
    }
  }
  if (rows == 0) return layout;  // a tag wider than the screen
  // The last frame's rows while they still serve: fewer rows a little past
  // the limit, more rows until fewer would leave every tag well in place.
  const auto previous = static_cast<size_t>(std::max(0, previousRows));
  if (previous >= 1 && previous <= n && previous != rows && options[previous].fits &&
      options[previous].shift <= limit * 1.5f && (previous < rows || options[rows].shift > limit * 0.5f)) {
    rows = previous;
  }
  layout.rows = static_cast<int>(rows);
  const std::vector<float>& centres = options[rows].centres;

  // Row by row from the heads up: each tag above the faces and the lower
  // rows' tags whose columns it shares.
  struct Placed {
    ScreenBox box;
    size_t row;
  };
  std::vector<Placed> placed;
  for (size_t row = 0; row < rows; ++row) {
    for (size_t k = row; k < n; k += rows) {
      const NameTagRequest& t = tags[order[k]];
      const float left = centres[k] - t.width * 0.5f;
      const float right = centres[k] + t.width * 0.5f;
      float bottom = std::min(t.anchorBottom, screenHeight - settings.margin);
      for (const ScreenBox& head : heads) {
        bottom = std::min(bottom, head.top - settings.clearance +
                                      settings.slope * Apart(left, right, head.left, head.right));
      }
      for (const Placed& p : placed) {
        if (p.row >= row) continue;
        bottom = std::min(bottom, p.box.top - settings.gap +
                                      settings.slope * Apart(left, right, p.box.left, p.box.right));
      }
      NameTagPlacement& out = result[order[k]];
      out.box = ScreenBox{left, bottom - t.height, right, bottom};
      out.row = static_cast<int>(row);
      out.visible = out.box.top >= settings.margin;
      if (out.visible) placed.push_back({out.box, row});
    }
  }
  return layout;
}

}  // namespace tavo
