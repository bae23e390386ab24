// Open bundles: read a bundle's table, then its entries one at a time.
//
// Opening reads and checks the header and the whole table (every offset, size
// and count against the bytes that are there); entries are read when loaded,
// each checked against its checksum and decoded completely before anything is
// handed out. A bundle that fails a check is refused with an error line
// "AssetBundle <what>: <reason>" and yields nothing.
//
// A bundle keeps what it loaded: loading an asset twice gives the same shared
// object. References between assets are resolved in this bundle first, then
// in the other open bundles (in the order they were opened). Unload(true)
// destroys every asset loaded from the bundle (handles to them read as empty;
// holders of shared_ptrs keep inert memory), Unload(false) only forgets them.
// Main thread only, except where noted.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/assets/decode_budget.h"
#include "engine/bundle/bundle_format.h"
#include "engine/io/web_request.h"
#include "engine/io/worker_pool.h"
#include "engine/object.h"
#include "engine/status.h"

namespace engine {

namespace bundle {
class BundleSource;
}

class AssetBundle final : public Object {
 public:
  ~AssetBundle() override;

  // Opens the bundle that starts at byte `offset` of a file (421 for bundle
  // files). nullptr, with an error line, when it cannot be opened. The file
  // stays mapped into memory until Unload; it must not be cut short while the
  // bundle is open. With a `folder` the file must lie inside it, links
  // included (io/files_beneath.h): for a name that came from outside.
  static std::shared_ptr<AssetBundle> LoadFromFile(std::string_view location, uint64_t offset,
                                                   std::string_view folder = {});
  // Opens bundle bytes held in memory: either bundle data, or a whole bundle
  // file (its preamble is recognised and skipped).
  static std::shared_ptr<AssetBundle> LoadFromMemory(std::vector<uint8_t> bytes);

  // The name recorded in the bundle.
  const std::string& BundleName() const;
  const std::vector<bundle::EntryInfo>& Entries() const;
  bool Contains(std::string_view name, AssetType type) const;
  // Every entry name, sorted, each once.
  std::vector<std::string> GetAllAssetNames() const;

  // The asset of that name and type, loaded once and then shared; nullptr,
  // with an error line, when there is no such entry or it fails a check.
  std::shared_ptr<Asset> LoadAsset(std::string_view name, AssetType type);
  // Where the textures that a load decodes (the asset itself, or those of
  // the materials it refers to) are decoded.
  enum class TextureDecoding {
    // Here, before LoadAsset returns.
    Now,
    // On a worker of the local lane: LoadAsset checks each texture (the
    // budget, the stored bytes against their checksum) and gives it at once,
    // empty (0 x 0); its pixels are set at a later Poll(). Loads that must
    // not show an empty texture wait for TextureDecodesDone(TextureDecodeTicket()).
    OnWorker,
  };
  std::shared_ptr<Asset> LoadAsset(std::string_view name, AssetType type, TextureDecoding textures);
  // The decodes started on workers so far (TextureDecoding::OnWorker), as a
  // ticket; true once all of them up to `ticket` have their pixels set (or
  // failed, with an error line). Main thread.
  static uint64_t TextureDecodeTicket();
  static bool TextureDecodesDone(uint64_t ticket);
  template <class T>
  std::shared_ptr<T> LoadAsset(std::string_view name) {
    return AssetCast<T>(LoadAsset(name, T::kType));
  }
  // True once the asset was loaded from the bundle: LoadAsset hands it out
  // without decoding anything.
  bool IsLoaded(std::string_view name, AssetType type) const;
  // Every asset of a type, in entry order; entries that fail are left out
  // (each with its error line).
  std::vector<std::shared_ptr<Asset>> LoadAllAssets(AssetType type, TextureDecoding textures = TextureDecoding::Now);

  // Checks every entry's checksum and decoding without keeping anything.
  // Fine when all are sound, else fails with the first problem. A texture
  // over `budget` (decode_budget.h, nothing held) is a problem, found from
  // the table without decoding it.
  Status Verify(const DecodeBudget& budget = {}) const;

  // The bytes a texture entry decodes to, from the table alone; 0 when there
  // is no such texture. Loads refuse a texture over the current decode
  // budget with an error line, before decoding any of it; a material that
  // refers to one goes on without it.
  uint64_t TextureDecodedBytes(std::string_view name) const;

  // Closes the bundle: nothing more can be loaded from it. With
  // `unloadAllLoadedObjects`, every asset loaded from it is destroyed.
  void Unload(bool unloadAllLoadedObjects);
  bool IsUnloaded() const;

  // Every open bundle, in the order they were opened.
  static std::vector<AssetBundle*> GetAllLoadedAssetBundles();

  // The bundle's inner state (defined in the engine's sources only).
  struct Impl;

 private:
  explicit AssetBundle(std::unique_ptr<Impl> impl);
  static std::shared_ptr<AssetBundle> Adopt(std::unique_ptr<Impl> impl);
  friend class AssetBundleCreateRequest;
  std::unique_ptr<Impl> impl_;
};

// An asynchronous open: the file (or download) is read and its table checked on
// a worker; the bundle becomes visible on the main thread at the next Poll().
// Dropping the request before then discards the open: the worker's result is
// closed, nothing is kept for it.
class AssetBundleCreateRequest {
 public:
  // Opens a file at a byte offset, as AssetBundle::LoadFromFile. With a
  // `prefab` (the name of a Template entry), the meshes it refers to in the
  // bundle are decoded on the worker too: loading the prefab then decodes
  // only the prefab itself. A mesh that fails there is decoded by that load as
  // before, which reports the failure.
  static std::shared_ptr<AssetBundleCreateRequest> LoadFromFileAsync(std::string location, uint64_t offset,
                                                                      std::string folder = {},
                                                                      std::string prefab = {});
  // Downloads bundle bytes (a whole bundle file or bundle data) on a download
  // worker and opens them. A failed download is reported in webError();
  // `options.cancel` stops it (io/download_cancel.h).
  static std::shared_ptr<AssetBundleCreateRequest> LoadFromWebAsync(std::string url,
                                                                     io::WebRequestOptions options = io::DefaultWebRequestOptions());

  bool isDone() const;
  // The bundle (nullptr on failure). Asked before isDone(), it waits for the
  // worker and completes the request at once.
  std::shared_ptr<AssetBundle> assetBundle();
  // Downloads only: the HTTP status and the transport error (empty when the
  // download succeeded).
  long responseCode() const { return response_code_; }
  const std::string& webError() const { return web_error_; }

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
  std::shared_ptr<io::PendingJob> job_;
  std::shared_ptr<AssetBundle> bundle_;
  long response_code_ = 0;
  std::string web_error_;
};

}  // namespace engine
