// libFuzzer target for the glTF importer: a document read from memory (JSON
// or GLB), then everything the content tool would take from it: every mesh,
// every material's textures decoded, every animation as a clip, every scene
// and node as a template. Bad input must end in an error, never in a crash,
// a sanitizer report or unbounded memory.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/log.h"
#include "gltf/gltf_importer.h"
#include "gltf/template_builder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
    return true;
  }();
  (void)quiet;
  using namespace content::gltf;
  engine::Result<std::unique_ptr<GltfImport>> read = GltfImport::ReadBytes(std::span<const uint8_t>(data, size));
  if (!read) return 0;
  const std::unique_ptr<GltfImport> imp = std::move(*read);
  for (int i = 0; i < imp->ImageCount(); ++i) static_cast<void>(imp->Texture(i, imp->ImageName(i)));
  std::vector<std::string> warnings;
  for (size_t a = 0; a < imp->model().animations.size(); ++a) {
    static_cast<void>(imp->Clip(static_cast<int>(a), -1, warnings));
    if (!imp->model().nodes.empty()) static_cast<void>(imp->Clip(static_cast<int>(a), 0, warnings));
  }
  TemplateRequest request;
  request.name = "Fuzz";
  request.meshName = [](const ImportedMesh& m) { return m.name; };
  request.materialName = [](int m) { return "material" + std::to_string(m); };
  BuiltTemplate built;
  for (int s = 0; s < imp->graph().SceneCount(); ++s) {
    request.scene = s;
    request.type = engine::AssetType::Template;
    static_cast<void>(BuildTemplate(*imp, request, built));
    request.type = engine::AssetType::SceneTemplate;
    static_cast<void>(BuildTemplate(*imp, request, built));
  }
  request.type = engine::AssetType::Template;
  for (size_t n = 0; n < imp->model().nodes.size() && n < 64; ++n) {
    request.node = static_cast<int>(n);
    static_cast<void>(BuildTemplate(*imp, request, built));
  }
  return 0;
}
