#include "tool/manifest_builder.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "engine/bundle/asset_bundle.h"
#include "engine/bundle/bundle_writer.h"
#include "engine/bundle/manifest.h"
#include "tool/packer.h"

namespace content {
namespace {

namespace fs = std::filesystem;

// True when the file has bundle data at the bundle-file offset.
bool LooksLikeBundle(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  char magic[sizeof engine::bundle::kMagic];
  in.seekg(static_cast<std::streamoff>(engine::bundle::kPreambleSize));
  return in.read(magic, sizeof magic) && std::memcmp(magic, engine::bundle::kMagic, sizeof magic) == 0;
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

engine::Result<std::vector<uint8_t>> BuildManifestBundle(const std::string& folder, const std::string& bundleName,
                                                         const NoteFn& note) {
  std::error_code ec;
  std::vector<fs::path> files;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec)) files.push_back(it->path());
  }
  if (ec) return engine::Failure{"'" + folder + "': " + ec.message()};
  std::sort(files.begin(), files.end());

  engine::Manifest manifest;
  std::map<std::string, std::string> fileOf;  // bundle name -> file
  for (const fs::path& file : files) {
    if (!LooksLikeBundle(file)) continue;
    const auto bundle = engine::AssetBundle::LoadFromFile(file.string(), engine::bundle::kPreambleSize);
    if (!bundle) return engine::Failure{"'" + file.string() + "' cannot be opened as a bundle"};
    const std::string name = bundle->BundleName();
    if (bundle->Contains(engine::Manifest::kAssetName, engine::AssetType::Manifest)) {
      bundle->Unload(true);
      continue;
    }
    const std::string listed = name + ".ab";
    std::vector<std::string> deps;
    if (bundle->Contains(kDependenciesEntry, engine::AssetType::Manifest)) {
      const auto declared = bundle->LoadAsset<engine::Manifest>(kDependenciesEntry);
      if (!declared) {
        bundle->Unload(true);
        return engine::Failure{"'" + file.string() + "': its dependency entry cannot be read"};
      }
      deps = declared->GetDirectDependencies(listed);
    }
    bundle->Unload(true);
    if (const auto [it, fresh] = fileOf.emplace(listed, file.string()); !fresh)
      return engine::Failure{"'" + it->second + "' and '" + file.string() + "' both hold bundle '" + name + "'"};
    if (file.filename().string() != Lower(name) && note) {
      note("warning: '" + file.string() + "' holds bundle '" + name + "'; the module looks for it as '" + Lower(name) +
           "'");
    }
    manifest.SetBundle(listed, std::move(deps));
  }
  for (const auto& [name, deps] : manifest.Bundles()) {
    for (const std::string& d : deps) {
      if (fileOf.count(d) == 0)
        return engine::Failure{"bundle '" + name + "' depends on '" + d + "', which is not in '" + folder + "'"};
    }
  }
  engine::bundle::BundleWriter writer(bundleName);
  if (const engine::Status added = writer.Add(manifest); !added) return added;
  return writer.Finish();
}

}  // namespace content
