#include "engine/scene.h"

#include <functional>
#include <iterator>
#include <map>
#include <utility>

#include "engine/game_object.h"
#include "engine/log.h"
#include "scene_internal.h"
#include "update_list.h"

namespace engine {

Scene::Scene(std::string name) : name_(std::move(name)) {}
Scene::~Scene() = default;

namespace SceneManager {
namespace {

struct Registry {
  std::map<std::string, SceneBuilder, std::less<>> builders;
  std::map<std::string, SceneBuilder, std::less<>> bundle_builders;
  struct PendingLoad {
    std::string name;
    SceneBuilder builder;
    AsyncOperationPtr operation;
    int frames_waited = 0;
  };
  std::vector<PendingLoad> pending;
  // Loads built whose operations wait for what their builders asked
  // (CompleteWhen), in the order they were built.
  struct Completing {
    AsyncOperationPtr operation;
    std::function<bool()> ready;
  };
  std::vector<Completing> completing;
  // What the builder running now asked its load to wait for.
  std::function<bool()> building_ready;
  std::vector<std::unique_ptr<Scene>> loaded;  // in load order
  std::unique_ptr<Scene> keep;                  // "DontDestroyOnLoad"
  Scene* active = nullptr;
};

// Never destroyed: bundles closing during static destruction still
// unregister their scenes here.
Registry& R() {
  static Registry* r = [] {
    auto* fresh = new Registry();
    fresh->builders[kEmptySceneName] = BuildEmptyScene;
    return fresh;
  }();
  return *r;
}

void DestroyScene(Scene& s) {
  auto& roots = SceneManagerAccess::Roots(s);
  while (!roots.empty()) {
    GameObject* g = roots.front().get();
    SceneManagerAccess::DestroyNow(*g);
    // DestroyNow moved it out of the list; guard against an object that stayed.
    if (!roots.empty() && roots.front().get() == g) roots.erase(roots.begin());
  }
  SceneManagerAccess::SetLoaded(s, false);
}

const SceneBuilder* FindBuilder(std::string_view name) {
  auto it = R().builders.find(name);
  if (it != R().builders.end()) return &it->second;
  auto b = R().bundle_builders.find(name);
  if (b != R().bundle_builders.end()) return &b->second;
  return nullptr;
}

void ReportUnknown(std::string_view name) {
  Log::Error("Scene '" + std::string(name) +
             "' couldn't be loaded: it is neither built in nor in an open bundle");
}

void Activate(const std::string& name, const SceneBuilder& builder);

}  // namespace

void RegisterBuiltIn(const std::string& name, SceneBuilder builder) {
  R().builders[name] = std::move(builder);
}

void RegisterFromBundle(const std::string& name, SceneBuilder builder) {
  R().bundle_builders[name] = std::move(builder);
}

void UnregisterFromBundle(const std::string& name) { R().bundle_builders.erase(name); }

bool HasScene(std::string_view name) { return FindBuilder(name) != nullptr; }

bool LoadScene(std::string_view name) {
  const SceneBuilder* found = FindBuilder(name);
  if (found == nullptr) {
    ReportUnknown(name);
    return false;
  }
  Activate(std::string(name), *found);
  R().building_ready = nullptr;  // built at once: nothing completes later
  return true;
}

AsyncOperationPtr LoadSceneAsync(std::string_view name) {
  auto operation = std::make_shared<AsyncOperation>();
  const SceneBuilder* found = FindBuilder(name);
  if (found == nullptr) {
    ReportUnknown(name);
    return operation;
  }
  operation->SetProgress(0.1f);
  R().pending.push_back({std::string(name), *found, operation, 0});
  return operation;
}

void CompleteWhen(std::function<bool()> ready) { R().building_ready = std::move(ready); }

namespace {

// Completes the waiting loads whose scenes are ready, oldest first: a later
// load never completes before an earlier one.
void CompleteReadyLoads() {
  auto& completing = R().completing;
  size_t done = 0;
  while (done < completing.size() && completing[done].ready()) ++done;
  std::vector<Registry::Completing> ready(std::make_move_iterator(completing.begin()),
                                          std::make_move_iterator(completing.begin() + static_cast<ptrdiff_t>(done)));
  completing.erase(completing.begin(), completing.begin() + static_cast<ptrdiff_t>(done));
  for (auto& load : ready) load.operation->Complete();
}

}  // namespace

void ProcessPendingLoads() {
  CompleteReadyLoads();
  // Requests made while activating wait for the next frame.
  auto pending = std::move(R().pending);
  R().pending.clear();
  for (auto& load : pending) {
    Activate(load.name, load.builder);
    std::function<bool()> ready = std::exchange(R().building_ready, nullptr);
    if (!ready) ready = [] { return true; };
    R().completing.push_back({load.operation, std::move(ready)});
    CompleteReadyLoads();
  }
}

namespace {

void Activate(const std::string& name, const SceneBuilder& source) {
  SceneBuilder builder = source;
  UpdateList::Changed();
  for (auto& s : R().loaded) DestroyScene(*s);
  // The old scenes stay allocated until the end of the frame with their objects.
  auto old = std::move(R().loaded);
  R().loaded.clear();
  auto scene = std::make_unique<Scene>(std::string(name));
  Scene* raw = scene.get();
  R().loaded.push_back(std::move(scene));
  R().active = raw;
  for (auto& s : old) {
    struct SceneHolder : Object {
      std::unique_ptr<Scene> scene;
    };
    auto holder = std::make_unique<SceneHolder>();
    holder->scene = std::move(s);
    KeepUntilEndOfFrame(std::move(holder));
  }
  builder(*raw);
}

}  // namespace

Scene* ActiveScene() {
  if (R().active == nullptr) {
    R().loaded.push_back(std::make_unique<Scene>("Untitled"));
    R().active = R().loaded.back().get();
  }
  return R().active;
}

Scene* DontDestroyScene() {
  if (!R().keep) R().keep = std::make_unique<Scene>("DontDestroyOnLoad");
  return R().keep.get();
}

std::vector<Scene*> LoadedScenes() {
  std::vector<Scene*> out;
  out.reserve(R().loaded.size() + 1);
  for (auto& s : R().loaded) out.push_back(s.get());
  if (R().keep) out.push_back(R().keep.get());
  return out;
}

void UnloadAll() {
  R().pending.clear();
  R().completing.clear();
  R().building_ready = nullptr;
  for (auto& s : R().loaded) DestroyScene(*s);
  if (R().keep) DestroyScene(*R().keep);
  FreeDestroyed();
  R().loaded.clear();
  R().keep.reset();
  R().active = nullptr;
  UpdateList::Changed();
}

}  // namespace SceneManager
}  // namespace engine
