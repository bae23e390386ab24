#include "update_list.h"

#include <algorithm>
#include <cstdint>

#include "engine/game_object.h"
#include "engine/scene.h"

namespace engine::UpdateList {
namespace {

// Read twice per component per frame: a plain variable, no guarded static.
uint64_t g_generation = 1;

struct Cache {
  uint64_t built = 0;  // the generation `list` was collected at; 0: never
  std::shared_ptr<List> list = std::make_shared<List>();
};

Cache& C() {
  static Cache c;
  return c;
}

void Collect(const GameObject& g, List& out) {
  if (g.Destroyed() || !g.ActiveSelf()) return;
  for (const auto& c : g.Components()) {
    // The transform has no hooks to run.
    if (c.get() == g.transform()) continue;
    if (!c->Destroyed() && c->Enabled()) out.emplace_back(c.get());
  }
  for (size_t i = 0; i < g.Children().size(); ++i) Collect(*g.Children()[i], out);
}

void CollectAll(List& out) {
  std::vector<Scene*> scenes = SceneManager::LoadedScenes();
  Scene* keep = SceneManager::DontDestroyScene();
  std::stable_partition(scenes.begin(), scenes.end(), [keep](Scene* s) { return s == keep; });
  for (Scene* s : scenes) {
    for (size_t i = 0; i < s->Roots().size(); ++i) Collect(*s->Roots()[i], out);
  }
}

}  // namespace

void Changed() { ++g_generation; }

uint64_t Generation() { return g_generation; }

std::shared_ptr<const List> Current() {
  Cache& c = C();
  if (c.built == g_generation) return c.list;
  // A pass still walking the old list keeps it; otherwise its storage is reused.
  if (c.list.use_count() > 1) {
    c.list = std::make_shared<List>();
  } else {
    c.list->clear();
  }
  CollectAll(*c.list);
  c.built = g_generation;
  return c.list;
}

}  // namespace engine::UpdateList
