#include "engine/bundle/bundle_writer.h"

#include <xxhash.h>
#include <zstd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <utility>

#include "asset_codec.h"
#include "bundle_table.h"

namespace engine::bundle {
namespace {

// Fixed, so the same input always compresses to the same bytes.
constexpr int kZstdLevel = 9;

}  // namespace

struct BundleWriter::Impl {
  struct Entry {
    EntryInfo info;
    std::vector<uint8_t> stored;
  };
  std::string bundleName;
  std::vector<Entry> entries;
  std::set<std::pair<std::string, AssetType>> keys;
  uint64_t tableBytes = 0;

  Status AddPayload(const std::string& name, AssetType type, std::vector<uint8_t> payload, Compression compression) {
    if (name.empty() || name.size() > kMaxNameBytes) {
      return Failure{"entry name of " + std::to_string(name.size()) + " bytes (1 to " +
                             std::to_string(kMaxNameBytes) + " allowed)"};
    }
    if (keys.count({name, type}) != 0) {
      return Failure{"entry '" + name + "' (" + std::string(AssetTypeName(type)) + ") added twice"};
    }
    if (payload.size() > kMaxEntryBytes) return Failure{"entry '" + name + "' larger than 1 GiB"};
    const uint64_t entryTable = 2 + name.size() + 36;
    if (entries.size() >= kMaxEntries || tableBytes + entryTable > kMaxTableBytes) {
      return Failure{"too many entries for one bundle"};
    }
    Entry e;
    e.info.name = name;
    e.info.type = type;
    e.info.compression = compression;
    e.info.uncompressedSize = payload.size();
    if (compression == Compression::Zstd) {
      e.stored.resize(ZSTD_compressBound(payload.size()));
      const size_t n = ZSTD_compress(e.stored.data(), e.stored.size(), payload.data(), payload.size(), kZstdLevel);
      if (ZSTD_isError(n)) return Failure{std::string("zstd: ") + ZSTD_getErrorName(n)};
      e.stored.resize(n);
    } else {
      e.stored = std::move(payload);
    }
    e.info.size = e.stored.size();
    e.info.checksum = XXH64(e.stored.data(), e.stored.size(), 0);
    tableBytes += entryTable;
    keys.emplace(name, type);
    entries.push_back(std::move(e));
    return {};
  }
};

BundleWriter::BundleWriter(std::string bundleName) : impl_(std::make_unique<Impl>()) {
  impl_->bundleName = std::move(bundleName);
  impl_->tableBytes = 4 + impl_->bundleName.size();
}

BundleWriter::~BundleWriter() = default;

Status BundleWriter::Add(const Asset& asset, Compression compression) {
  Result<std::vector<uint8_t>> payload = EncodeAsset(asset);
  if (!payload) return payload.ToStatus();
  return impl_->AddPayload(asset.Name(), asset.Type(), std::move(*payload), compression);
}

Status BundleWriter::Add(const Manifest& manifest) {
  return Add(static_cast<const Asset&>(manifest), Compression::None);
}

size_t BundleWriter::EntryCount() const { return impl_->entries.size(); }

std::vector<uint8_t> BundleWriter::Finish() const {
  std::vector<const Impl::Entry*> sorted;
  for (const auto& e : impl_->entries) sorted.push_back(&e);
  std::sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return EntryLess(a->info, b->info); });

  BundleTable table;
  table.bundleName = impl_->bundleName;
  uint64_t offset = 0;
  for (const auto* e : sorted) {
    EntryInfo info = e->info;
    info.offset = offset;
    offset += info.size;
    table.entries.push_back(std::move(info));
  }
  const std::vector<uint8_t> tableBytes = EncodeTable(table);

  BundleHeader header;
  header.entryCount = static_cast<uint32_t>(table.entries.size());
  header.tableOffset = kHeaderSize;
  header.tableSize = tableBytes.size();
  header.dataOffset = header.tableOffset + header.tableSize;
  header.dataSize = offset;
  header.tableChecksum = XXH64(tableBytes.data(), tableBytes.size(), 0);
  const std::vector<uint8_t> headerBytes = EncodeHeader(header);

  std::vector<uint8_t> out(kPreambleSize, 0);
  std::memcpy(out.data(), kPreambleMagic, sizeof(kPreambleMagic));
  out.reserve(kPreambleSize + header.dataOffset + header.dataSize);
  out.insert(out.end(), headerBytes.begin(), headerBytes.end());
  out.insert(out.end(), tableBytes.begin(), tableBytes.end());
  for (const auto* e : sorted) out.insert(out.end(), e->stored.begin(), e->stored.end());
  return out;
}

Status BundleWriter::WriteFile(const std::string& path) const {
  const std::vector<uint8_t> bytes = Finish();
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return Failure{temp + ": cannot be written"};
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::remove(temp.c_str());
      return Failure{temp + ": write failed"};
    }
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return Failure{path + ": cannot be replaced"};
  }
  return {};
}

}  // namespace engine::bundle
