// The state behind an AssetBundle, shared by the synchronous and the
// asynchronous opening paths.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "bundle_source.h"
#include "bundle_table.h"
#include "engine/assets/texture2d.h"
#include "engine/bundle/asset_bundle.h"
#include "engine/io/download_cache.h"
#include "engine/io/files.h"

namespace engine {

struct AssetBundle::Impl {
  // Reads and checks the header and table of `source`, or the reason. Any
  // thread. Each opening below fails with the reason.
  static Result<std::unique_ptr<Impl>> Open(std::unique_ptr<bundle::BundleSource> source);
  // Opens a file at an offset (any thread).
  static Result<std::unique_ptr<Impl>> OpenFile(std::string_view location, uint64_t offset,
                                                std::string_view folder = {});
  // Maps a stored entry of a zip package in place (any thread); a deflated
  // one is refused.
  static Result<std::unique_ptr<Impl>> OpenZipEntry(const io::PackageZipEntry& zip, uint64_t offset);
  // Opens bundle bytes or a whole bundle file in memory (any thread).
  static Result<std::unique_ptr<Impl>> OpenMemory(std::vector<uint8_t> bytes);
  // Opens a downloaded body in the download cache in place (mapped), bundle
  // data or a whole bundle file (any thread).
  static Result<std::unique_ptr<Impl>> OpenCached(const io::CachedFile& file);

  // The payload of an entry: its stored bytes checked against the checksum,
  // then decompressed into `buffer` when compressed (else a view of the
  // source). The reason when it cannot be read.
  Result<std::span<const uint8_t>> ReadPayload(const bundle::EntryInfo& entry, std::vector<uint8_t>& buffer) const;
  // The payload of an entry straight into `text`, the buffer a text asset
  // keeps: stored bytes are checked against the checksum piece by piece as
  // they are copied (one pass over them), compressed ones are checked in
  // place and decompressed into it. Fails with the same reasons as
  // ReadPayload; `text` is then of no use. Any thread.
  Status ReadPayloadInto(const bundle::EntryInfo& entry, std::string& text) const;
  const bundle::EntryInfo* FindEntry(std::string_view name, AssetType type) const;
  static const bundle::EntryInfo* FindIn(const bundle::BundleTable& table, std::string_view name, AssetType type);

  // The bytes a texture entry decodes to: the table's unpacked size less the
  // texture header (the decoder takes no other length).
  static uint64_t DecodedBytes(const bundle::EntryInfo& e);
  // ReadPayload from a source held apart from the bundle (a worker's). Any
  // thread.
  static Result<std::span<const uint8_t>> ReadPayloadFrom(const bundle::BundleSource& from,
                                                          const bundle::EntryInfo& entry, std::vector<uint8_t>& buffer);
  // A texture entry decoded, or the reason. Any thread.
  static Result<std::shared_ptr<Texture2D>> DecodeTexture(const bundle::BundleSource& from,
                                                          const bundle::EntryInfo& entry);
  // Reads a texture entry of a mapped bundle file again for its pixels after
  // they were released (Texture2D::ReleaseRereadablePixels).
  static Texture2D::PixelSource PixelsOfEntry(std::shared_ptr<const bundle::BundleSource> from,
                                              bundle::EntryInfo entry);
  // A texture entry whose stored bytes were checked: an empty texture now,
  // its pixels decoded on a worker and set at a later Poll() (with their
  // pixel source when the bundle is a mapped file). Main thread.
  std::shared_ptr<Texture2D> DecodeOnWorker(const bundle::EntryInfo& entry);
  // Decodes the meshes the Template entry `prefab` refers to in this bundle
  // into `prepared`. Any thread, before the bundle is handed out.
  void PrepareMeshesOf(std::string_view prefab);
  // Keeps an asset decoded from `entry` as loaded; a texture of a mapped file
  // gets its pixel source. Main thread.
  void Keep(const bundle::EntryInfo& entry, std::shared_ptr<Asset> asset);

  // Shared with the textures that read their pixels again from it (a mapped
  // file), which may outlive the bundle.
  std::shared_ptr<const bundle::BundleSource> source;
  bundle::BundleTable table;
  std::map<std::pair<AssetType, std::string>, std::shared_ptr<Asset>> loaded;
  // Meshes decoded on the opening worker for a prefab (PrepareMeshesOf), not
  // handed out yet: LoadAsset takes them from here.
  std::map<std::pair<AssetType, std::string>, std::shared_ptr<Asset>> prepared;
  bool unloaded = false;
};

}  // namespace engine
