// Small shared functions: percent-encoding and decoding of the paths and URLs
// the host sends, and setters that tolerate absent targets.
#pragma once

#include <any>
#include <string>
#include <string_view>

#include "core/UIEventListener.h"

namespace engine {
class GameObject;
namespace ui {
class Text;
class Slider;
}  // namespace ui
}  // namespace engine

namespace tavo::GlobalFunction {

// Decodes percent-escapes as UTF-8, then removes every "file://": a host path
// or file URL becomes a plain file path.
std::string UrlDecodeGetPath(std::string_view url);
// Decodes percent-escapes ("%xx" bytes, "%uXXXX" code points) and reads the
// bytes in the given encoding ("utf-8", or "iso-8859-1" / "latin1"); an
// unknown encoding name is read as UTF-8. Escapes that are not well formed
// stay as written; byte sequences that are not valid UTF-8 become U+FFFD.
std::string UrlDecode(std::string_view url);
std::string UrlDecode(std::string_view url, std::string_view encoding);
// Form encoding: letters, digits and "-_.!*()" stay, a blank becomes "+",
// everything else "%xx" per byte of the encoded text (lower-case hex unless
// isUpper, which passes the result through GetUpperEncode).
std::string UrlEncode(std::string_view url, bool isUpper);
std::string UrlEncode(std::string_view url, std::string_view encoding, bool isUpper);
// Upper-cases the two characters following each "%".
std::string GetUpperEncode(std::string_view encode);

// Each setter does nothing when its target is absent or destroyed.
void SetText(engine::ui::Text* txt, std::string_view content);
void SetSlider(engine::ui::Slider* slider, float progress);
void SetActive(engine::GameObject* obj, bool active);
// Adds a pointer-event handler with its parameters to the object's listener;
// an absent object is logged as an error.
void AddEnevntTrigger(engine::GameObject* obj, EUIEventType _type, const UIEventHandler& _handle,
                      std::any _params);

}  // namespace tavo::GlobalFunction
