#include "tool/listing.h"

#include <xxhash.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>

#include "engine/bundle/asset_bundle.h"

namespace content {
namespace {

engine::Result<std::shared_ptr<engine::AssetBundle>> Open(const std::string& path) {
  auto bundle = engine::AssetBundle::LoadFromFile(path, engine::bundle::kPreambleSize);
  if (!bundle) return engine::Failure{"'" + path + "' is not a bundle file that opens"};
  return bundle;
}

// Little-endian reads from a byte range; a read past the end sets `ok` false.
struct Cursor {
  const unsigned char* p;
  size_t left;
  bool ok = true;
  uint64_t Int(int bytes) {
    if (!ok || left < static_cast<size_t>(bytes)) {
      ok = false;
      return 0;
    }
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    p += bytes;
    left -= static_cast<size_t>(bytes);
    return v;
  }
  void Skip(uint64_t n) {
    if (!ok || left < n) {
      ok = false;
      return;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
};

// Checks the stored bytes of every entry against the checksum in the table,
// reading the file as docs/BUNDLE_FORMAT.md lays it out (the bundle has
// opened, so header and table are known to hold together); one line in
// `problems` for each entry that fails.
void CheckChecksums(const std::string& path, const engine::AssetBundle& bundle, std::vector<std::string>& problems) {
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> header(engine::bundle::kHeaderSize);
  in.seekg(static_cast<std::streamoff>(engine::bundle::kPreambleSize));
  if (!in.read(reinterpret_cast<char*>(header.data()), static_cast<std::streamsize>(header.size()))) {
    problems.push_back("the header cannot be read");
    return;
  }
  Cursor h{header.data() + 24, header.size() - 24};
  const uint64_t tableOffset = h.Int(8);
  const uint64_t tableSize = h.Int(8);
  const uint64_t dataOffset = h.Int(8);
  std::vector<unsigned char> table(static_cast<size_t>(std::min<uint64_t>(tableSize, engine::bundle::kMaxTableBytes)));
  in.seekg(static_cast<std::streamoff>(engine::bundle::kPreambleSize + tableOffset));
  if (!in.read(reinterpret_cast<char*>(table.data()), static_cast<std::streamsize>(table.size()))) {
    problems.push_back("the table cannot be read");
    return;
  }
  Cursor t{table.data(), table.size()};
  t.Skip(t.Int(4));  // the bundle name
  std::vector<char> stored;
  for (size_t i = 0; i < bundle.Entries().size() && t.ok; ++i) {
    const uint64_t nameLength = t.Int(2);
    if (!t.ok || t.left < nameLength) break;
    const std::string name(reinterpret_cast<const char*>(t.p), static_cast<size_t>(nameLength));
    t.Skip(nameLength);
    const auto type = engine::AssetTypeFromCode(static_cast<uint32_t>(t.Int(1)));
    t.Skip(3);  // compression, reserved
    const uint64_t offset = t.Int(8);
    const uint64_t size = t.Int(8);
    t.Skip(8);  // uncompressed size
    const uint64_t checksum = t.Int(8);
    if (!t.ok) break;
    const std::string label = "entry '" + name + "' (" + std::string(type ? engine::AssetTypeName(*type) : "?") + "): ";
    stored.resize(static_cast<size_t>(std::min<uint64_t>(size, engine::bundle::kMaxEntryBytes)));
    in.clear();
    in.seekg(static_cast<std::streamoff>(engine::bundle::kPreambleSize + dataOffset + offset));
    if (!in.read(stored.data(), static_cast<std::streamsize>(stored.size()))) {
      problems.push_back(label + "its bytes cannot be read");
    } else if (XXH64(stored.data(), stored.size(), 0) != checksum) {
      problems.push_back(label + "checksum mismatch");
    }
  }
  if (!t.ok) problems.push_back("the table cannot be read");
}

}  // namespace

engine::Status ListBundle(const std::string& path, std::ostream& out) {
  const auto opened = Open(path);
  if (!opened) return opened.ToStatus();
  const std::shared_ptr<engine::AssetBundle>& bundle = *opened;
  out << "bundle '" << bundle->BundleName() << "': " << bundle->Entries().size() << " entries\n";
  char line[96];
  std::snprintf(line, sizeof line, "%-10s %12s %12s %-5s  %s\n", "type", "stored", "size", "comp", "name");
  out << line;
  for (const auto& e : bundle->Entries()) {
    std::snprintf(line, sizeof line, "%-10s %12llu %12llu %-5s  ", std::string(engine::AssetTypeName(e.type)).c_str(),
                  static_cast<unsigned long long>(e.size), static_cast<unsigned long long>(e.uncompressedSize),
                  e.compression == engine::bundle::Compression::Zstd ? "zstd" : "none");
    out << line << e.name << "\n";
  }
  bundle->Unload(true);
  return {};
}

engine::Status VerifyBundle(const std::string& path, std::ostream& out) {
  const auto opened = Open(path);
  if (!opened) return opened.ToStatus();
  const std::shared_ptr<engine::AssetBundle>& bundle = *opened;
  // What each texture will take once decoded, from the table (nothing is
  // decoded for it): the module refuses a texture over its decode budget.
  for (const auto& e : bundle->Entries()) {
    if (e.type != engine::AssetType::Texture2D) continue;
    out << "texture '" << e.name << "': " << bundle->TextureDecodedBytes(e.name) << " bytes decoded\n";
  }
  std::vector<std::string> problems;
  CheckChecksums(path, *bundle, problems);
  // With every checksum sound, the engine's own check holds the textures to
  // the default decode budget, then decodes each entry.
  if (problems.empty()) {
    if (engine::Status verified = bundle->Verify(); !verified) problems.push_back(verified.Error());
  }
  const size_t count = bundle->Entries().size();
  bundle->Unload(true);
  if (!problems.empty()) {
    std::string error = "'" + path + "': " + problems.front();
    for (size_t i = 1; i < problems.size(); ++i) error += "\n  " + problems[i];
    return engine::Failure{std::move(error)};
  }
  out << "ok: '" << path << "': " << count << " entries, every checksum and payload sound\n";
  return {};
}

}  // namespace content
