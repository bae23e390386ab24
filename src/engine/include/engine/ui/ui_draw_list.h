// What the canvases draw, as vertex lists for the renderer.
//
// Building walks every active canvas and its elements in drawing order and
// turns images and text into screen-space quads (pixels, origin bottom-left).
#pragma once

#include <memory>
#include <vector>

#include "engine/assets/texture2d.h"
#include "engine/math.h"
#include "engine/ui/font.h"

namespace engine {
class Camera;
}

namespace engine::ui {

struct UiVertex {
  Vec2 position{0.0f};
  Vec2 uv{0.0f};
  Vec4 color{1.0f};
};

// A run of triangles with one texture: an image's texture, a font's atlas
// (coverage in the red channel) or nothing (plain colour).
struct UiBatch {
  std::shared_ptr<Texture2D> texture;
  std::shared_ptr<Font> font;
  uint32_t firstVertex = 0;
  uint32_t vertexCount = 0;
};

struct UiDrawList {
  std::vector<UiVertex> vertices;
  std::vector<UiBatch> batches;
  bool Empty() const { return batches.empty(); }
};

// The draw list of the canvases drawn into `camera` (nullptr: the canvases
// without a camera), for a screen of the given size.
void BuildUiDrawList(const Camera* camera, int screenWidth, int screenHeight, UiDrawList& out);

}  // namespace engine::ui
