#include "tool/inspect.h"

#include <cstdio>

#include "engine/bundle/asset_bundle.h"

namespace content {
namespace {

std::shared_ptr<engine::AssetBundle> Open(const std::string& path, std::string& error) {
  auto bundle = engine::AssetBundle::LoadFromFile(path, engine::bundle::kPreambleSize);
  if (!bundle) error = "'" + path + "' is not a bundle file that opens";
  return bundle;
}

}  // namespace

bool ListBundle(const std::string& path, std::ostream& out, std::string& error) {
  const auto bundle = Open(path, error);
  if (!bundle) return false;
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
  return true;
}

bool VerifyBundle(const std::string& path, std::ostream& out, std::string& error) {
  const auto bundle = Open(path, error);
  if (!bundle) return false;
  const std::string problem = bundle->Verify();
  const size_t count = bundle->Entries().size();
  bundle->Unload(true);
  if (!problem.empty()) {
    error = "'" + path + "': " + problem;
    return false;
  }
  out << "ok: '" << path << "': " << count << " entries, every checksum and payload sound\n";
  return true;
}

}  // namespace content
