#include "gltf/face_names.h"

#include <cctype>
#include <map>

#include "names/face_tables.h"

namespace content::gltf {
namespace {

constexpr std::string_view kTongue = "tongueOut";
constexpr size_t kMaxShapeName = 256;

bool EndsWithNoCase(std::string_view s, std::string_view suffix) {
  if (s.size() < suffix.size()) return false;
  for (size_t i = 0; i < suffix.size(); ++i) {
    const auto a = static_cast<unsigned char>(s[s.size() - suffix.size() + i]);
    if (std::tolower(a) != static_cast<unsigned char>(suffix[i])) return false;
  }
  return true;
}

// One key for every spelling of a name: lower case, separators dropped, the
// side as "|l" / "|r" whether written "Left", "_L" or "L" after a separator.
std::string Canonical(std::string_view name) {
  std::string side;
  if (EndsWithNoCase(name, "left")) {
    name.remove_suffix(4);
    side = "|l";
  } else if (EndsWithNoCase(name, "right")) {
    name.remove_suffix(5);
    side = "|r";
  } else if (name.size() > 2 && (name[name.size() - 2] == '_' || name[name.size() - 2] == '.') &&
             (EndsWithNoCase(name, "l") || EndsWithNoCase(name, "r"))) {
    side = std::tolower(static_cast<unsigned char>(name.back())) == 'l' ? "|l" : "|r";
    name.remove_suffix(2);
  }
  std::string key;
  for (const char c : name) {
    if (c == '_' || c == '-' || c == ' ' || c == '.') continue;
    key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return key + side;
}

const std::map<std::string, std::string>& ByCanonical() {
  static const std::map<std::string, std::string> table = [] {
    std::map<std::string, std::string> t;
    for (const std::string_view n : FaceExpressionNames()) t.emplace(Canonical(n), std::string(n));
    t.emplace(Canonical(kTongue), std::string(kTongue));
    return t;
  }();
  return table;
}

std::optional<std::string> Lookup(std::string_view name) {
  if (name.empty()) return std::nullopt;
  const auto it = ByCanonical().find(Canonical(name));
  if (it == ByCanonical().end()) return std::nullopt;
  return it->second;
}

}  // namespace

const std::array<std::string_view, 51>& FaceExpressionNames() { return tavo::kExpressionNames; }

std::optional<std::string> ArkitExpression(std::string_view shape) {
  // Shape names are short; a long one is none of these (and its prefixes
  // are not tried one by one).
  if (shape.size() > kMaxShapeName) return std::nullopt;
  if (auto direct = Lookup(shape)) return direct;
  // A prefix: the mesh or blend-shape node ("head.", "Face|", "Mesh:"), else
  // a word before an underscore ("Head_").
  const size_t separator = shape.find_last_of(".|:");
  if (separator != std::string_view::npos && separator + 1 < shape.size()) {
    if (auto named = Lookup(shape.substr(separator + 1))) return named;
  }
  for (size_t underscore = shape.find('_'); underscore != std::string_view::npos && underscore + 3 < shape.size();
       underscore = shape.find('_', underscore + 1)) {
    if (auto named = Lookup(shape.substr(underscore + 1))) return named;
  }
  return std::nullopt;
}

std::optional<std::string> FaceShapeName(std::string_view shape) {
  auto expression = ArkitExpression(shape);
  if (!expression || *expression == kTongue) return std::nullopt;
  return std::string(kFaceShapePrefix) + *expression;
}

}  // namespace content::gltf
