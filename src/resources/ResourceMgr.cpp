#include "resources/ResourceMgr.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <map>
#include <utility>

#include "engine/assets/instantiate.h"
#include "engine/assets/template.h"
#include "engine/assets/texture2d.h"
#include "engine/bundle/asset_bundle.h"
#include "engine/guard.h"
#include "frame/ClientLog.h"
#include "resources/AssetBundleManager.h"
#include "resources/RecordStages.h"
#include "resources/ResourceObject.h"

namespace tavo {

namespace {

using Record = std::shared_ptr<ResourceObject>;
using RecordMap = StageMap<ResourceObject>;

// Calls a requester's callback; an error it raises is logged with `tag`.
void Deliver(const ResourceObject::Waiting& waiting, const ResObject& object, const std::string& tag,
             const std::string& name) {
  const ParamData* param = waiting.paramData ? &*waiting.paramData : nullptr;
  engine::GuardReport([&] { waiting.handler(object, param); },
                      [&](const char* what) { ClientError(engine::CaughtLine(tag + name, what, " ")); });
}

// The entry a record reads: by kind for most codes, any entry of the name for
// codes 0 and 9. nullptr (with the engine's error line for a bad entry) when
// the bundle has none. Its textures decode on workers.
std::shared_ptr<engine::Asset> TakeAsset(engine::AssetBundle& ab, const std::string& name, int32_t intType) {
  constexpr auto kOnWorker = engine::AssetBundle::TextureDecoding::OnWorker;
  if (intType == TypeInts::Object || intType == TypeInts::AudioClip) {
    for (const auto& entry : ab.Entries()) {
      if (entry.name == name) return ab.LoadAsset(name, entry.type, kOnWorker);
    }
    return nullptr;
  }
  const auto type = EntryTypeOf(intType);
  if (!type || !ab.Contains(name, *type)) return nullptr;
  return ab.LoadAsset(name, *type, kOnWorker);
}

// A new instance of a resource: a live copy of a prefab, else a copy of the
// asset. Empty, with the reason in `error`, when it cannot be made (the
// prefab cannot be instantiated, memory ran out on the way).
ResObject Spawn(const std::shared_ptr<engine::Asset>& res, std::string& error) {
  try {
    if (res->Type() == engine::AssetType::Template) {
      return ResObject(engine::Instantiate(static_cast<const engine::Template&>(*res)));
    }
    return ResObject(res->Clone());
  } catch (const std::exception& e) {
    error = e.what();
    return ResObject();
  }
}

void DestroyInstance(const ResObject& instance) {
  if (engine::GameObject* go = instance.gameObject()) {
    engine::GameObject::Destroy(go);
  } else if (instance.asset()) {
    instance.asset()->Invalidate();
  }
}

}  // namespace

struct ResourceMgr::Impl {
  RecordMap _waitingResourceMap;
  RecordMap _loadingResourceMap;
  RecordMap _loadedResourceMap;
  RecordMap _unLoadResourceMap;
  // Handed-out object (instance id) → resource name.
  std::map<int32_t, std::string> _objUsedResource;
  // Scene and bundle resources: name → bundle name.
  std::map<std::string, std::string, std::less<>> _sceneName2ABNameMap;
  // Records taken whose textures still decode on workers, in the order they
  // were taken.
  std::deque<Record> _decoding;
  // Whole-bundle hand-outs (LoadAllResourceInAB) waiting for the same.
  struct BundleHandOut {
    uint64_t ticket = 0;
    std::string key;  // the bundle's, for the callback's error line
    std::vector<std::shared_ptr<engine::Asset>> assets;
    std::function<void(const std::vector<std::shared_ptr<engine::Asset>>&)> handOut;
  };
  std::deque<BundleHandOut> _decodingHandOuts;
  // Scratch list of the per-frame passes.
  std::vector<Record> tempLoadeds;
  uint64_t requests = 0;

  // A record nobody holds or waits for lets go of its bundle in this frame's
  // unload pass.
  void CheckUnused(const Record& record) {
    if (record->_refCount > 0 || !record->_actionList.empty() || !Holds(_loadedResourceMap, record)) return;
    _loadedResourceMap.erase(record->_name);
    _unLoadResourceMap[record->_name] = record;
  }

  // One more hand-out. A record let go of during its own serving (a callback
  // gave back an earlier instance) is held again.
  void AddRef(const Record& record) {
    ++record->_refCount;
    if (Holds(_unLoadResourceMap, record)) {
      _unLoadResourceMap.erase(record->_name);
      _loadedResourceMap[record->_name] = record;
    }
  }

  void Serve(const Record& record) {
    std::vector<ResourceObject::Waiting> waiting;
    waiting.swap(record->_actionList);
    const std::string& name = record->_name;
    switch (HandOutOf(record->_intType)) {
      case HandOut::Instance:
        for (const auto& w : waiting) {
          if (!w.handler.Alive()) continue;
          std::string error;
          ResObject instance = Spawn(record->_res, error);
          if (!instance) {
            ClientLog::Instance().LogErrorTag("SpawnObject error res:" + name + " cannot be instantiated" +
                                              (error.empty() ? "" : ": " + error));
            continue;
          }
          _objUsedResource[instance.InstanceId()] = name;
          AddRef(record);
          Deliver(w, instance, "SpawnObject error res:", name);
        }
        CheckUnused(record);
        break;
      case HandOut::BundleOnly:
        _sceneName2ABNameMap[name] = record->_abName;
        for (const auto& w : waiting) {
          ++record->_refCount;
          Deliver(w, ResObject(), "SpawnObject error res:", name);
        }
        break;
      case HandOut::SharedAsset:
        for (const auto& w : waiting) {
          if (!w.handler.Alive()) continue;
          _objUsedResource.emplace(record->_res->InstanceId(), name);
          AddRef(record);
          Deliver(w, ResObject(record->_res), "SpawnResource error res:", name);
        }
        CheckUnused(record);
        break;
      case HandOut::Nothing:
        break;
    }
  }

  // The end of a record whose bundle or resource is missing: the error line,
  // out of loading, its bundle hold given back; its callbacks are not called.
  void Fail(const Record& record, const std::string& text) {
    ClientLog::Instance().LogErrorTag(text);
    record->_res.reset();
    record->_actionList.clear();
    if (Holds(_loadingResourceMap, record)) _loadingResourceMap.erase(record->_name);
    if (Holds(_loadedResourceMap, record)) _loadedResourceMap.erase(record->_name);
    AssetBundleManager::Instance().Unload(record->_abName);
  }

  void OnBundleLoaded(const Record& record, const std::shared_ptr<engine::AssetBundle>& ab) {
    if (!Holds(_loadingResourceMap, record)) return;  // forgotten by a reset
    if (!ab) {
      Fail(record, "LoadResource resName:" + record->_name + " ab:" + record->_abName + " NULL error !");
      return;
    }
    if (HandOutOf(record->_intType) != HandOut::BundleOnly) {
      // A failure while decoding (memory running out among them) is the
      // bundle's error line and no asset: the record ends as failed.
      record->_res = TakeAsset(*ab, record->_name, record->_intType);
      if (!record->_res) {
        Fail(record,
             "LoadResource resName:" + record->_name + " ab:" + record->_abName + " asset not found error !");
        return;
      }
      // Its textures decode on workers: it is handed out once they are in.
      const uint64_t ticket = engine::AssetBundle::TextureDecodeTicket();
      if (!engine::AssetBundle::TextureDecodesDone(ticket)) {
        record->_textureTicket = ticket;
        _decoding.push_back(record);
        return;
      }
    }
    Loaded(record);
  }

  // A texture asked for by itself whose pixels did not decode (the engine's
  // error line said why) ends its record as failed.
  bool EmptyTexture(const Record& record) {
    auto texture = engine::AssetCast<engine::Texture2D>(record->_res);
    if (!texture || texture->width() > 0) return false;
    Fail(record, "LoadResource resName:" + record->_name + " ab:" + record->_abName + " asset not found error !");
    return true;
  }

  // Out of loading; its requesters served.
  void Loaded(const Record& record) {
    if (EmptyTexture(record)) return;
    _loadingResourceMap.erase(record->_name);
    _loadedResourceMap[record->_name] = record;
    Serve(record);
  }

  // Serves the records whose textures are in, in the order they were taken.
  void UpdateDecoding() {
    while (!_decoding.empty()) {
      Record record = _decoding.front();
      if (!engine::AssetBundle::TextureDecodesDone(record->_textureTicket)) return;
      _decoding.pop_front();
      if (Holds(_loadingResourceMap, record)) Loaded(record);
    }
  }

  // Hands a bundle's assets out once their textures are in, after the
  // hand-outs taken before it; a texture whose pixels did not decode (the
  // engine's error line said why) is left out, like an entry that failed.
  void HandOutWhenDecoded(BundleHandOut pending) {
    pending.ticket = engine::AssetBundle::TextureDecodeTicket();
    _decodingHandOuts.push_back(std::move(pending));
    UpdateDecodingHandOuts();
  }

  void UpdateDecodingHandOuts() {
    while (!_decodingHandOuts.empty()) {
      if (!engine::AssetBundle::TextureDecodesDone(_decodingHandOuts.front().ticket)) return;
      BundleHandOut ready = std::move(_decodingHandOuts.front());
      _decodingHandOuts.pop_front();
      std::erase_if(ready.assets, [](const std::shared_ptr<engine::Asset>& asset) {
        auto texture = engine::AssetCast<engine::Texture2D>(asset);
        return texture && texture->width() == 0;
      });
      // Called from this pass rather than the bundle's callback: an error it
      // raises gets that callback's line.
      engine::GuardReport([&] { ready.handOut(ready.assets); }, [&ready](const char* what) {
        ClientError(engine::CaughtLine("LoadAssetbundle callback error ! assetName:" + ready.key, what, " ", ""));
      });
    }
  }

  void UpdateLoaded() {
    tempLoadeds.clear();
    for (const auto& [name, record] : _loadedResourceMap) {
      if (!record->_actionList.empty()) tempLoadeds.push_back(record);
    }
    // Requesters' callbacks run from here: work on the collected list taken
    // out of the scratch.
    std::vector<Record> collected;
    collected.swap(tempLoadeds);
    for (const Record& record : collected) {
      if (record->_actionList.empty() || !Holds(_loadedResourceMap, record)) continue;
      if (record->_updateTimes > 0) {
        --record->_updateTimes;
        continue;
      }
      Serve(record);
    }
    collected.clear();
    if (tempLoadeds.empty()) tempLoadeds.swap(collected);
  }

  void UpdateWaiting() {
    // A bundle that is open already answers within LoadAsync, and its
    // requesters' callbacks run there: the records are started from the list
    // of those moved.
    const std::vector<Record> started =
        StartQueued(_waitingResourceMap, _loadingResourceMap, MAX_LOADING_COUNT,
                    [](const ResourceObject& r) { return r._order; }, tempLoadeds);
    // A prefab's meshes decode on the worker that opens its bundle.
    for (const Record& record : started) {
      AssetBundleManager::Instance().LoadAsync(
          record->_abName, record->_intType,
          [this, record](std::shared_ptr<engine::AssetBundle> ab) { OnBundleLoaded(record, ab); },
          record->_abFolderPath, record->_intType == TypeInts::GameObject ? record->_name : std::string());
    }
  }

  void UpdateUnload() {
    if (_unLoadResourceMap.empty()) return;
    RecordMap unload;
    unload.swap(_unLoadResourceMap);
    for (const auto& [name, record] : unload) AssetBundleManager::Instance().Unload(record->_abName);
  }
};

ResourceMgr::ResourceMgr() : impl_(std::make_unique<Impl>()) {}
ResourceMgr::~ResourceMgr() = default;

void ResourceMgr::Init() { OnRelease(); }

void ResourceMgr::OnRelease() {
  // The maps are emptied in place: callbacks of bundles still opening find
  // their records gone and do nothing.
  Impl& m = *impl_;
  m._waitingResourceMap.clear();
  m._loadingResourceMap.clear();
  m._loadedResourceMap.clear();
  m._unLoadResourceMap.clear();
  m._objUsedResource.clear();
  m._sceneName2ABNameMap.clear();
  m._decoding.clear();
  m._decodingHandOuts.clear();
  m.tempLoadeds.clear();
  m.requests = 0;
}

void ResourceMgr::LoadResourceAsync(std::string_view resName, int32_t intType,
                                    const FinishLoadObjectHandler& finishLoadObjectHandler,
                                    std::string_view abName, std::string_view abFolderPath,
                                    const ParamData* paramData) {
  if (resName.empty()) return;
  ClientLog::Instance().Log("加载的资源： " + std::string(resName) + "   类型： " + std::to_string(intType) +
                            "  外部地址： " + std::string(abFolderPath));
  PreLoadResource(resName, intType, abName.empty() ? resName : abName, finishLoadObjectHandler, abFolderPath,
                  paramData);
}

void ResourceMgr::PreLoadResource(std::string_view resName, int32_t intType, std::string_view abName,
                                  const FinishLoadObjectHandler& finishLoadObjectHandler,
                                  std::string_view abFolderPath, const ParamData* paramData) {
  Impl& m = *impl_;
  ResourceObject::Waiting waiting{finishLoadObjectHandler, std::nullopt};
  if (paramData != nullptr) waiting.paramData = *paramData;

  if (Record loaded = Find(m._loadedResourceMap, resName)) {
    loaded->_actionList.push_back(std::move(waiting));
    loaded->_updateTimes = 1;
    return;
  }
  Record pending = Find(m._loadingResourceMap, resName);
  if (!pending) pending = Find(m._waitingResourceMap, resName);
  if (pending) {
    pending->_actionList.push_back(std::move(waiting));
    return;
  }
  if (Record unloading = Find(m._unLoadResourceMap, resName)) {
    m._unLoadResourceMap.erase(unloading->_name);
    m._loadedResourceMap[unloading->_name] = unloading;
    unloading->_actionList.push_back(std::move(waiting));
    unloading->_updateTimes = 1;
    return;
  }
  auto record = std::make_shared<ResourceObject>();
  record->_name = std::string(resName);
  record->_intType = intType;
  record->_abName = std::string(abName);
  record->_abFolderPath = std::string(abFolderPath);
  record->_order = ++m.requests;
  record->_actionList.push_back(std::move(waiting));
  m._waitingResourceMap[record->_name] = record;
}

void ResourceMgr::UnLoadResource(const ResObject& resObj, int32_t intType) {
  switch (HandOutOf(intType)) {
    case HandOut::Instance:
    case HandOut::SharedAsset:
      if (intType != TypeInts::AnimatorOverrideController) UnLoadObject(resObj);
      break;
    case HandOut::BundleOnly:
      if (engine::Object* object = resObj.Get()) UnLoadAssetBundle(object->Name());
      break;
    case HandOut::Nothing:
      break;
  }
}

void ResourceMgr::UnLoadResource(std::string_view resName, int32_t intType) {
  if (HandOutOf(intType) == HandOut::BundleOnly) UnLoadAssetBundle(resName);
}

void ResourceMgr::UnLoadObject(const ResObject& resInstanceObj) {
  Impl& m = *impl_;
  auto used = m._objUsedResource.find(resInstanceObj.InstanceId());
  if (used == m._objUsedResource.end()) return;
  Record record = Find(m._loadedResourceMap, used->second);
  if (!record) {
    ClientLog::Instance().LogErrorTag("UnLoadResource resObj NULL");
    return;
  }
  --record->_refCount;
  if (HandOutOf(record->_intType) == HandOut::SharedAsset) {
    if (record->_refCount <= 0) m._objUsedResource.erase(used);
  } else {
    m._objUsedResource.erase(used);
    DestroyInstance(resInstanceObj);
  }
  m.CheckUnused(record);
}

void ResourceMgr::UnLoadAssetBundle(std::string_view resName) {
  Impl& m = *impl_;
  auto it = m._sceneName2ABNameMap.find(resName);
  if (it == m._sceneName2ABNameMap.end()) return;
  AssetBundleManager::Instance().Unload(it->second);
  m._sceneName2ABNameMap.erase(it);
  if (auto loaded = m._loadedResourceMap.find(resName); loaded != m._loadedResourceMap.end()) {
    m._loadedResourceMap.erase(loaded);
  }
}

void ResourceMgr::LoadAllAssetsInAB(
    std::string_view abName, engine::AssetType type,
    std::function<void(const std::vector<std::shared_ptr<engine::Asset>>&)> handOut,
    std::string_view abFolderPath) {
  // Their textures decode on workers: the assets are handed out once those
  // are in.
  AssetBundleManager::Instance().LoadAsync(
      abName, TypeInts::AssetBundle,
      [this, type, handOut = std::move(handOut),
       name = std::string(abName)](std::shared_ptr<engine::AssetBundle> ab) {
        std::vector<std::shared_ptr<engine::Asset>> assets;
        if (ab) {
          assets = ab->LoadAllAssets(type, engine::AssetBundle::TextureDecoding::OnWorker);
        } else {
          ClientLog::Instance().LogErrorTag("LoadAllResourceInAB ab:" + name + " NULL error !");
        }
        impl_->HandOutWhenDecoded({0, AssetBundleManager::GetHashName(name), std::move(assets), handOut});
      },
      abFolderPath);
}

void ResourceMgr::UnLoadAllResourceInAB(std::string_view abName) {
  AssetBundleManager::Instance().Unload(abName);
}

void ResourceMgr::Update() {
  impl_->UpdateDecoding();
  impl_->UpdateDecodingHandOuts();
  impl_->UpdateLoaded();
  impl_->UpdateWaiting();
  impl_->UpdateUnload();
}

std::vector<ResourceState> ResourceMgr::GetStates() const {
  const Impl& m = *impl_;
  return DumpStages<ResourceState, ResourceObject>(
      {{&m._waitingResourceMap, "waiting"},
       {&m._loadingResourceMap, "loading"},
       {&m._loadedResourceMap, "loaded"},
       {&m._unLoadResourceMap, "unload"}},
      [](const std::string& name, const Record& record, const char* state) {
        return ResourceState{name, record->_intType, record->_refCount, state};
      });
}

}  // namespace tavo
