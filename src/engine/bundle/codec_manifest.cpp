// Manifest payload: every bundle name with its direct dependencies.
#include "codec_parts.h"

namespace engine::bundle {

void EncodeManifest(const Manifest& m, ByteWriter& w) {
  w.U32(static_cast<uint32_t>(m.Bundles().size()));
  for (const auto& [name, deps] : m.Bundles()) {
    w.String(name);
    w.U32(static_cast<uint32_t>(deps.size()));
    for (const std::string& d : deps) w.String(d);
  }
}

std::shared_ptr<Asset> DecodeManifest(std::string name, ByteReader& r) {
  auto m = std::make_shared<Manifest>(std::move(name));
  const uint32_t n = r.Count(8, "bundles");
  for (uint32_t i = 0; i < n && r.ok(); ++i) {
    std::string bundle = r.String(kMaxKeyBytes);
    std::vector<std::string> deps(r.Count(4, "dependencies"));
    for (std::string& d : deps) d = r.String(kMaxKeyBytes);
    if (!r.ok()) break;
    if (m->Bundles().find(bundle) != m->Bundles().end()) {
      r.Fail("bundle '" + bundle + "' is listed twice");
      break;
    }
    m->SetBundle(std::move(bundle), std::move(deps));
  }
  if (!r.ok()) return nullptr;
  if (const engine::Status valid = m->Validate(); !valid) {
    r.Fail(valid.Error());
    return nullptr;
  }
  return m;
}

}  // namespace engine::bundle
