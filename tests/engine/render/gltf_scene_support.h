// Real glTF models in render tests: imported with the content tool's
// importer, their materials drawn with a content shader, instantiated as the
// tool's template would be after loading from a bundle.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "engine/assets/instantiate.h"
#include "engine/assets/material.h"
#include "engine/game_object.h"
#include "gltf/gltf_importer.h"
#include "gltf/template_builder.h"

namespace engine::render::test {

struct GltfInstance {
  std::unique_ptr<content::gltf::GltfImport> import;
  GameObject* root = nullptr;
  std::map<std::string, std::shared_ptr<Mesh>> meshes;
};

// Resolves the template's asset references by entry name, as a bundle load does.
inline void Resolve(TemplateNode& node, const std::map<std::string, std::shared_ptr<Asset>>& assets) {
  for (auto& c : node.components) {
    for (auto& [key, refs] : c.assets) {
      for (auto& r : refs) {
        auto it = assets.find(r.name);
        if (it != assets.end()) r.asset = it->second;
      }
    }
  }
  for (auto& child : node.children) Resolve(child, assets);
}

// Imports `path` and instantiates its first scene with every material drawn by `shader`.
inline GltfInstance InstantiateGltf(const std::string& path, const std::shared_ptr<Shader>& shader) {
  GltfInstance out;
  auto read = content::gltf::GltfImport::ReadFile(path);
  EXPECT_TRUE(read) << path << ": " << read.Error();
  if (!read) return out;
  out.import = std::move(*read);
  const auto& imp = *out.import;
  std::map<std::string, std::shared_ptr<Asset>> assets;
  for (const auto& m : imp.meshes()) {
    if (!m.built.mesh) continue;
    assets["mesh:" + m.name] = m.built.mesh;
    out.meshes[m.name] = m.built.mesh;
  }
  for (int i = 0; i < imp.MaterialCount(); ++i) {
    const auto& d = imp.Material(i);
    auto mat = std::make_shared<Material>(shader, d.name);
    for (const auto& [k, v] : d.floats) mat->SetFloat(k, v);
    for (const auto& [k, v] : d.colors) mat->SetColor(k, v);
    for (const auto& k : d.keywords) mat->EnableKeyword(k);
    for (const auto& [k, image] : d.textures) {
      mat->SetTexture(k, imp.Texture(image, imp.ImageName(image)).ValueOr(nullptr));
    }
    assets["material:" + std::to_string(i)] = mat;
  }
  content::gltf::TemplateRequest req;
  req.name = "model";
  req.meshName = [](const content::gltf::ImportedMesh& m) { return "mesh:" + m.name; };
  req.materialName = [](int i) { return "material:" + std::to_string(i); };
  content::gltf::BuiltTemplate built;
  const engine::Status made = content::gltf::BuildTemplate(imp, req, built);
  EXPECT_TRUE(made) << made.Error();
  if (!built.asset) return out;
  for (auto& r : built.asset->roots) Resolve(r, assets);
  out.root = Instantiate(*built.asset);
  return out;
}

}  // namespace engine::render::test
