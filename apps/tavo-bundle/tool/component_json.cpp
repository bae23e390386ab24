#include "tool/component_json.h"

#include <cmath>

namespace content {
namespace {

using nlohmann::json;

bool FiniteNumber(const json& v) { return v.is_number() && std::isfinite(v.get<double>()); }

// Each member of an object `j[key]` through `read`; the reason on the first
// that fails (or when `j[key]` is not an object).
template <class Read>
engine::Status Members(const json& j, const char* key, Read read) {
  if (!j.contains(key)) return {};
  if (!j[key].is_object()) return engine::Failure{std::string("\"") + key + "\" must be an object"};
  for (const auto& [name, value] : j[key].items()) {
    if (name.empty() || !read(name, value)) {
      return engine::Failure{std::string("bad \"") + key + "\" value \"" + name + "\""};
    }
  }
  return {};
}

}  // namespace

engine::Status ReadComponentJson(const json& j, std::string& nodePath, engine::ComponentDescription& d) {
  if (!j.is_object()) {
    return engine::Failure{"a component must be an object"};
  }
  for (const auto& [key, value] : j.items()) {
    static const char* kKeys[] = {"node",    "type",       "enabled", "numbers", "strings",
                                  "vectors", "floatLists", "assets",  "nodes"};
    bool known = false;
    for (const char* k : kKeys) known = known || key == k;
    if (!known) {
      return engine::Failure{"unknown component key \"" + key + "\""};
    }
  }
  if (!j.contains("node") || !j["node"].is_string() || !j.contains("type") || !j["type"].is_string() ||
      j["type"].get<std::string>().empty()) {
    return engine::Failure{"a component needs a \"node\" path and a \"type\""};
  }
  nodePath = j["node"].get<std::string>();
  d.type = j["type"].get<std::string>();
  if (j.contains("enabled")) {
    if (!j["enabled"].is_boolean()) {
      return engine::Failure{"\"enabled\" must be true or false"};
    }
    d.enabled = j["enabled"].get<bool>();
  }
  if (engine::Status s = Members(j, "numbers",
                 [&](const std::string& k, const json& v) {
                   if (!FiniteNumber(v)) return false;
                   d.numbers[k] = v.get<double>();
                   return true;
                 });
      !s) {
    return s;
  }
  if (engine::Status s = Members(j, "strings",
                 [&](const std::string& k, const json& v) {
                   if (!v.is_string()) return false;
                   d.strings[k] = v.get<std::string>();
                   return true;
                 });
      !s) {
    return s;
  }
  if (engine::Status s = Members(j, "vectors",
                 [&](const std::string& k, const json& v) {
                   if (!v.is_array() || v.size() < 3 || v.size() > 4) return false;
                   engine::Vec4 out(0.0f, 0.0f, 0.0f, v.size() == 4 ? 0.0f : 1.0f);
                   for (size_t i = 0; i < v.size(); ++i) {
                     if (!FiniteNumber(v[i])) return false;
                     out[static_cast<int>(i)] = v[i].get<float>();
                   }
                   d.vectors[k] = out;
                   return true;
                 });
      !s) {
    return s;
  }
  if (engine::Status s = Members(j, "floatLists",
                 [&](const std::string& k, const json& v) {
                   if (!v.is_array()) return false;
                   std::vector<float> list;
                   for (const json& f : v) {
                     if (!FiniteNumber(f)) return false;
                     list.push_back(f.get<float>());
                   }
                   d.floatLists[k] = std::move(list);
                   return true;
                 });
      !s) {
    return s;
  }
  if (engine::Status s = Members(j, "assets",
                 [&](const std::string& k, const json& v) {
                   if (!v.is_array()) return false;
                   std::vector<engine::AssetReference> refs;
                   for (const json& r : v) {
                     if (!r.is_object() || !r.contains("type") || !r["type"].is_string() || !r.contains("name") ||
                         !r["name"].is_string() || r["name"].get<std::string>().empty()) {
                       return false;
                     }
                     const auto type = engine::AssetTypeFromName(r["type"].get<std::string>());
                     if (!type) return false;
                     engine::AssetReference ref;
                     ref.type = *type;
                     ref.name = r["name"].get<std::string>();
                     refs.push_back(std::move(ref));
                   }
                   d.assets[k] = std::move(refs);
                   return true;
                 });
      !s) {
    return s;
  }
  return Members(j, "nodes", [&](const std::string& k, const json& v) {
           if (!v.is_array()) return false;
           std::vector<std::string> paths;
           for (const json& p : v) {
             if (!p.is_string()) return false;
             paths.push_back(p.get<std::string>());
           }
           d.nodes[k] = std::move(paths);
           return true;
         });
}

bool AttachComponent(engine::Template& t, const std::string& path, engine::ComponentDescription description) {
  std::vector<engine::TemplateNode>* level = &t.roots;
  engine::TemplateNode* node = nullptr;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t slash = path.find('/', start);
    const std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    node = nullptr;
    for (engine::TemplateNode& n : *level) {
      if (n.name == name) {
        node = &n;
        break;
      }
    }
    if (node == nullptr) return false;
    if (slash == std::string::npos) break;
    level = &node->children;
    start = slash + 1;
  }
  if (node == nullptr) return false;
  node->components.push_back(std::move(description));
  return true;
}

}  // namespace content
