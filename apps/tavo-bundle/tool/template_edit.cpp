#include "tool/template_edit.h"

#include <algorithm>

namespace content {
namespace {

// Rewrites every component node path under `from` (the node itself
// included) to start with `to` instead.
void RewritePaths(std::vector<engine::TemplateNode>& nodes, const std::string& from, const std::string& to) {
  for (engine::TemplateNode& n : nodes) {
    for (engine::ComponentDescription& c : n.components) {
      for (auto& [key, paths] : c.nodes) {
        for (std::string& p : paths) {
          if (p == from) {
            p = to;
          } else if (p.size() > from.size() && p.compare(0, from.size(), from) == 0 && p[from.size()] == '/') {
            p = to + p.substr(from.size());
          }
        }
      }
    }
    RewritePaths(n.children, from, to);
  }
}

}  // namespace

bool RenameTemplateNode(engine::Template& t, const std::string& path, const std::string& name) {
  std::vector<engine::TemplateNode>* siblings = &t.roots;
  engine::TemplateNode* node = nullptr;
  size_t start = 0;
  while (true) {
    const size_t slash = path.find('/', start);
    const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    const auto it = std::find_if(siblings->begin(), siblings->end(),
                                 [&](const engine::TemplateNode& n) { return n.name == part; });
    if (it == siblings->end()) return false;
    if (slash == std::string::npos) {
      node = &*it;
      break;
    }
    siblings = &it->children;
    start = slash + 1;
  }
  if (node->name == name) return true;
  if (std::any_of(siblings->begin(), siblings->end(), [&](const engine::TemplateNode& n) { return n.name == name; })) {
    return false;
  }
  node->name = name;
  const size_t slash = path.rfind('/');
  RewritePaths(t.roots, path, slash == std::string::npos ? name : path.substr(0, slash + 1) + name);
  return true;
}

bool InsertParent(engine::Template& t, const std::string& parent, const std::vector<std::string>& children,
                  const std::string& name) {
  std::vector<engine::TemplateNode>* siblings = &t.roots;
  engine::TemplateNode* node = nullptr;
  for (size_t start = 0;;) {
    const size_t slash = parent.find('/', start);
    const std::string part = parent.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    const auto it = std::find_if(siblings->begin(), siblings->end(),
                                 [&](const engine::TemplateNode& n) { return n.name == part; });
    if (it == siblings->end()) return false;
    node = &*it;
    if (slash == std::string::npos) break;
    siblings = &it->children;
    start = slash + 1;
  }
  std::vector<engine::TemplateNode>& kids = node->children;
  const auto named = [&](const std::string& n) {
    return std::find_if(kids.begin(), kids.end(), [&](const engine::TemplateNode& k) { return k.name == n; });
  };
  if (children.empty() || named(children.front()) == kids.end() || named(name) != kids.end()) return false;
  engine::TemplateNode wrapper;
  wrapper.name = name;
  const size_t at = static_cast<size_t>(named(children.front()) - kids.begin());
  std::vector<std::string> moved;
  for (const std::string& c : children) {
    const auto it = named(c);
    if (it == kids.end()) continue;
    wrapper.children.push_back(std::move(*it));
    kids.erase(it);
    moved.push_back(c);
  }
  kids.insert(kids.begin() + static_cast<std::ptrdiff_t>(std::min(at, kids.size())), std::move(wrapper));
  for (const std::string& c : moved) RewritePaths(t.roots, parent + "/" + c, parent + "/" + name + "/" + c);
  return true;
}

void MoveUnderChain(engine::Template& t, const std::vector<ChainLink>& chain, const engine::Vec3& offset) {
  if (t.roots.empty() || chain.empty()) return;
  engine::TemplateNode& root = t.roots.front();
  std::vector<engine::TemplateNode> moved = std::move(root.children);
  root.children.clear();
  std::string prefix = root.name;
  for (const auto& link : chain) prefix += "/" + link.first;
  std::vector<std::string> names;
  for (engine::TemplateNode& n : moved) {
    n.localPosition += offset;
    names.push_back(n.name);
  }
  // The chain, built from its innermost link out.
  engine::TemplateNode inner;
  inner.name = chain.back().first;
  inner.localPosition = chain.back().second;
  inner.children = std::move(moved);
  for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it) {
    engine::TemplateNode outer;
    outer.name = it->first;
    outer.localPosition = it->second;
    outer.children.push_back(std::move(inner));
    inner = std::move(outer);
  }
  root.children.push_back(std::move(inner));
  for (const std::string& n : names) RewritePaths(t.roots, root.name + "/" + n, prefix + "/" + n);
}

}  // namespace content
