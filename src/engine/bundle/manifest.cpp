#include "engine/bundle/manifest.h"

#include <functional>
#include <set>

namespace engine {

Manifest::Manifest(std::string name) : Asset(std::move(name)) {}

void Manifest::SetBundle(std::string bundleName, std::vector<std::string> dependencies) {
  bundles_.insert_or_assign(std::move(bundleName), std::move(dependencies));
}

std::vector<std::string> Manifest::GetAllAssetBundles() const {
  std::vector<std::string> out;
  out.reserve(bundles_.size());
  for (const auto& [name, deps] : bundles_) out.push_back(name);
  return out;
}

std::vector<std::string> Manifest::GetDirectDependencies(std::string_view bundleName) const {
  auto it = bundles_.find(bundleName);
  return it == bundles_.end() ? std::vector<std::string>() : it->second;
}

std::vector<std::string> Manifest::GetAllDependencies(std::string_view bundleName) const {
  std::vector<std::string> out;
  std::set<std::string, std::less<>> seen{std::string(bundleName)};
  std::function<void(std::string_view)> visit = [&](std::string_view name) {
    auto it = bundles_.find(name);
    if (it == bundles_.end()) return;
    for (const std::string& dep : it->second) {
      if (!seen.insert(dep).second) continue;
      out.push_back(dep);
      visit(dep);
    }
  };
  visit(bundleName);
  return out;
}

Status Manifest::Validate() const {
  for (const auto& [name, deps] : bundles_) {
    if (name.empty()) return Failure{"a bundle without a name"};
    for (const std::string& dep : deps) {
      if (dep == name) return Failure{"bundle '" + name + "' depends on itself"};
      if (bundles_.find(dep) == bundles_.end()) {
        return Failure{"bundle '" + name + "' depends on '" + dep + "', which is not listed"};
      }
    }
  }
  return {};
}

std::shared_ptr<Manifest> Manifest::Copy() const {
  auto m = std::make_shared<Manifest>(Name());
  m->bundles_ = bundles_;
  return m;
}

}  // namespace engine
