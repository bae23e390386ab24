#include "gltf/gltf_importer.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <utility>

#include "gltf/accessors.h"
#include "gltf/animation_builder.h"
#include "gltf/texture_builder.h"

namespace content::gltf {
namespace {
constexpr uint64_t kMaxDocumentVertices = uint64_t{1} << 25;
}  // namespace

std::unique_ptr<GltfImport> GltfImport::ReadFile(const std::string& path, std::string& error,
                                                 const ImportProgress& progress) {
  std::unique_ptr<GltfImport> imp(new GltfImport());
  imp->doc_ = ReadDocumentFile(path, error);
  if (!imp->doc_ || !imp->Convert(error, progress)) return nullptr;
  return imp;
}

std::unique_ptr<GltfImport> GltfImport::ReadBytes(std::span<const uint8_t> bytes, std::string& error) {
  std::unique_ptr<GltfImport> imp(new GltfImport());
  imp->doc_ = ReadDocumentBytes(bytes, error);
  if (!imp->doc_ || !imp->Convert(error, {})) return nullptr;
  return imp;
}

bool GltfImport::Convert(std::string& error, const ImportProgress& progress) {
  warnings_ = doc_->warnings;
  const tinygltf::Model& model = doc_->model;
  if (!graph_.Build(model, warnings_, error)) return false;

  // The (mesh, skin) pairs nodes use, in mesh then skin order, then the
  // meshes no node uses.
  std::set<std::pair<int, int>> pairs;
  for (const tinygltf::Node& n : model.nodes) {
    if (n.mesh < 0) continue;
    if (static_cast<size_t>(n.mesh) >= model.meshes.size()) {
      error = "a node names mesh " + std::to_string(n.mesh) + ", which does not exist";
      return false;
    }
    if (n.skin >= static_cast<int>(model.skins.size())) {
      error = "a node names skin " + std::to_string(n.skin) + ", which does not exist";
      return false;
    }
    pairs.insert({n.mesh, n.skin < 0 ? -1 : n.skin});
  }
  for (size_t m = 0; m < model.meshes.size(); ++m) {
    const auto used = pairs.lower_bound({static_cast<int>(m), -1});
    if (used == pairs.end() || used->first != static_cast<int>(m)) pairs.insert({static_cast<int>(m), -1});
  }

  // The vertices (and morph deltas) all meshes would have, before any is
  // built: one mesh may be imported for many skins, so the file's size does
  // not bound this.
  uint64_t cost = 0;
  for (const auto& [mesh, skin] : pairs) {
    for (const tinygltf::Primitive& p : model.meshes[static_cast<size_t>(mesh)].primitives) {
      const auto position = p.attributes.find("POSITION");
      const int64_t count = position == p.attributes.end() ? 0 : AccessorCount(model, position->second);
      cost += static_cast<uint64_t>(std::max<int64_t>(count, 0)) * (1 + p.targets.size());
    }
  }
  if (cost > kMaxDocumentVertices) {
    error = "its meshes hold more than " + std::to_string(kMaxDocumentVertices) + " vertices and morph deltas";
    return false;
  }

  std::map<std::string, int> nameCount;
  std::set<std::string> taken;
  size_t done = 0;
  for (const auto& [mesh, skin] : pairs) {
    ImportedMesh imported;
    imported.mesh = mesh;
    imported.skin = skin;
    const std::string& gltfName = model.meshes[static_cast<size_t>(mesh)].name;
    std::string name = gltfName.empty() ? "mesh" + std::to_string(mesh) : gltfName;
    if (!meshes_.empty() && meshes_.back().mesh == mesh && skin >= 0) {
      const std::string& skinName = model.skins[static_cast<size_t>(skin)].name;
      name += "_" + (skinName.empty() ? "skin" + std::to_string(skin) : skinName);
    }
    for (std::string base = name; !taken.insert(name).second;) name = base + "_" + std::to_string(++nameCount[base]);
    imported.name = name;
    if (BuildMesh(model, mesh, skin, imported.built, warnings_, imported.error)) {
      imported.built.mesh->SetName(name);
    }
    meshes_.push_back(std::move(imported));
    if (progress) progress("meshes", ++done, pairs.size());
  }

  image_uses_.assign(doc_->images.size(), ImageUse{});
  for (size_t i = 0; i < model.materials.size(); ++i) {
    materials_.push_back(DescribeMaterial(model, static_cast<int>(i), image_uses_, warnings_));
  }
  return true;
}

const ImportedMesh* GltfImport::FindMesh(int mesh, int skin) const {
  for (const ImportedMesh& m : meshes_) {
    if (m.mesh == mesh && m.skin == skin) return &m;
  }
  return nullptr;
}

const ImportedMesh* GltfImport::FindMesh(std::string_view name) const {
  for (const ImportedMesh& m : meshes_) {
    if (m.name == name) return &m;
  }
  return nullptr;
}

namespace {
template <class List>
int FindByName(const List& list, std::string_view name) {
  if (name.empty()) return -1;
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].name == name) return static_cast<int>(i);
  }
  return -1;
}
}  // namespace

int GltfImport::FindAnimation(std::string_view name) const { return FindByName(doc_->model.animations, name); }
int GltfImport::FindMaterial(std::string_view name) const { return FindByName(materials_, name); }
int GltfImport::FindScene(std::string_view name) const { return FindByName(doc_->model.scenes, name); }

int GltfImport::FindImage(std::string_view name) const {
  if (name.empty()) return -1;
  for (int i = 0; i < ImageCount(); ++i) {
    if (ImageName(i) == name) return i;
  }
  return -1;
}

std::string GltfImport::ImageName(int image) const {
  const tinygltf::Image& img = doc_->model.images[static_cast<size_t>(image)];
  if (!img.name.empty()) return img.name;
  if (!img.uri.empty() && img.uri.rfind("data:", 0) != 0) {
    const std::string stem = std::filesystem::path(img.uri).stem().string();
    if (!stem.empty()) return stem;
  }
  return "image" + std::to_string(image);
}

std::shared_ptr<engine::Texture2D> GltfImport::Texture(int image, const std::string& name, std::string& error) const {
  if (image < 0 || image >= ImageCount()) {
    error = "image " + std::to_string(image) + " does not exist";
    return nullptr;
  }
  auto texture =
      BuildTexture(doc_->images[static_cast<size_t>(image)], image_uses_[static_cast<size_t>(image)], name, error);
  if (!texture) error = "image " + std::to_string(image) + " '" + ImageName(image) + "': " + error;
  return texture;
}

std::shared_ptr<engine::AnimationClip> GltfImport::Clip(int animation, int root, std::vector<std::string>& warnings,
                                                        std::string& error) const {
  return BuildClip(doc_->model, graph_, animation, root, warnings, error);
}

}  // namespace content::gltf
