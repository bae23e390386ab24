#include "resources/AssetBundleManager.h"

#include <algorithm>
#include <map>
#include <utility>

#include "core/FileNames.h"
#include "core/GlobalFunction.h"
#include "engine/bundle/asset_bundle.h"
#include "engine/bundle/manifest.h"
#include "engine/check.h"
#include "engine/game_object.h"
#include "engine/guard.h"
#include "engine/io/files.h"
#include "engine/io/files_beneath.h"
#include "engine/memory.h"
#include "engine/routine.h"
#include "engine/transform.h"
#include "frame/ClientLog.h"
#include "frame/MonoSingleton.h"
#include "resources/AssetBundleObject.h"
#include "resources/RecordStages.h"

namespace tavo {

namespace {

using Record = std::shared_ptr<AssetBundleObject>;
using RecordMap = StageMap<AssetBundleObject>;

std::string RemoveAbExtension(std::string name) {
  constexpr std::string_view kExt = ".ab";
  for (size_t at = name.find(kExt); at != std::string::npos; at = name.find(kExt, at)) {
    name.erase(at, kExt.size());
  }
  return name;
}

// The record's own file open or download has ended.
bool OwnLoadDone(const AssetBundleObject& record) {
  return (record._request && record._request->isDone()) ||
         (record._webRequest && record._webRequest->isDone());
}

void CallBack(const AssetBundleLoadCallBack& callFun, const std::shared_ptr<engine::AssetBundle>& ab,
              const std::string& key) {
  if (!callFun) return;
  engine::GuardReport([&] { callFun(ab); }, [&key](const char* what) {
    ClientError(engine::CaughtLine("LoadAssetbundle callback error ! assetName:" + key, what, " ", ""));
  });
}

// Downloads the bundle at `path`; when the download has ended it is handed to
// the record, whose next per-frame pass finishes it. A record forgotten in the
// meantime (a reset) gets nothing, and the downloaded bundle is closed.
engine::Routine LoadAssetBundleFromUrl(std::weak_ptr<AssetBundleObject> record, std::string path,
                                       engine::io::WebRequestOptions options) {
  ClientLog::Instance().Log("uri:路径 " + path);
  auto request = engine::AssetBundleCreateRequest::LoadFromWebAsync(path, options);
  // A named awaitable: g++ 12 destroys a lambda temporary inside a co_await
  // expression twice.
  engine::WaitUntil downloaded{[request] { return request->isDone(); }};
  co_await std::move(downloaded);
  if (Record alive = record.lock()) {
    alive->_webRequest = request;
  } else if (auto ab = request->assetBundle()) {
    ab->Unload(true);
  }
}

}  // namespace

struct AssetBundleManager::Impl {
  AssetBundleManager& self;
  std::map<std::string, std::vector<std::string>, std::less<>> _dependsDataList;
  RecordMap _readyABList;
  RecordMap _loadingABList;
  RecordMap _loadedABList;
  RecordMap _unloadABList;
  // Scratch list of the per-frame passes: each pass collects here first and
  // changes the maps afterwards.
  std::vector<Record> tempLoadeds;
  uint64_t queued = 0;
  // Keys whose records are being created, to stop at a dependency cycle.
  std::vector<std::string> creating;

  explicit Impl(AssetBundleManager& owner) : self(owner) {}

  std::string PathOf(const AssetBundleObject& record) const {
    return self.GetAssetBundlePath(record._hashName, record._intType, record._abFolderPath);
  }
  // The folder a bundle named from outside must stay in; empty for the app
  // package's own bundles.
  static std::string FolderOf(const AssetBundleObject& record) {
    return record._abFolderPath.empty() ? std::string() : GlobalFunction::UrlDecodeGetPath(record._abFolderPath);
  }

  bool IsCreating(std::string_view key) const {
    return std::find(creating.begin(), creating.end(), key) != creating.end();
  }

  void DoDependsRef(const Record& record) {
    ++record->_refCount;
    for (const Record& depend : record->_depends) DoDependsRef(depend);
  }

  AssetBundleLoadCallBack DependCallback(const Record& parent) {
    return [this, weak = std::weak_ptr<AssetBundleObject>(parent)](std::shared_ptr<engine::AssetBundle>) {
      Record record = weak.lock();
      if (!record) return;
      TAVO_CHECK(record->_dependLoadingCount > 0, "LoadAssetbundle depend error ! assetName:" + record->_hashName,
                 &ClientError);
      --record->_dependLoadingCount;
      if (record->_dependLoadingCount == 0 && OwnLoadDone(*record)) DoLoadedCallFun(record);
    };
  }

  Record LoadAssetBundleAsync(const std::string& key, int32_t intType, AssetBundleLoadCallBack callFun,
                              const std::string& folder, const std::string& prefab = {}) {
    if (Record loaded = Find(_loadedABList, key)) {
      DoDependsRef(loaded);
      CallBack(callFun, loaded->_ab, key);
      return loaded;
    }
    Record pending = Find(_loadingABList, key);
    if (!pending) pending = Find(_readyABList, key);
    if (pending) {
      DoDependsRef(pending);
      pending->_callFunList.push_back(std::move(callFun));
      return pending;
    }

    auto record = std::make_shared<AssetBundleObject>();
    record->_hashName = key;
    record->_intType = intType;
    record->_abFolderPath = folder;
    record->_prefab = prefab;
    record->_refCount = 1;
    record->_callFunList.push_back(std::move(callFun));
    auto depends = _dependsDataList.find(key);
    if (depends != _dependsDataList.end() && !depends->second.empty()) {
      const std::vector<std::string> names = depends->second;
      record->_dependLoadingCount = static_cast<int32_t>(names.size());
      creating.push_back(key);
      for (const std::string& name : names) {
        if (IsCreating(name)) {
          // A manifest whose dependencies lead back to this bundle: that
          // dependency counts as finished and holds nothing.
          ClientError("LoadAssetbundle depend cycle error ! assetName:" + name);
          --record->_dependLoadingCount;
          continue;
        }
        record->_depends.push_back(LoadAssetBundleAsync(name, intType, DependCallback(record), folder));
      }
      creating.pop_back();
    }

    if (static_cast<int32_t>(_loadingABList.size()) < MAX_LOADING_COUNT) {
      _loadingABList[key] = record;
      DoLoad(record);
    } else {
      record->_queueOrder = ++queued;
      _readyABList[key] = record;
    }
    return record;
  }

  void DoLoad(const Record& record) {
    const std::string path = PathOf(*record);
    if (engine::io::IsWebUrl(path)) {
      StartDownload(record, path);
      return;
    }
    record->_request =
        engine::AssetBundleCreateRequest::LoadFromFileAsync(path, self.offset, FolderOf(*record), record->_prefab);
  }

  void StartDownload(const Record& record, const std::string& path) {
    CoroutineController& host = CoroutineController::Instance();
    // Downloads outlive scene switches: the routine host is kept across loads
    // (when it is a root object of its own).
    if (host.transform()->Parent() == nullptr) engine::GameObject::DontDestroyOnLoad(host.gameObject());
    record->_downloadCancel = std::make_shared<engine::io::CancelFlag>();
    engine::io::WebRequestOptions options = self.m_DownloadOptions;
    options.cancel = record->_downloadCancel;
    host.StartRoutine(LoadAssetBundleFromUrl(record, path, options));
  }

  void MoveToLoaded(const Record& record) {
    if (Holds(_loadingABList, record)) _loadingABList.erase(record->_hashName);
    if (Holds(_readyABList, record)) _readyABList.erase(record->_hashName);
    _loadedABList[record->_hashName] = record;
  }

  void DoLoadedCallFun(const Record& record) {
    if (Holds(_loadedABList, record)) return;  // finished already
    if (record->_request) {
      record->_ab = record->_request->assetBundle();
      record->_request.reset();
    } else if (record->_webRequest) {
      record->_ab = record->_webRequest->assetBundle();
      if (!record->_ab && !record->_webRequest->webError().empty()) {
        ClientLog::Instance().LogErrorTag("DoLoadedCallFun _webRequest Error " +
                                          record->_webRequest->webError());
      }
      record->_webRequest.reset();
    }
    MoveToLoaded(record);

    if (!record->_ab) {
      const std::string path = PathOf(*record);
      const std::string folder = FolderOf(*record);
      if (engine::io::FileExists(path)) {
        auto bytes = folder.empty() ? engine::io::ReadAllBytes(path) : engine::io::ReadAllBytesBeneath(folder, path);
        if (!bytes) {
          ClientLog::Instance().LogErrorTag("LoadAssetbundle ReadAllBytes Error " + bytes.Error());
        } else if (!bytes->empty()) {
          record->_ab = engine::AssetBundle::LoadFromMemory(std::move(*bytes));
        }
      }
      if (!record->_ab) ClientLog::Instance().LogErrorTag("LoadAssetbundle Fail :" + path);
    }
    RunCallbacks(record);
  }

  void RunCallbacks(const Record& record) {
    std::vector<AssetBundleLoadCallBack> callbacks;
    callbacks.swap(record->_callFunList);
    for (const auto& callFun : callbacks) CallBack(callFun, record->_ab, record->_hashName);
  }

  void UpdateLoad() {
    if (_loadingABList.empty()) return;
    tempLoadeds.clear();
    for (const auto& [key, record] : _loadingABList) {
      if (record->_dependLoadingCount <= 0 && OwnLoadDone(*record)) tempLoadeds.push_back(record);
    }
    // Callbacks run from here and may reach the manager again (even reset
    // it): the pass works on the collected list taken out of the scratch.
    std::vector<Record> collected;
    collected.swap(tempLoadeds);
    for (const Record& record : collected) {
      // An earlier callback of this pass may have finished it already.
      if (Holds(_loadingABList, record)) DoLoadedCallFun(record);
    }
    collected.clear();
    if (tempLoadeds.empty()) tempLoadeds.swap(collected);
  }

  void UpdateReady() {
    const std::vector<Record> started = StartQueued(_readyABList, _loadingABList, MAX_LOADING_COUNT,
                                                    [](const AssetBundleObject& r) { return r._queueOrder; }, tempLoadeds);
    for (const Record& record : started) DoLoad(record);
  }

  void DoUnload(const Record& record) {
    TAVO_CHECK(record->_ab, "LoadAssetbundle DoUnload error ! assetName:" + record->_hashName, &ClientError);
    record->_ab->Unload(true);
    record->_ab.reset();
  }

  void UpdateUnLoad() {
    if (_unloadABList.empty()) return;
    tempLoadeds.clear();
    for (const auto& [key, record] : _unloadABList) tempLoadeds.push_back(record);
    bool closed = false;
    for (const Record& record : tempLoadeds) {
      if (record->_refCount > 0) {
        _unloadABList.erase(record->_hashName);  // taken again: stays open
      } else if (record->_ab) {
        DoUnload(record);
        closed = true;
        if (Holds(_loadedABList, record)) _loadedABList.erase(record->_hashName);
        _unloadABList.erase(record->_hashName);
        record->_depends.clear();
      } else if (Holds(_loadedABList, record)) {
        // Failed, and nobody holds it any more: forgotten, so that a later
        // load tries again rather than failing at once for the rest of the run.
        _loadedABList.erase(record->_hashName);
        _unloadABList.erase(record->_hashName);
        record->_depends.clear();
      } else if (record->_downloadCancel) {
        // Nobody wants what it downloads: the download stops now.
        record->_downloadCancel->Cancel();
      }
      // Count 0 without a bundle, queued or loading: a later frame.
    }
    tempLoadeds.clear();
    // What the closed bundles' assets held goes back to the system, not only
    // to the allocator.
    if (closed) engine::ReclaimMemory();
  }

  void UnloadAssetBundleAsync(const std::string& key) {
    Record record = Find(_loadedABList, key);
    if (!record) record = Find(_loadingABList, key);
    if (!record) record = Find(_readyABList, key);
    TAVO_CHECK(record, "UnLoadAssetbundle error ! assetName:" + key, &ClientError);
    TAVO_CHECK(record->_refCount > 0, "UnLoadAssetbundle refCount error ! assetName:" + key, &ClientError);
    --record->_refCount;
    for (const Record& depend : record->_depends) UnloadAssetBundleAsync(depend->_hashName);
    if (record->_refCount == 0) _unloadABList.emplace(key, record);
  }

  void SyncLoadDepends(const Record& record) {
    for (const Record& depend : std::vector<Record>(record->_depends)) LoadAssetBundleSync(depend->_hashName);
  }

  std::shared_ptr<engine::AssetBundle> OpenFromPackage(const std::string& key) const {
    return engine::AssetBundle::LoadFromFile(self.GetAssetBundlePath(key, 0, {}), self.offset);
  }

  Record LoadAssetBundleSync(const std::string& key) {
    if (Record loaded = Find(_loadedABList, key)) {
      SyncLoadDepends(loaded);
      return loaded;
    }
    if (Record loading = Find(_loadingABList, key)) {
      SyncLoadDepends(loading);
      DoLoadedCallFun(loading);
      return loading;
    }
    if (Record ready = Find(_readyABList, key)) {
      SyncLoadDepends(ready);
      ready->_ab = OpenFromPackage(key);
      MoveToLoaded(ready);
      RunCallbacks(ready);
      return ready;
    }
    auto record = std::make_shared<AssetBundleObject>();
    record->_hashName = key;
    record->_refCount = 1;
    record->_ab = OpenFromPackage(key);
    auto depends = _dependsDataList.find(key);
    if (depends != _dependsDataList.end()) {
      const std::vector<std::string> names = depends->second;
      creating.push_back(key);
      for (const std::string& name : names) {
        if (IsCreating(name)) {
          ClientError("LoadAssetbundle depend cycle error ! assetName:" + name);
          continue;
        }
        record->_depends.push_back(LoadAssetBundleSync(name));
      }
      creating.pop_back();
    }
    _loadedABList[key] = record;
    return record;
  }

  static void ReleaseRecord(AssetBundleObject& record) {
    if (record._ab) {
      record._ab->Unload(true);
      record._ab.reset();
    } else {
      for (auto* request : {&record._request, &record._webRequest}) {
        if (*request) {
          if (auto ab = (*request)->assetBundle()) ab->Unload(true);
        }
      }
    }
    record._request.reset();
    record._webRequest.reset();
    record._depends.clear();
    record._callFunList.clear();
  }
};

AssetBundleManager::AssetBundleManager() : impl_(std::make_unique<Impl>(*this)) {}
AssetBundleManager::~AssetBundleManager() = default;

void AssetBundleManager::Init() { OnRelease(); }

void AssetBundleManager::OnRelease() {
  Impl& m = *impl_;
  m._dependsDataList.clear();
  for (RecordMap* map : {&m._readyABList, &m._loadingABList, &m._loadedABList, &m._unloadABList}) {
    for (const auto& [key, record] : *map) Impl::ReleaseRecord(*record);
    map->clear();
  }
  m.tempLoadeds.clear();
  m.creating.clear();
  m.queued = 0;
  LoadMainfest(GetMainName());
}

void AssetBundleManager::LoadMainfest(std::string_view mainName) {
  if (mainName.empty()) return;
  Impl& m = *impl_;
  const std::string path = GetAssetBundlePath(mainName, 0, {});
  m._dependsDataList.clear();
  auto ab = engine::AssetBundle::LoadFromFile(path, offset);
  if (!ab) {
    ClientLog::Instance().LogErrorTag("LoadMainfest ab NULL error !");
    return;
  }
  auto manifest = ab->LoadAsset<engine::Manifest>(engine::Manifest::kAssetName);
  if (!manifest) {
    ClientLog::Instance().LogErrorTag("LoadMainfest NULL error !");
    ab->Unload(true);
    return;
  }
  for (const std::string& bundle : manifest->GetAllAssetBundles()) {
    std::vector<std::string> depends;
    for (const std::string& depend : manifest->GetDirectDependencies(bundle)) {
      depends.push_back(RemoveAbExtension(depend));
    }
    m._dependsDataList[RemoveAbExtension(bundle)] = std::move(depends);
  }
  ab->Unload(true);
  ClientLog::Instance().Log("AssetBundleManager dependsCount=" + std::to_string(m._dependsDataList.size()));
}

std::string AssetBundleManager::GetHashName(std::string_view name) {
  std::string key(name);
  std::transform(key.begin(), key.end(), key.begin(),
                 [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
  return key;
}

std::string AssetBundleManager::GetFileName(std::string_view hashName) {
  return std::string(hashName) + ".ab";
}

std::string AssetBundleManager::GetAssetBundlePath(std::string_view hashName, int32_t,
                                                   std::string_view abFolderPath) const {
  if (abFolderPath.empty()) return engine::io::PackageBundlePath(hashName);
  return GlobalFunction::UrlDecodeGetPath(std::string(abFolderPath) + std::string(hashName));
}

bool AssetBundleManager::IsABExist(std::string_view name) const {
  return impl_->_dependsDataList.find(GetHashName(name)) != impl_->_dependsDataList.end();
}

void AssetBundleManager::LoadAsync(std::string_view name, int32_t intType, AssetBundleLoadCallBack callFun,
                                   std::string_view abFolderPath, std::string_view prefab) {
  // A name given with a folder comes from outside (content files, host
  // messages) and is joined to the folder: it must stay one file inside it.
  if (!abFolderPath.empty()) {
    if (const engine::Status usable = CheckPlainFileName(name); !usable) {
      ClientLog::Instance().LogErrorTag("LoadAssetbundle name error ! assetName:" + std::string(name) + " " +
                                        usable.Error());
      CallBack(callFun, nullptr, GetHashName(name));
      return;
    }
  }
  impl_->LoadAssetBundleAsync(GetHashName(name), intType, std::move(callFun), std::string(abFolderPath),
                              std::string(prefab));
}

std::shared_ptr<engine::AssetBundle> AssetBundleManager::LoadSync(std::string_view name) {
  return impl_->LoadAssetBundleSync(GetHashName(name))->_ab;
}

void AssetBundleManager::Unload(std::string_view name) { impl_->UnloadAssetBundleAsync(GetHashName(name)); }

void AssetBundleManager::Update() {
  impl_->UpdateLoad();
  impl_->UpdateReady();
  impl_->UpdateUnLoad();
}

std::vector<AssetBundleState> AssetBundleManager::GetStates() const {
  const Impl& m = *impl_;
  return DumpStages<AssetBundleState, AssetBundleObject>(
      {{&m._readyABList, "ready"}, {&m._loadingABList, "loading"}, {&m._loadedABList, "loaded"}},
      [&m](const std::string& key, const Record& record, const char* state) {
        return AssetBundleState{key, record->_refCount, state, record->_ab != nullptr, Holds(m._unloadABList, record),
                                record->_dependLoadingCount};
      });
}

}  // namespace tavo
