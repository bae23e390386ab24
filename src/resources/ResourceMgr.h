// Loads named resources out of asset bundles for the rest of the module.
//
// A requester names the resource, its type code (TypeInts), the bundle that
// holds it (none: the resource name) and the folder the bundle comes from
// (empty: the app package), and passes a callback with an optional ParamData.
// The manager opens the bundle through the AssetBundleManager, takes the
// resource out and hands every waiting requester its own instance or the
// shared asset, counting each hand-out. The textures an asset needs are
// decoded on workers: the asset is taken out of the bundle when the bundle
// answers, as before, with its textures still empty, and handed out once their
// pixels are in (records in the order they were taken; the record shows
// "loading" until then). Requests for one name share one record
// (the first request's type, bundle and folder); at most MAX_LOADING_COUNT
// records load at once, the others wait. A resource that is loaded already is
// served a frame later (the frame after the next Update), never within the
// call. Callers give what they got back through UnLoadResource / UnLoadObject;
// when a record's count falls to 0 it lets go of its bundle in that frame's
// Update.
//
// A bundle that does not open, or lacks the resource, ends the record with an
// error line and gives its bundle hold back; its callbacks are not called. A
// callback whose object was destroyed is skipped (nothing is made for it).
// An error raised by a callback is logged; the other requesters are served.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Delegate.h"
#include "core/ParamData.h"
#include "engine/assets/asset.h"
#include "frame/Singleton.h"
#include "resources/ResObject.h"
#include "resources/TypeInts.h"

namespace tavo {

// Takes the delivered object (empty for scene and bundle types) and the
// ParamData given with the request (nullptr when none was given; valid for
// the call only).
using FinishLoadObjectHandler = Delegate<void(ResObject, const ParamData*)>;

// One resource record as a state dump shows it.
struct ResourceState {
  std::string name;
  int32_t type = 0;
  int32_t refCount = 0;
  // "waiting", "loading", "loaded" or "unload" (its bundle is let go this frame).
  std::string state;
};

class ResourceMgr : public Singleton<ResourceMgr> {
 public:
  static constexpr int32_t MAX_LOADING_COUNT = 10;

  ResourceMgr();
  ~ResourceMgr() override;

  // Both reset to empty maps, destroying nothing.
  void Init() override;
  void OnRelease();

  // Requests a resource; an empty name does nothing. paramData is copied.
  void LoadResourceAsync(std::string_view resName, int32_t intType,
                         const FinishLoadObjectHandler& finishLoadObjectHandler, std::string_view abName = {},
                         std::string_view abFolderPath = {}, const ParamData* paramData = nullptr);
  void LoadResourceNonStatic(std::string_view resName, int32_t intType,
                             const FinishLoadObjectHandler& finishLoadObjectHandler,
                             std::string_view abName = {}, std::string_view abFolderPath = {},
                             const ParamData* paramData = nullptr) {
    LoadResourceAsync(resName, intType, finishLoadObjectHandler, abName, abFolderPath, paramData);
  }
  // The queueing step of a request, keyed by the name.
  void PreLoadResource(std::string_view resName, int32_t intType, std::string_view abName,
                       const FinishLoadObjectHandler& finishLoadObjectHandler, std::string_view abFolderPath,
                       const ParamData* paramData);

  // Gives back what a load of the given type handed out: instances are
  // destroyed, shared assets counted down, scene and bundle types release the
  // bundle recorded under the object's name. Codes 10, 14 and above 15: nothing.
  void UnLoadResource(const ResObject& resObj, int32_t intType);
  // Gives back a scene or bundle resource (types 6 to 8) by name.
  void UnLoadResource(std::string_view resName, int32_t intType);
  // Gives back a handed-out object; one this manager did not hand out is ignored.
  void UnLoadObject(const ResObject& resInstanceObj);
  // Releases the bundle recorded for a scene or bundle resource; the next
  // request for the name opens it again.
  void UnLoadAssetBundle(std::string_view resName);

  // Opens a whole bundle and hands all its assets of type T (the shared ones)
  // to the callback as one array; an empty array when the bundle did not open.
  // The bundle stays open until UnLoadAllResourceInAB.
  template <class T>
  void LoadAllResourceInAB(std::string_view abName,
                           const Delegate<void(std::vector<std::shared_ptr<T>>)>& finishLoadHandler,
                           std::string_view abFolderPath) {
    LoadAllAssetsInAB(
        abName, T::kType,
        [finishLoadHandler](const std::vector<std::shared_ptr<engine::Asset>>& assets) {
          if (!finishLoadHandler) return;
          std::vector<std::shared_ptr<T>> typed;
          for (const auto& asset : assets) {
            if (auto t = engine::AssetCast<T>(asset)) typed.push_back(std::move(t));
          }
          finishLoadHandler(std::move(typed));
        },
        abFolderPath);
  }
  void UnLoadAllResourceInAB(std::string_view abName);

  // The per-frame pass: serves loaded records, starts waiting ones, lets go of
  // the bundles of records nobody holds any more.
  void Update();

  // Every record, sorted by name.
  std::vector<ResourceState> GetStates() const;

 private:
  void LoadAllAssetsInAB(std::string_view abName, engine::AssetType type,
                         std::function<void(const std::vector<std::shared_ptr<engine::Asset>>&)> handOut,
                         std::string_view abFolderPath);

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tavo
