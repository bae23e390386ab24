#include "dump.h"

#include <fstream>
#include <iostream>
#include <map>
#include <vector>

#include "engine/check.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/scene.h"

namespace tavo_host {
namespace {

std::map<std::string, StateProvider>& Providers() {
  static std::map<std::string, StateProvider> p;
  return p;
}

std::vector<ObjectDescriber>& Describers() {
  static std::vector<ObjectDescriber> d;
  return d;
}

nlohmann::json Vec(const engine::Vec3& v) { return nlohmann::json::array({v.x, v.y, v.z}); }

void DescribeTree(const engine::GameObject& go, const std::string& parentPath, nlohmann::json& out) {
  if (go.Destroyed()) return;
  const std::string path = parentPath.empty() ? go.Name() : parentPath + "/" + go.Name();
  nlohmann::json o;
  o["name"] = go.Name();
  o["path"] = path;
  o["active"] = go.ActiveSelf();
  o["activeInHierarchy"] = go.ActiveInHierarchy();
  const engine::Transform* t = go.transform();
  o["localPosition"] = Vec(t->localPosition);
  o["localEulerAngles"] = Vec(t->LocalEulerAngles());
  o["position"] = Vec(t->Position());
  nlohmann::json components = nlohmann::json::array();
  for (const auto& c : go.Components()) {
    if (!c->Destroyed()) components.push_back(std::string(c->TypeName()));
  }
  o["components"] = std::move(components);
  for (const auto& describe : Describers()) describe(go, o);
  out.push_back(std::move(o));
  for (const auto& child : go.Children()) DescribeTree(*child, path, out);
}

}  // namespace

void RegisterStateProvider(const std::string& member, StateProvider provider) {
  Providers()[member] = std::move(provider);
}

void RegisterObjectDescriber(ObjectDescriber describer) { Describers().push_back(std::move(describer)); }

nlohmann::json BuildDump(int frame) {
  nlohmann::json dump;
  dump["frame"] = frame;
  nlohmann::json state = nlohmann::json::object();
  for (const auto& [member, provide] : Providers()) state[member] = provide();
  dump["state"] = std::move(state);
  nlohmann::json scenes = nlohmann::json::array();
  for (engine::Scene* scene : engine::SceneManager::LoadedScenes()) {
    nlohmann::json s;
    s["name"] = scene->Name();
    nlohmann::json objects = nlohmann::json::array();
    for (const auto& root : scene->Roots()) DescribeTree(*root, "", objects);
    s["objects"] = std::move(objects);
    scenes.push_back(std::move(s));
  }
  dump["scenes"] = std::move(scenes);
  return dump;
}

bool WriteDump(const std::filesystem::path& path, int frame) {
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) return engine::Fail("dump: cannot write " + path.string());
  file << BuildDump(frame).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
  return static_cast<bool>(file);
}

}  // namespace tavo_host
