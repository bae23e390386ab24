// Walking the canvases and their elements in drawing order (private to ui).
#pragma once

#include <functional>
#include <vector>

#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"

namespace engine::ui {

// Every active, enabled canvas of the loaded scenes, in drawing order
// (increasing sortingOrder, then scene order).
std::vector<Canvas*> CanvasesInDrawOrder();

// Calls `visit` for every active, enabled Graphic under `canvas` in drawing
// order, with its rectangle in canvas units. Nested canvases are left to
// their own walk.
void WalkGraphics(Canvas& canvas, const std::function<void(Graphic&, const Rect&)>& visit);

}  // namespace engine::ui
