// One bundle record of the asset bundle manager, shared by every requester
// of the bundle. Private to src/resources.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/io/download_cancel.h"
#include "resources/AssetBundleManager.h"

namespace engine {
class AssetBundleCreateRequest;
}

namespace tavo {

struct AssetBundleObject {
  // The key: the requested name lower-cased.
  std::string _hashName;
  // Folder or URL prefix the bundle is fetched from; empty: the app package.
  std::string _abFolderPath;
  // The prefab whose meshes its opening worker decodes (empty: none).
  std::string _prefab;
  // Type code of the first requester; stored, not consulted.
  int32_t _intType = 0;
  // Holds on the bundle: its own outstanding loads plus those of the bundles
  // that depend on it.
  int32_t _refCount = 0;
  // Called once with the bundle when it is ready, then emptied.
  std::vector<AssetBundleLoadCallBack> _callFunList;
  // The pending asynchronous file open, or none.
  std::shared_ptr<engine::AssetBundleCreateRequest> _request;
  // The finished download, or none (also none while the download runs).
  std::shared_ptr<engine::AssetBundleCreateRequest> _webRequest;
  // Set when nobody holds the bundle any more while it downloads.
  std::shared_ptr<engine::io::CancelFlag> _downloadCancel;
  // The open bundle, or none.
  std::shared_ptr<engine::AssetBundle> _ab;
  // Dependencies not yet finished.
  int32_t _dependLoadingCount = 0;
  // The records this bundle depends on, in manifest order.
  std::vector<std::shared_ptr<AssetBundleObject>> _depends;
  // Queue position while the record waits to start.
  uint64_t _queueOrder = 0;
};

inline const std::string& RecordKeyOf(const AssetBundleObject& record) { return record._hashName; }

}  // namespace tavo
