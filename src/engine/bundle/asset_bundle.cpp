#include "engine/bundle/asset_bundle.h"

#include <unistd.h>
#include <xxhash.h>
#include <zstd.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <span>

#include "asset_bundle_impl.h"
#include "asset_codec.h"
#include "bundle_scenes.h"
#include "checked_copy.h"
#include "engine/assets/text_asset.h"
#include "engine/assets/texture2d.h"
#include "engine/io/files.h"
#include "engine/io/zip_archive.h"
#include "engine/log.h"

namespace engine {
namespace {

// Never destroyed: bundles held by singletons close during static
// destruction and still take themselves off this list.
std::vector<AssetBundle*>& OpenBundles() {
  static auto* open = new std::vector<AssetBundle*>();
  return *open;
}

std::string Describe(std::string_view name, AssetType type) {
  return "'" + std::string(name) + "' (" + std::string(AssetTypeName(type)) + ")";
}

// The stored bytes of an entry, checked against its checksum where they lie.
Result<std::span<const uint8_t>> ReadStored(const bundle::BundleSource& source, const bundle::EntryInfo& entry) {
  Result<std::span<const uint8_t>> stored = source.Read(entry.offset, entry.size);
  if (stored && bundle::kVerifyChecksums && XXH64(stored->data(), stored->size(), 0) != entry.checksum) {
    return Failure{"checksum mismatch"};
  }
  return stored;
}

// A compressed entry's stored bytes name the entry's unpacked size.
Status DeclaresItsSize(const bundle::EntryInfo& entry, std::span<const uint8_t> stored) {
  if (entry.compression == bundle::Compression::None ||
      ZSTD_getFrameContentSize(stored.data(), stored.size()) == entry.uncompressedSize) {
    return {};
  }
  return Failure{"zstd frame does not declare the entry's size"};
}

// A zstd entry's checked stored bytes decompressed into `out` (a byte
// vector or string), sized only once the frame declares the entry's size.
template <typename Buffer>
Status Inflate(const bundle::EntryInfo& entry, std::span<const uint8_t> stored, Buffer& out) {
  const unsigned long long declared = ZSTD_getFrameContentSize(stored.data(), stored.size());
  if (declared != entry.uncompressedSize) return Failure{"zstd frame does not declare the entry's size"};
  out.resize(static_cast<size_t>(entry.uncompressedSize));
  const size_t n = ZSTD_decompress(out.data(), out.size(), stored.data(), stored.size());
  if (ZSTD_isError(n) || n != entry.uncompressedSize) {
    return Failure{std::string("zstd: ") + (ZSTD_isError(n) ? ZSTD_getErrorName(n) : "short output")};
  }
  return {};
}

// Textures decode to nothing but their pixels: no references to resolve.
class NoReferences final : public bundle::ReferenceResolver {
 public:
  Result Resolve(std::string_view, AssetType, std::string_view) override { return {}; }
};

}  // namespace

// ---- Impl ----------------------------------------------------------------

Result<std::unique_ptr<AssetBundle::Impl>> AssetBundle::Impl::OpenZipEntry(const io::PackageZipEntry& zip,
                                                                           uint64_t offset) {
  const io::ZipEntry& entry = *zip.entry;
  if (entry.deflated) {
    return Failure{entry.name +
                   " is deflated in the package: bundles are read in place, store them uncompressed (zip -0)"};
  }
  if (Status inFile = zip.archive->CheckInFile(entry); !inFile) return inFile;
  auto source = bundle::OpenFileRangeSource(zip.archive->Path(), entry.dataOffset, entry.storedSize, offset);
  if (!source) return source.ToStatus();
  return Open(std::move(*source));
}

Result<std::unique_ptr<AssetBundle::Impl>> AssetBundle::Impl::Open(std::unique_ptr<bundle::BundleSource> source) {
  auto impl = std::make_unique<Impl>();
  const uint64_t size = source->Size();
  const auto head = source->Read(0, std::min<uint64_t>(size, bundle::kHeaderSize));
  if (!head) return head.ToStatus();
  bundle::BundleHeader header;
  if (Status parsed = bundle::ParseHeader(*head, size, header); !parsed) return parsed;
  const auto table = source->Read(header.tableOffset, header.tableSize);
  if (!table) return table.ToStatus();
  if (Status parsed = bundle::ParseTable(header, *table, impl->table); !parsed) return parsed;
  // Entry offsets are kept from the bundle start from here on.
  for (bundle::EntryInfo& e : impl->table.entries) e.offset += header.dataOffset;
  impl->source = std::move(source);
  return impl;
}

Result<std::unique_ptr<AssetBundle::Impl>> AssetBundle::Impl::OpenFile(std::string_view location, uint64_t offset,
                                                                       std::string_view folder) {
  const auto path = io::LocalPath(location);
  if (!path) {
    // A stored entry of a package that is a zip file (the APK): mapped in
    // place, every read held within the entry.
    const auto zip = io::FindPackageZipEntry(location);
    if (!zip) return zip.ToStatus();
    if (*zip) return OpenZipEntry(**zip, offset);
    // An entry of an app package this process cannot open (the APK): read whole
    // through the platform's asset reader, then opened at the same offset.
    if (io::IsPackageArchiveEntry(location)) {
      auto bytes = io::ReadPackageArchiveEntry(location);
      if (!bytes) return bytes.ToStatus();
      if (offset > bytes->size()) {
        return Failure{"truncated: the file has " + std::to_string(bytes->size()) + " bytes, the bundle starts at " +
                       std::to_string(offset)};
      }
      return Open(bundle::MemorySource(std::move(*bytes), offset));
    }
    return Failure{"not a readable local file"};
  }
  std::string localFolder;
  if (!folder.empty()) {
    const auto dir = io::LocalPath(folder);
    if (!dir) return Failure{"not a readable local folder: " + std::string(folder)};
    localFolder = *dir;
  }
  auto source = bundle::OpenFileSource(*path, offset, localFolder);
  if (!source) return source.ToStatus();
  return Open(std::move(*source));
}

Result<std::unique_ptr<AssetBundle::Impl>> AssetBundle::Impl::OpenCached(const io::CachedFile& file) {
  const auto magicAt = [&](uint64_t at) {
    char magic[sizeof(bundle::kMagic)] = {};
    return ::pread(file.fd(), magic, sizeof magic, static_cast<off_t>(at)) == static_cast<ssize_t>(sizeof magic) &&
           std::memcmp(magic, bundle::kMagic, sizeof magic) == 0;
  };
  uint64_t offset = 0;
  if (!magicAt(0)) {
    if (!magicAt(bundle::kPreambleSize)) return Failure{"not a bundle (no bundle header at byte 0 or 421)"};
    offset = bundle::kPreambleSize;
  }
  auto source = bundle::MapFileSource(file.fd(), offset);
  if (!source) return source.ToStatus();
  return Open(std::move(*source));
}

Result<std::unique_ptr<AssetBundle::Impl>> AssetBundle::Impl::OpenMemory(std::vector<uint8_t> bytes) {
  const auto magicAt = [&](uint64_t at) {
    return bytes.size() >= at + sizeof(bundle::kMagic) &&
           std::memcmp(bytes.data() + at, bundle::kMagic, sizeof(bundle::kMagic)) == 0;
  };
  uint64_t offset = 0;
  if (!magicAt(0)) {
    if (!magicAt(bundle::kPreambleSize)) {
      return Failure{bytes.size() < bundle::kPreambleSize + bundle::kHeaderSize && !bytes.empty()
                         ? "not a bundle (too short, no bundle header)"
                         : "not a bundle (no bundle header at byte 0 or 421)"};
    }
    offset = bundle::kPreambleSize;
  }
  return Open(bundle::MemorySource(std::move(bytes), offset));
}

Result<std::span<const uint8_t>> AssetBundle::Impl::ReadPayload(const bundle::EntryInfo& entry,
                                                                std::vector<uint8_t>& buffer) const {
  return ReadPayloadFrom(*source, entry, buffer);
}

Result<std::span<const uint8_t>> AssetBundle::Impl::ReadPayloadFrom(const bundle::BundleSource& from,
                                                                    const bundle::EntryInfo& entry,
                                                                    std::vector<uint8_t>& buffer) {
  auto stored = ReadStored(from, entry);
  if (!stored || entry.compression == bundle::Compression::None) return stored;
  if (Status inflated = Inflate(entry, *stored, buffer); !inflated) return inflated;
  return std::span<const uint8_t>(buffer);
}

Result<std::shared_ptr<Texture2D>> AssetBundle::Impl::DecodeTexture(const bundle::BundleSource& from,
                                                                    const bundle::EntryInfo& entry) {
  std::vector<uint8_t> buffer;
  const auto payload = ReadPayloadFrom(from, entry, buffer);
  if (!payload) return payload.ToStatus();
  NoReferences none;
  auto asset = bundle::DecodeAsset(AssetType::Texture2D, entry.name, *payload, none);
  if (!asset) return asset.ToStatus();
  return std::dynamic_pointer_cast<Texture2D>(std::move(*asset));
}

Texture2D::PixelSource AssetBundle::Impl::PixelsOfEntry(std::shared_ptr<const bundle::BundleSource> from,
                                                        bundle::EntryInfo entry) {
  return [from = std::move(from), entry = std::move(entry)](std::vector<uint8_t>& rgba) {
    const auto texture = DecodeTexture(*from, entry);
    if (!texture || !*texture) return false;
    rgba = (*texture)->pixels();
    return true;
  };
}

void AssetBundle::Impl::Keep(const bundle::EntryInfo& entry, std::shared_ptr<Asset> asset) {
  if (entry.type == AssetType::Texture2D && source->FileBacked()) {
    static_cast<Texture2D&>(*asset).SetPixelSource(PixelsOfEntry(source, entry));
  }
  loaded.emplace(std::make_pair(entry.type, entry.name), std::move(asset));
}

Status AssetBundle::Impl::ReadPayloadInto(const bundle::EntryInfo& entry, std::string& text) const {
  if (entry.compression == bundle::Compression::None) {
    const auto stored = source->Read(entry.offset, entry.size);
    if (!stored) return stored.ToStatus();
    if (!bundle::AppendChecked(*stored, entry.checksum, bundle::kVerifyChecksums, text)) {
      return Failure{"checksum mismatch"};
    }
    return {};
  }
  const auto stored = ReadStored(*source, entry);
  if (!stored) return stored.ToStatus();
  return Inflate(entry, *stored, text);
}

uint64_t AssetBundle::Impl::DecodedBytes(const bundle::EntryInfo& e) {
  return e.uncompressedSize > bundle::kTextureHeaderBytes ? e.uncompressedSize - bundle::kTextureHeaderBytes : 0;
}

const bundle::EntryInfo* AssetBundle::Impl::FindEntry(std::string_view name, AssetType type) const {
  return FindIn(table, name, type);
}

const bundle::EntryInfo* AssetBundle::Impl::FindIn(const bundle::BundleTable& table, std::string_view name,
                                                   AssetType type) {
  bundle::EntryInfo key;
  key.name = std::string(name);
  key.type = type;
  auto it = std::lower_bound(table.entries.begin(), table.entries.end(), key, bundle::EntryLess);
  if (it == table.entries.end() || it->name != name || it->type != type) return nullptr;
  return &*it;
}

// ---- Reference resolution ---------------------------------------------------

namespace {

// Loads referenced assets through the open bundles: the referring bundle
// first, then the others in the order they were opened.
class LoadingResolver final : public bundle::ReferenceResolver {
 public:
  LoadingResolver(AssetBundle& self, AssetBundle::TextureDecoding textures) : self_(self), textures_(textures) {}
  Result Resolve(std::string_view name, AssetType type, std::string_view referrer) override {
    if (self_.Contains(name, type)) return From(self_, name, type, referrer, textures_);
    for (AssetBundle* other : AssetBundle::GetAllLoadedAssetBundles()) {
      if (other == &self_ || !other->Contains(name, type)) continue;
      return From(*other, name, type, referrer, textures_);
    }
    Log::Warning("AssetBundle '" + self_.BundleName() + "': '" + std::string(referrer) + "' refers to " +
                 Describe(name, type) + ", which no open bundle holds");
    return {};
  }

 private:
  // A texture over the decode budget is left out, not a failure: what refers
  // to it goes on without it.
  static Result From(AssetBundle& bundle, std::string_view name, AssetType type, std::string_view referrer,
                     AssetBundle::TextureDecoding textures) {
    // A texture loaded already (its pixels maybe still decoding on a worker)
    // is counted in the budget: it is handed out as it is.
    if (type == AssetType::Texture2D && !bundle.IsLoaded(name, type)) {
      const Status budget = CheckDecodeBudget(name, bundle.TextureDecodedBytes(name));
      if (!budget) {
        Log::Error("AssetBundle '" + bundle.BundleName() + "': load " + Describe(name, type) + ": " + budget.Error() +
                   "; '" + std::string(referrer) + "' goes on without it");
        return {};
      }
    }
    auto asset = bundle.LoadAsset(name, type, textures);
    return {asset, asset == nullptr};
  }

  AssetBundle& self_;
  AssetBundle::TextureDecoding textures_;
};

// Verify: decodes referenced entries of the same bundle without keeping them;
// references to other bundles are not followed.
class CheckingResolver final : public bundle::ReferenceResolver {
 public:
  explicit CheckingResolver(const AssetBundle::Impl& impl) : impl_(impl) {}
  Result Resolve(std::string_view name, AssetType type, std::string_view) override {
    const bundle::EntryInfo* e = impl_.FindEntry(name, type);
    if (e == nullptr) return {};
    std::vector<uint8_t> buffer;
    const auto payload = impl_.ReadPayload(*e, buffer);
    if (!payload) return {nullptr, true};
    auto asset = bundle::DecodeAsset(type, e->name, *payload, *this);
    if (!asset) return {nullptr, true};
    std::shared_ptr<Asset> decoded = std::move(*asset);
    return {decoded, decoded == nullptr};
  }

 private:
  const AssetBundle::Impl& impl_;
};

}  // namespace

// ---- AssetBundle ------------------------------------------------------------

AssetBundle::AssetBundle(std::unique_ptr<Impl> impl) : Object(impl->table.bundleName), impl_(std::move(impl)) {}

AssetBundle::~AssetBundle() { Unload(false); }

std::shared_ptr<AssetBundle> AssetBundle::Adopt(std::unique_ptr<Impl> impl) {
  std::shared_ptr<AssetBundle> bundle(new AssetBundle(std::move(impl)));
  OpenBundles().push_back(bundle.get());
  bundle::RegisterBundleScenes(bundle);
  return bundle;
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromFile(std::string_view location, uint64_t offset,
                                                     std::string_view folder) {
  auto impl = Impl::OpenFile(location, offset, folder);
  if (!impl) {
    Log::Error("AssetBundle open " + std::string(location) + ": " + impl.Error());
    return nullptr;
  }
  return Adopt(std::move(*impl));
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromMemory(std::vector<uint8_t> bytes) {
  auto impl = Impl::OpenMemory(std::move(bytes));
  if (!impl) {
    Log::Error("AssetBundle open from memory: " + impl.Error());
    return nullptr;
  }
  return Adopt(std::move(*impl));
}

const std::string& AssetBundle::BundleName() const { return impl_->table.bundleName; }

const std::vector<bundle::EntryInfo>& AssetBundle::Entries() const { return impl_->table.entries; }

bool AssetBundle::Contains(std::string_view name, AssetType type) const {
  return !impl_->unloaded && impl_->FindEntry(name, type) != nullptr;
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
  std::vector<std::string> names;
  for (const bundle::EntryInfo& e : impl_->table.entries) {
    if (names.empty() || names.back() != e.name) names.push_back(e.name);
  }
  return names;
}

std::shared_ptr<Asset> AssetBundle::LoadAsset(std::string_view name, AssetType type) {
  return LoadAsset(name, type, TextureDecoding::Now);
}

std::shared_ptr<Asset> AssetBundle::LoadAsset(std::string_view name, AssetType type, TextureDecoding textures) {
  const std::string label = "AssetBundle '" + BundleName() + "': load " + Describe(name, type) + ": ";
  if (impl_->unloaded) {
    Log::Error(label + "the bundle is unloaded");
    return nullptr;
  }
  auto cached = impl_->loaded.find(std::make_pair(type, std::string(name)));
  if (cached != impl_->loaded.end()) return cached->second;
  const bundle::EntryInfo* entry = impl_->FindEntry(name, type);
  if (entry == nullptr) {
    Log::Error(label + "no such asset in the bundle");
    return nullptr;
  }
  if (type == AssetType::Texture2D) {
    if (Status budget = CheckDecodeBudget(entry->name, Impl::DecodedBytes(*entry)); !budget) {
      Log::Error(label + budget.Error());
      return nullptr;
    }
  }
  if (auto prepared = impl_->prepared.find(std::make_pair(type, entry->name)); prepared != impl_->prepared.end()) {
    std::shared_ptr<Asset> asset = std::move(prepared->second);
    impl_->prepared.erase(prepared);
    impl_->Keep(*entry, asset);
    return asset;
  }
  Status read;
  std::shared_ptr<Asset> asset;
  bool decoding = false;
  // Memory may run out on the way (a large entry on a phone): what was taken
  // is freed as the exception passes, and the load fails like a bad entry.
  try {
    if (type == AssetType::Texture2D && textures == TextureDecoding::OnWorker) {
      // The checks here, the pixels on a worker.
      const auto stored = ReadStored(*impl_->source, *entry);
      read = stored ? DeclaresItsSize(*entry, *stored) : stored.ToStatus();
      if (read) {
        asset = impl_->DecodeOnWorker(*entry);
        decoding = true;
      }
    } else if (type == AssetType::TextAsset) {
      // A text asset keeps its payload as it is: read straight into its buffer.
      std::string text;
      read = impl_->ReadPayloadInto(*entry, text);
      if (read) asset = std::make_shared<TextAsset>(entry->name, std::move(text));
    } else {
      std::vector<uint8_t> buffer;
      LoadingResolver resolver(*this, textures);
      const auto payload = impl_->ReadPayload(*entry, buffer);
      auto decoded = payload ? bundle::DecodeAsset(type, entry->name, *payload, resolver)
                             : Result<std::shared_ptr<Asset>>(payload.ToStatus());
      read = decoded.ToStatus();
      if (decoded) asset = std::move(*decoded);
    }
  } catch (const std::bad_alloc&) {
    asset.reset();
    read = Failure{"out of memory (" + std::to_string(entry->uncompressedSize) + " bytes unpacked)"};
  }
  if (!asset) {
    Log::Error(label + read.Error());
    return nullptr;
  }
  if (decoding) {
    impl_->loaded.emplace(std::make_pair(type, entry->name), asset);
  } else {
    impl_->Keep(*entry, asset);
  }
  return asset;
}

bool AssetBundle::IsLoaded(std::string_view name, AssetType type) const {
  return impl_->loaded.find(std::make_pair(type, std::string(name))) != impl_->loaded.end();
}

std::vector<std::shared_ptr<Asset>> AssetBundle::LoadAllAssets(AssetType type, TextureDecoding textures) {
  std::vector<std::shared_ptr<Asset>> out;
  for (size_t i = 0; i < impl_->table.entries.size(); ++i) {
    const bundle::EntryInfo& e = impl_->table.entries[i];
    if (e.type != type) continue;
    if (auto asset = LoadAsset(e.name, type, textures)) out.push_back(std::move(asset));
  }
  return out;
}

uint64_t AssetBundle::TextureDecodedBytes(std::string_view name) const {
  const bundle::EntryInfo* e = impl_->FindEntry(name, AssetType::Texture2D);
  return e != nullptr ? Impl::DecodedBytes(*e) : 0;
}

Status AssetBundle::Verify(const DecodeBudget& budget) const {
  if (impl_->unloaded) return Failure{"the bundle is unloaded"};
  // The textures against the budget first, from the table: none over it is
  // decoded.
  uint64_t textures = 0;
  for (const bundle::EntryInfo& e : impl_->table.entries) {
    if (e.type != AssetType::Texture2D) continue;
    textures += Impl::DecodedBytes(e);
    if (budget.perTextureBytes != 0 && Impl::DecodedBytes(e) > budget.perTextureBytes) {
      return Failure{"entry " + Describe(e.name, e.type) + ": " +
                     CheckDecodeBudget(e.name, Impl::DecodedBytes(e), {budget.perTextureBytes, 0}).Error()};
    }
  }
  if (budget.totalBytes != 0 && textures > budget.totalBytes) {
    return Failure{"textures decode to " + std::to_string(textures) + " bytes in all, over the budget of " +
                   std::to_string(budget.totalBytes) + " bytes"};
  }
  CheckingResolver resolver(*impl_);
  for (const bundle::EntryInfo& e : impl_->table.entries) {
    std::vector<uint8_t> buffer;
    const auto payload = impl_->ReadPayload(e, buffer);
    const Status decoded =
        payload ? bundle::DecodeAsset(e.type, e.name, *payload, resolver).ToStatus() : payload.ToStatus();
    if (!decoded) return Failure{"entry " + Describe(e.name, e.type) + ": " + decoded.Error()};
  }
  return {};
}

void AssetBundle::Unload(bool unloadAllLoadedObjects) {
  if (impl_->unloaded) return;
  impl_->unloaded = true;
  bundle::UnregisterBundleScenes(*this);
  if (unloadAllLoadedObjects) {
    for (auto& [key, asset] : impl_->loaded) asset->Invalidate();
  }
  impl_->loaded.clear();
  impl_->prepared.clear();
  impl_->source.reset();
  auto& open = OpenBundles();
  open.erase(std::remove(open.begin(), open.end(), this), open.end());
}

bool AssetBundle::IsUnloaded() const { return impl_->unloaded; }

std::vector<AssetBundle*> AssetBundle::GetAllLoadedAssetBundles() { return OpenBundles(); }

}  // namespace engine
