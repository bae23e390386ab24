/*
 * Flattens the canvases of one camera into a vertex list and batches that each use one texture or
 * font. BuildUiDrawList walks the graphics in draw order, scales them from canvas units to pixels,
 * and for each one drawn calls Use to pick the batch, Quad to add vertices and Close to set the
 * count. Use must come first, as it records where a new batch starts.
 */
#include "engine/ui/ui_draw_list.h"

#include <algorithm>

#include "engine/assets/camera.h"
#include "engine/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "ui/canvas_walk.h"

namespace engine::ui {
namespace {

// Two triangles without an index buffer, so corners a and b are stored twice: six vertices per
// quad.
void Quad(UiDrawList& out, Vec2 a, Vec2 b, Vec2 uva, Vec2 uvb, const Vec4& color) {
  const UiVertex v00{a, uva, color};
  const UiVertex v10{{b.x, a.y}, {uvb.x, uva.y}, color};
  const UiVertex v11{b, uvb, color};
  const UiVertex v01{{a.x, b.y}, {uva.x, uvb.y}, color};
  out.vertices.insert(out.vertices.end(), {v00, v10, v11, v00, v11, v01});
}

// Starts a new batch unless the last one draws with the same texture.
void Use(UiDrawList& out, const std::shared_ptr<Texture2D>& tex, const std::shared_ptr<Font>& font) {
  const auto first = static_cast<uint32_t>(out.vertices.size());
  if (!out.batches.empty()) {
    UiBatch& last = out.batches.back();
    // Only the last batch is compared, which keeps the draw order: textures A, B, A make three
    // batches.
    if (last.texture == tex && last.font == font) return;
    if (last.vertexCount == 0) {
      last.texture = tex;
      last.font = font;
      return;
    }
  }
  out.batches.push_back({tex, font, first, 0});
}

void Close(UiDrawList& out) {
  if (out.batches.empty()) return;
  UiBatch& last = out.batches.back();
  // Counted from the batch's start, so it also holds for a batch shared by several graphics:
  // starting at 6 with 18 vertices in the list gives 12.
  last.vertexCount = static_cast<uint32_t>(out.vertices.size()) - last.firstVertex;
}

}  // namespace

void BuildUiDrawList(const Camera* camera, int screenWidth, int screenHeight, UiDrawList& out) {
  out.vertices.clear();
  out.batches.clear();
  for (Canvas* canvas : CanvasesInDrawOrder()) {
    // A null camera selects the canvases that have none.
    if (canvas->worldCamera.Get() != camera) continue;
    const float scale = canvas->ScaleFactor(screenWidth, screenHeight);
    WalkGraphics(*canvas, [&](Graphic& g, const Rect& r) {
      if (g.color.a <= 0.0f) return;
      const Vec2 a = r.min * scale;
      const Vec2 b = r.Max() * scale;
      if (auto* img = dynamic_cast<Image*>(&g)) {
        const float fill = std::clamp(img->fillAmount, 0.0f, 1.0f);
        if (fill <= 0.0f) return;
        // The fill cuts the image rather than squeezing it: at 0.25 an image 200 pixels wide shows
        // its left 50 pixels, and u also stops at 0.25.
        const Vec2 bf{a.x + (b.x - a.x) * fill, b.y};
        Use(out, img->texture, nullptr);
        // Texture rows start at the top: v 0 is the image's top edge.
        Quad(out, a, bf, {0.0f, 1.0f}, {fill, 0.0f}, img->color);
        Close(out);
      } else if (auto* txt = dynamic_cast<Text*>(&g)) {
        const std::shared_ptr<Font>& font = txt->font ? txt->font : DefaultFont();
        if (!font || txt->text.empty()) return;
        // Text is laid out at its final pixel size: 14 at a scale of 1.25 is 17.5 and rounds to
        // 18.
        const int px = std::max(1, static_cast<int>(static_cast<float>(txt->fontSize) * scale + 0.5f));
        const TextLayout layout =
            LayoutText(*font, txt->text, px, r.size * scale, txt->alignment, txt->wrap);
        if (layout.quads.empty()) return;
        Use(out, nullptr, font);
        for (const auto& q : layout.quads) Quad(out, a + q.min, a + q.max, q.uvMin, q.uvMax, txt->color);
        Close(out);
      }
    });
  }
  if (!out.batches.empty() && out.batches.back().vertexCount == 0) out.batches.pop_back();
}

}  // namespace engine::ui
