#include "engine/io/package_assets.h"

#include <atomic>

namespace engine::io {
namespace {

std::atomic<std::shared_ptr<const PackageAssets>>& Installed() {
  static std::atomic<std::shared_ptr<const PackageAssets>> assets;
  return assets;
}

constexpr std::string_view kAssetsFolder = "assets/";

}  // namespace

std::optional<std::string> PackageAssetName(std::string_view entry) {
  if (entry.substr(0, kAssetsFolder.size()) != kAssetsFolder) return std::nullopt;
  const std::string_view name = entry.substr(kAssetsFolder.size());
  if (name.empty() || name.find('\\') != std::string_view::npos || name.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  size_t start = 0;
  while (start <= name.size()) {
    const size_t slash = name.find('/', start);
    const std::string_view part = name.substr(start, slash == std::string_view::npos ? name.npos : slash - start);
    if (part.empty() || part == "." || part == "..") return std::nullopt;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return std::string(name);
}

void SetPackageAssets(std::shared_ptr<const PackageAssets> assets) { Installed().store(std::move(assets)); }

std::shared_ptr<const PackageAssets> CurrentPackageAssets() { return Installed().load(); }

Result<std::vector<uint8_t>> ReadDeclaredLength(int64_t declaredLength,
                                                const std::function<int64_t(uint8_t*, size_t)>& read,
                                                std::string_view name) {
  if (declaredLength < 0) return Failure{std::string(name) + ": the asset reader gives no length"};
  if (declaredLength > kMaxPackageAssetBytes) {
    return Failure{std::string(name) + ": " + std::to_string(declaredLength) + " bytes, over the limit of " +
                   std::to_string(kMaxPackageAssetBytes)};
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(declaredLength));
  size_t done = 0;
  while (done < bytes.size()) {
    const int64_t n = read(bytes.data() + done, bytes.size() - done);
    if (n < 0) return Failure{std::string(name) + ": the asset reader failed after " + std::to_string(done) + " bytes"};
    if (n == 0 || static_cast<uint64_t>(n) > bytes.size() - done) {
      return Failure{std::string(name) + ": the asset ended after " + std::to_string(done) + " of " +
                     std::to_string(bytes.size()) + " bytes"};
    }
    done += static_cast<size_t>(n);
  }
  return bytes;
}

}  // namespace engine::io
