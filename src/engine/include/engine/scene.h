// Scenes and the scene manager.
//
// Built-in scenes are registered in code by name with a builder that creates
// their objects. Loading a scene (single mode) destroys every object of the
// loaded scenes except those marked to survive loads, which live in the
// scene named "DontDestroyOnLoad". Scenes held in bundles come through
// RegisterSource (a loader that builds the scene's objects). The blank scene
// "EmptyScene" (a black-clearing main camera, nothing else) is always built in.
#pragma once

#include <functional>

#include "engine/async_operation.h"
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class GameObject;

class Scene {
 public:
  explicit Scene(std::string name);
  ~Scene();
  const std::string& Name() const { return name_; }
  const std::vector<std::unique_ptr<GameObject>>& Roots() const { return roots_; }
  bool IsLoaded() const { return loaded_; }

 private:
  friend class GameObject;
  friend class SceneManagerAccess;
  std::string name_;
  bool loaded_ = true;
  std::vector<std::unique_ptr<GameObject>> roots_;
};

using SceneBuilder = std::function<void(Scene&)>;

namespace SceneManager {
// Registers a scene built in code; a second registration of a name replaces it.
void RegisterBuiltIn(const std::string& name, SceneBuilder builder);
bool HasScene(std::string_view name);
// A scene held in an open bundle: known by name until UnregisterFromBundle.
// Built-in scenes of the same name keep precedence.
void RegisterFromBundle(const std::string& name, SceneBuilder builder);
void UnregisterFromBundle(const std::string& name);
// Loads a scene by name in single mode, at once. False (and an error line)
// when no scene of that name is known.
bool LoadScene(std::string_view name);
// Loads a scene by name in single mode over the next frames: the operation's
// progress rises while it waits, and at the start of the frame after the
// request the old scenes are destroyed and the new one is built; then the
// operation completes (its callbacks run on the main thread). An unknown name
// logs an error and gives an operation that never completes.
AsyncOperationPtr LoadSceneAsync(std::string_view name);
// Called by a scene's builder run for LoadSceneAsync: the load's operation
// completes at the first frame start at which `ready` holds (the scene's
// textures decoding on workers, say), not right after the build. Loads
// complete in the order they were built. LoadScene ignores it.
void CompleteWhen(std::function<bool()> ready);
// The scene new objects go into.
Scene* ActiveScene();
// Every loaded scene, the keep-across-loads one last.
std::vector<Scene*> LoadedScenes();
Scene* DontDestroyScene();
// Destroys every scene and object (shutdown and tests); registrations stay.
void UnloadAll();
}  // namespace SceneManager

}  // namespace engine
