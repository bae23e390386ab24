#include "ui/canvas_walk.h"

#include <algorithm>

#include "engine/game_object.h"

namespace engine::ui {
namespace {

void Walk(GameObject& g, bool isRoot, const Rect& parent,
          const std::function<void(Graphic&, const Rect&)>& visit) {
  if (g.Destroyed() || !g.ActiveSelf()) return;
  if (!isRoot && g.GetComponent<Canvas>() != nullptr) return;
  Rect rect = parent;
  if (auto* c = g.GetComponent<Canvas>(); c != nullptr && isRoot) {
    rect = c->CanvasRect();
  } else if (auto* r = g.GetComponent<RectTransform>()) {
    rect = r->CanvasRect();
  }
  for (const auto& comp : g.Components()) {
    if (comp->Destroyed() || !comp->Enabled()) continue;
    if (auto* gr = dynamic_cast<Graphic*>(comp.get())) visit(*gr, rect);
  }
  for (size_t i = 0; i < g.Children().size(); ++i) Walk(*g.Children()[i], false, rect, visit);
}

}  // namespace

std::vector<Canvas*> CanvasesInDrawOrder() {
  std::vector<Canvas*> all;
  for (Canvas* c : FindObjectsOfType<Canvas>()) {
    if (c->Enabled()) all.push_back(c);
  }
  std::stable_sort(all.begin(), all.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  return all;
}

void WalkGraphics(Canvas& canvas, const std::function<void(Graphic&, const Rect&)>& visit) {
  if (canvas.gameObject() == nullptr || !canvas.gameObject()->ActiveInHierarchy()) return;
  Walk(*canvas.gameObject(), true, canvas.CanvasRect(), visit);
}

}  // namespace engine::ui
