// Helpers for the sample-content tests: paths into the built content,
// index.json, bundle files opened as the module opens them, and walks over
// template node trees.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/template.h"
#include "engine/bundle/asset_bundle.h"

namespace content_test {

inline std::filesystem::path ContentRoot() { return std::filesystem::path(TAVO_CONTENT_DIR); }
inline std::filesystem::path Package() { return ContentRoot() / "assets" / "Android"; }

inline std::string ReadText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline nlohmann::json ReadJson(const std::filesystem::path& p) {
  return nlohmann::json::parse(ReadText(p), nullptr, false);
}

inline const nlohmann::json& Index() {
  static const nlohmann::json index = ReadJson(ContentRoot() / "index.json");
  return index;
}

// Every bundle file of the content: files without an extension (bundle
// files carry none), fonts and notes left out.
inline std::vector<std::filesystem::path> BundleFiles() {
  std::vector<std::filesystem::path> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(ContentRoot())) {
    if (e.is_regular_file() && !e.path().has_extension()) out.push_back(e.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Opens a bundle file as the module does (at byte 421); the bundle closes,
// destroying what was loaded, when the holder goes.
struct OpenBundle {
  explicit OpenBundle(const std::filesystem::path& path)
      : bundle(engine::AssetBundle::LoadFromFile(path.string(), engine::bundle::kPreambleSize)) {}
  ~OpenBundle() {
    if (bundle) bundle->Unload(true);
  }
  OpenBundle(const OpenBundle&) = delete;
  OpenBundle& operator=(const OpenBundle&) = delete;
  std::shared_ptr<engine::AssetBundle> bundle;
};

// The node at a path below a list of roots ("A/B/C", A one of the roots).
inline const engine::TemplateNode* FindNode(const std::vector<engine::TemplateNode>& roots, const std::string& path) {
  const std::vector<engine::TemplateNode>* level = &roots;
  const engine::TemplateNode* node = nullptr;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t slash = path.find('/', start);
    const std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    node = nullptr;
    for (const auto& n : *level) {
      if (n.name == name) {
        node = &n;
        break;
      }
    }
    if (node == nullptr || slash == std::string::npos) return node;
    level = &node->children;
    start = slash + 1;
  }
  return node;
}

// The first node of a name anywhere below the roots (depth first).
inline const engine::TemplateNode* FindByName(const std::vector<engine::TemplateNode>& roots, const std::string& name) {
  for (const auto& n : roots) {
    if (n.name == name) return &n;
    if (const auto* c = FindByName(n.children, name)) return c;
  }
  return nullptr;
}

inline const engine::ComponentDescription* FindComponent(const engine::TemplateNode& node, const std::string& type) {
  for (const auto& c : node.components) {
    if (c.type == type) return &c;
  }
  return nullptr;
}

}  // namespace content_test
