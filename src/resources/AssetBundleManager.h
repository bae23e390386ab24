// Opens asset bundles by name, with their dependencies, from the app package,
// a local folder or a URL; at most MAX_LOADING_COUNT load at once, the rest
// wait in a queue. Every open bundle is kept by a reference count: each load
// holds the bundle and, through the manifest, every bundle it depends on, and
// each Unload gives one hold back. A bundle whose count reached 0 is closed
// (destroying what was loaded from it) in the next per-frame pass, unless it
// was taken again before.
//
// Names are keys after lower-casing (GetHashName). The manifest bundle
// "Android" is read at every reset to learn the dependencies.
//
// Callers get exactly one callback per LoadAsync: within the call when the
// bundle is open already, otherwise from a later Update; with nullptr when the
// bundle could not be opened. A failed bundle stays known as loaded without a
// bundle while it is held, and loads of it meanwhile are answered at once
// with nullptr; once its last hold is given back it is forgotten, and the
// next load tries again.
//
// Main thread only: callers, callbacks, Update and the download routine.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/web_request.h"
#include "frame/Singleton.h"

namespace engine {
class AssetBundle;
}

namespace tavo {

// Called once with the opened bundle, or nullptr when it could not be opened.
using AssetBundleLoadCallBack = std::function<void(std::shared_ptr<engine::AssetBundle>)>;

// One bundle record as a state dump shows it.
struct AssetBundleState {
  std::string key;
  int32_t refCount = 0;
  // "ready" (queued), "loading" or "loaded".
  std::string state;
  // A bundle is open for the record.
  bool open = false;
  // The count reached 0; the record is closed once it has a bundle.
  bool unloadPending = false;
  // Dependencies not yet finished.
  int32_t dependLoadingCount = 0;
};

class AssetBundleManager : public Singleton<AssetBundleManager> {
 public:
  static constexpr int32_t MAX_LOADING_COUNT = 10;

  AssetBundleManager();
  ~AssetBundleManager() override;

  // Bundle files carry this many bytes ahead of the bundle data; every bundle
  // file is opened at this offset.
  uint64_t offset = 421;
  // Time-outs and size cap of bundle downloads.
  engine::io::WebRequestOptions m_DownloadOptions;

  // Runs OnRelease.
  void Init() override;
  // Full reset: closes every bundle (destroying what was loaded from it),
  // forgets every record and pending callback, and reads the manifest again.
  void OnRelease();

  // "Android": the manifest bundle's name.
  std::string GetMainName() const { return "Android"; }
  // Reads the dependencies of every bundle from the manifest bundle of the app
  // package. An empty name does nothing.
  void LoadMainfest(std::string_view mainName);

  // The record key of a name: the name lower-cased.
  static std::string GetHashName(std::string_view name);
  // hashName + ".ab".
  static std::string GetFileName(std::string_view hashName);
  // The package path of hashName for an empty folder, otherwise folder +
  // hashName URL-decoded with every "file://" removed. No extension is added.
  // intType plays no part.
  std::string GetAssetBundlePath(std::string_view hashName, int32_t intType,
                                 std::string_view abFolderPath) const;
  // True when the manifest lists the lower-cased name.
  bool IsABExist(std::string_view name) const;

  // Opens a bundle with its dependencies and calls callFun once with it.
  // intType is stored with a new record and not consulted. With a folder, a
  // name that is not one plain file name (CheckPlainFileName) is refused
  // with an error line and callFun gets nullptr at once; no record is made.
  // With a `prefab`, a local bundle opened for it decodes that prefab's
  // meshes on the opening worker (engine::AssetBundleCreateRequest).
  void LoadAsync(std::string_view name, int32_t intType, AssetBundleLoadCallBack callFun,
                 std::string_view abFolderPath, std::string_view prefab = {});
  // Opens a bundle at once, from the app package. Adds no hold to records that
  // exist already; nullptr when the file does not open.
  std::shared_ptr<engine::AssetBundle> LoadSync(std::string_view name);
  // Gives up one hold on the bundle and on each bundle it depends on.
  void Unload(std::string_view name);

  // The per-frame pass: finishes loads, starts queued ones, closes released
  // bundles.
  void Update();

  // Every record, sorted by key.
  std::vector<AssetBundleState> GetStates() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tavo
