// The UI and render components in the component registry, so templates
// (panels, name tags, scenes) can carry them. Settings, by component:
//   RectTransform      vectors "anchorMin", "anchorMax", "pivot", "anchoredPosition", "sizeDelta" (x, y)
//   Canvas             numbers "sortingOrder", "matchWidthOrHeight"; vectors "referenceResolution";
//                      nodes "worldCamera" (a node with a Camera)
//   Image              vectors "color"; numbers "raycastTarget" (0 / 1), "fillAmount"; assets "texture"
//   Text               strings "text"; numbers "fontSize", "alignment" (0 upper left .. 8 lower right),
//                      "wrap", "raycastTarget"; vectors "color" (the font: the default font)
//   Button             numbers "interactable"
//   Slider             numbers "minValue", "maxValue", "value", "wholeNumbers", "interactable";
//                      nodes "fillRect", "handleRect"
//   EventSystem        none
//   PostProcessVolume  numbers "priority" and every PostProcessSettings field by its name
//                      ("bloom", "bloomThreshold", ..., flags as 0 / 1)
// Values that are not finite or out of range keep their defaults.
#pragma once

namespace engine::ui {

// Registers the types above; a second call changes nothing.
void RegisterUiComponents();

}  // namespace engine::ui
