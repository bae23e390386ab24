/*
 * Connects the UI components and the post-process volume to their descriptions.
 * RegisterUiComponents hands the registry one reader per type, which fills a component by key; the
 * one for EventSystem reads nothing. The number, flag and vector helpers are given the component's
 * present value as the fallback, so an unusable number leaves it alone. Strings, assets and node
 * references have no such fallback.
 */
#include "engine/ui/ui_components.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/camera.h"
#include "engine/assets/component_registry.h"
#include "engine/render/post_process.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"

namespace engine::ui {
namespace {

// A NaN or infinity in the description is replaced here because the clamps further down would let
// a NaN through.
float Num(const ComponentDescription& d, std::string_view key, float fallback) {
  const double v = d.Number(key, fallback);
  return std::isfinite(v) ? static_cast<float>(v) : fallback;
}

// Read as a number: 0 is false, while 1, 0.5 and -1 are all true.
bool Flag(const ComponentDescription& d, std::string_view key, bool fallback) {
  return Num(d, key, fallback ? 1.0f : 0.0f) != 0.0f;
}

// One bad part rejects the pair: (NaN, 5) gives the whole fallback, not a mix of the two.
Vec2 Vec2Of(const ComponentDescription& d, std::string_view key, Vec2 fallback) {
  const Vec4 v = d.Vector(key, Vec4(fallback, 0.0f, 0.0f));
  return std::isfinite(v.x) && std::isfinite(v.y) ? Vec2(v) : fallback;
}

Vec4 ColorOf(const ComponentDescription& d, std::string_view key, Vec4 fallback) {
  const Vec4 v = d.Vector(key, fallback);
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w) ? v : fallback;
}

// Only the first path listed under the key is used. The result is null when there are no paths,
// the node is not found or its object lacks a T.
template <class T>
T* NodeComponent(const ComponentDescription& d, std::string_view key, const InstanceNodes& nodes) {
  const auto* paths = d.Nodes(key);
  if (paths == nullptr || paths->empty()) return nullptr;
  Transform* t = nodes.Find(paths->front());
  return t != nullptr ? t->gameObject()->GetComponent<T>() : nullptr;
}

void ReadGraphic(Graphic& g, const ComponentDescription& d) {
  g.color = ColorOf(d, "color", g.color);
  g.raycastTarget = Flag(d, "raycastTarget", g.raycastTarget);
}

void ReadVolume(render::PostProcessVolume& v, const ComponentDescription& d, const InstanceNodes&) {
  auto& s = v.settings;
  v.priority = Num(d, "priority", v.priority);
  s.bloom = Flag(d, "bloom", s.bloom);
  s.bloomThreshold = Num(d, "bloomThreshold", s.bloomThreshold);
  s.bloomIntensity = Num(d, "bloomIntensity", s.bloomIntensity);
  s.depthOfField = Flag(d, "depthOfField", s.depthOfField);
  s.focusDistance = Num(d, "focusDistance", s.focusDistance);
  s.focusRange = Num(d, "focusRange", s.focusRange);
  s.maxBlur = Num(d, "maxBlur", s.maxBlur);
  s.toneMapping = Flag(d, "toneMapping", s.toneMapping);
  s.exposure = Num(d, "exposure", s.exposure);
  s.saturation = Num(d, "saturation", s.saturation);
  s.contrast = Num(d, "contrast", s.contrast);
  s.blur = Flag(d, "blur", s.blur);
  s.blurRadius = Num(d, "blurRadius", s.blurRadius);
}

}  // namespace

void RegisterUiComponents() {
  RegisterComponent<RectTransform>([](RectTransform& r, const ComponentDescription& d, const InstanceNodes&) {
    r.anchorMin = Vec2Of(d, "anchorMin", r.anchorMin);
    r.anchorMax = Vec2Of(d, "anchorMax", r.anchorMax);
    r.pivot = Vec2Of(d, "pivot", r.pivot);
    r.anchoredPosition = Vec2Of(d, "anchoredPosition", r.anchoredPosition);
    r.sizeDelta = Vec2Of(d, "sizeDelta", r.sizeDelta);
  });
  RegisterComponent<Canvas>([](Canvas& c, const ComponentDescription& d, const InstanceNodes& nodes) {
    c.sortingOrder = static_cast<int>(Num(d, "sortingOrder", static_cast<float>(c.sortingOrder)));
    c.matchWidthOrHeight = std::clamp(Num(d, "matchWidthOrHeight", c.matchWidthOrHeight), 0.0f, 1.0f);
    const Vec2 ref = Vec2Of(d, "referenceResolution", c.referenceResolution);
    // Zero is accepted, but one negative side rejects both: (1920, -1) keeps the old resolution.
    if (ref.x >= 0.0f && ref.y >= 0.0f) c.referenceResolution = ref;
    // Assigned even when no camera is found, which leaves the reference empty; BuildUiDrawList
    // then draws this canvas when called with a null camera.
    c.worldCamera = NodeComponent<Camera>(d, "worldCamera", nodes);
  });
  RegisterComponent<Image>([](Image& i, const ComponentDescription& d, const InstanceNodes&) {
    ReadGraphic(i, d);
    i.fillAmount = std::clamp(Num(d, "fillAmount", i.fillAmount), 0.0f, 1.0f);
    i.texture = d.FirstAsset<Texture2D>("texture");
  });
  RegisterComponent<Text>([](Text& t, const ComponentDescription& d, const InstanceNodes&) {
    ReadGraphic(t, d);
    t.text = std::string(d.String("text"));
    // Cut to an int before clamping, so 12.9 becomes 12 and 0 becomes 1.
    t.fontSize = std::clamp(static_cast<int>(Num(d, "fontSize", static_cast<float>(t.fontSize))), 1, 256);
    const float a = Num(d, "alignment", static_cast<float>(t.alignment));
    // Only whole numbers from 0 to 8 name an anchor, the nine cells that LayoutText splits into
    // row and column. 4.5 or 9 keeps the old alignment.
    if (a >= 0.0f && a <= 8.0f && a == std::floor(a)) t.alignment = static_cast<TextAnchor>(static_cast<int>(a));
    t.wrap = Flag(d, "wrap", t.wrap);
  });
  RegisterComponent<Button>([](Button& b, const ComponentDescription& d, const InstanceNodes&) {
    b.interactable = Flag(d, "interactable", b.interactable);
  });
  RegisterComponent<Slider>([](Slider& s, const ComponentDescription& d, const InstanceNodes& nodes) {
    s.minValue = Num(d, "minValue", s.minValue);
    s.maxValue = Num(d, "maxValue", s.maxValue);
    s.wholeNumbers = Flag(d, "wholeNumbers", s.wholeNumbers);
    s.interactable = Flag(d, "interactable", s.interactable);
    s.fillRect = NodeComponent<RectTransform>(d, "fillRect", nodes);
    s.handleRect = NodeComponent<RectTransform>(d, "handleRect", nodes);
    // Must come last: the value is clamped to the range read above, then moves the fill and handle
    // just assigned. Against an old maximum of 1, a value of 7 would be cut to 1 even if the new
    // maximum is 10. Listeners are not called for this.
    s.SetValueWithoutNotify(Num(d, "value", s.value()));
  });
  RegisterComponent<EventSystem>([](EventSystem&, const ComponentDescription&, const InstanceNodes&) {});
  RegisterComponent<render::PostProcessVolume>(ReadVolume);
}

}  // namespace engine::ui
