#include "tool/packer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <utility>

#include "engine/assets/animator_controller.h"
#include "engine/assets/material.h"
#include "engine/assets/mesh.h"
#include "engine/assets/shader.h"
#include "engine/assets/text_asset.h"
#include "engine/bundle/bundle_writer.h"
#include "engine/bundle/manifest.h"
#include "gltf/template_builder.h"
#include "tool/avatar_checks.h"
#include "tool/component_json.h"
#include "tool/import_settings.h"
#include "tool/template_edit.h"

namespace content {
namespace {

using engine::bundle::Compression;
using nlohmann::json;

constexpr const char* kDefaultShader = "Standard";
// The material of sub-meshes that name none (glTF's default material).
constexpr const char* kDefaultMaterial = "DefaultMaterial";

// The sample avatars' bone chain from the model's root to the head, with
// each bone's local position: a head-only model hangs from "Head".
const std::vector<ChainLink>& HeadChain() {
  static const std::vector<ChainLink> chain = {
      {"root", {0.0f, 0.0f, 0.0f}},        {"Hips", {0.0f, 0.95f, 0.0f}},       {"Spine", {0.0f, 0.09f, -0.005f}},
      {"Spine1", {0.0f, 0.12f, 0.0f}},     {"Spine2", {0.0f, 0.13f, 0.0f}},     {"Neck", {0.0f, 0.16f, -0.005f}},
      {"Head", {0.0f, 0.095f, 0.01f}},
  };
  return chain;
}

// A glTF item picked by name or index: its index, -1 when absent, or an error.
template <class FindByName>
int Pick(const json& fields, const char* key, int count, FindByName find, std::string& error) {
  if (!fields.contains(key)) return -1;
  const json& v = fields[key];
  int index = -1;
  if (v.is_number_integer()) {
    const auto i = v.get<int64_t>();
    index = i >= 0 && i < count ? static_cast<int>(i) : -1;
  } else if (v.is_string()) {
    index = find(v.get<std::string>());
  }
  if (index < 0) error = std::string("\"") + key + "\" " + v.dump() + " names nothing in the source";
  return index;
}

std::string Stem(const std::string& path) { return std::filesystem::path(path).stem().string(); }

bool ReadFlag(const json& fields, const char* key, bool fallback, bool& out, std::string& error) {
  out = fallback;
  if (!fields.contains(key)) return true;
  if (!fields[key].is_boolean()) {
    error = std::string("\"") + key + "\" must be true or false";
    return false;
  }
  out = fields[key].get<bool>();
  return true;
}

bool ReadNumber(const json& fields, const char* key, double fallback, double& out, std::string& error) {
  out = fallback;
  if (!fields.contains(key)) return true;
  if (!fields[key].is_number() || !std::isfinite(fields[key].get<double>())) {
    error = std::string("\"") + key + "\" must be a number";
    return false;
  }
  out = fields[key].get<double>();
  return true;
}

bool ReadString(const json& fields, const char* key, std::string& out, std::string& error) {
  if (!fields.contains(key)) return true;
  if (!fields[key].is_string() || fields[key].get<std::string>().empty()) {
    error = std::string("\"") + key + "\" must be a non-empty string";
    return false;
  }
  out = fields[key].get<std::string>();
  return true;
}

// Texture sampling settings of a recipe entry, over `t`'s current ones.
bool ReadSampling(const json& f, engine::Texture2D& t, std::string& error) {
  static const std::map<std::string, engine::TextureWrapMode> kWrap = {{"repeat", engine::TextureWrapMode::Repeat},
                                                                       {"clamp", engine::TextureWrapMode::Clamp},
                                                                       {"mirror", engine::TextureWrapMode::Mirror}};
  static const std::map<std::string, engine::FilterMode> kFilter = {{"point", engine::FilterMode::Point},
                                                                    {"bilinear", engine::FilterMode::Bilinear},
                                                                    {"trilinear", engine::FilterMode::Trilinear}};
  if (f.contains("wrap")) {
    const auto it = f["wrap"].is_string() ? kWrap.find(f["wrap"].get<std::string>()) : kWrap.end();
    if (it == kWrap.end()) {
      error = "\"wrap\" must be \"repeat\", \"clamp\" or \"mirror\"";
      return false;
    }
    t.wrapMode = it->second;
  }
  if (f.contains("filter")) {
    const auto it = f["filter"].is_string() ? kFilter.find(f["filter"].get<std::string>()) : kFilter.end();
    if (it == kFilter.end()) {
      error = "\"filter\" must be \"point\", \"bilinear\" or \"trilinear\"";
      return false;
    }
    t.filterMode = it->second;
  }
  return ReadFlag(f, "mipmaps", t.mipmaps, t.mipmaps, error) && ReadFlag(f, "linear", t.linear, t.linear, error);
}

bool IsGltf(const std::string& path) {
  const std::string ext = std::filesystem::path(path).extension().string();
  return ext == ".gltf" || ext == ".glb" || ext == ".vrm";
}

using SourceIndex = std::pair<std::string, int>;

class Packer {
 public:
  Packer(const Recipe& recipe, const NoteFn& note) : recipe_(recipe), cache_(note), writer_(recipe.bundle) {}

  bool Run(std::string& error) {
    for (const AssetSpec& desc : recipe_.assets) {
      if (!Claim(desc, error)) return Fail(desc, error);
    }
    for (const AssetSpec& desc : recipe_.assets) {
      if (!Build(desc, error)) return Fail(desc, error);
    }
    if (!recipe_.dependencies.empty()) {
      engine::Manifest deps(kDependenciesEntry);
      std::vector<std::string> names;
      for (const std::string& d : recipe_.dependencies) {
        names.push_back(d + ".ab");
        deps.SetBundle(d + ".ab", {});
      }
      deps.SetBundle(recipe_.bundle + ".ab", std::move(names));
      if (!writer_.Add(deps, &error)) return false;
    }
    return true;
  }

  std::vector<uint8_t> Finish() const { return writer_.Finish(); }
  size_t EntryCount() const { return writer_.EntryCount(); }

 private:
  static bool Fail(const AssetSpec& desc, std::string& error) {
    error = desc.where + ": " + error;
    return false;
  }

  bool Add(const engine::Asset& asset, Compression compression, std::string& error) {
    return writer_.Add(asset, compression, &error);
  }

  // The source imported as `options` asks (nullptr: any import of it, for
  // materials and images, which options do not change).
  const gltf::GltfImport* Gltf(const std::string& source, const gltf::ImportOptions* options, std::string& error) {
    if (!IsGltf(source)) {
      error = "'" + source + "' is not a glTF file (.gltf, .glb or .vrm)";
      return nullptr;
    }
    if (options == nullptr) {
      // The import an asset built from the file's nodes makes, so that the
      // file is read (and its warnings said) once.
      for (const AssetSpec& other : recipe_.assets) {
        if (other.source == source && (other.type == engine::AssetType::Mesh || other.type == engine::AssetType::Template ||
                                       other.type == engine::AssetType::SceneTemplate ||
                                       other.type == engine::AssetType::AnimationClip)) {
          return Gltf(other, error);
        }
      }
    }
    const gltf::GltfImport* imp = options ? cache_.Gltf(source, *options, error) : cache_.AnyGltf(source, error);
    if (imp == nullptr) error = "'" + source + "': " + error;
    return imp;
  }

  // The source of an asset built from the file's nodes, fitted as its keys
  // say; a base or head template gets the face-driving shape names.
  const gltf::GltfImport* Gltf(const AssetSpec& desc, std::string& error) {
    gltf::ImportOptions options;
    const std::string kind = desc.fields.is_object() ? desc.fields.value("kind", "") : "";
    if (!ReadImportOptions(desc.fields, kind == "base" || kind == "head", options, error)) return nullptr;
    options.humanoidNames = kind == "base";
    return Gltf(desc.source, &options, error);
  }

  const gltf::ImportedMesh* SelectMesh(const gltf::GltfImport& imp, const json& f, std::string& error) {
    if (f.contains("mesh") && f["mesh"].is_string()) {
      if (const gltf::ImportedMesh* m = imp.FindMesh(f["mesh"].get<std::string>());
          m != nullptr && !f.contains("skin")) {
        return m;
      }
    }
    const int count = static_cast<int>(imp.model().meshes.size());
    int mesh = Pick(
        f, "mesh", count,
        [&](const std::string& name) {
          for (int i = 0; i < count; ++i) {
            if (imp.model().meshes[static_cast<size_t>(i)].name == name) return i;
          }
          return -1;
        },
        error);
    if (!error.empty()) return nullptr;
    if (mesh < 0) {
      if (imp.meshes().size() != 1) {
        error = "needs \"mesh\": the source has " + std::to_string(imp.meshes().size()) + " meshes";
        return nullptr;
      }
      return &imp.meshes().front();
    }
    const int skinCount = static_cast<int>(imp.model().skins.size());
    const int skin = Pick(
        f, "skin", skinCount,
        [&](const std::string& name) {
          for (int i = 0; i < skinCount; ++i) {
            if (imp.model().skins[static_cast<size_t>(i)].name == name) return i;
          }
          return -1;
        },
        error);
    if (!error.empty()) return nullptr;
    for (const gltf::ImportedMesh& m : imp.meshes()) {
      if (m.mesh == mesh && (skin < 0 || m.skin == skin)) return &m;
    }
    error = "the source has no such mesh and skin";
    return nullptr;
  }

  // Records the names that explicit glTF-derived entries give, so that
  // templates refer to them and do not bring their own copies.
  bool Claim(const AssetSpec& desc, std::string& error) {
    if (desc.source.empty() || !IsGltf(desc.source)) return true;
    if (desc.type == engine::AssetType::Mesh) {
      const gltf::GltfImport* imp = Gltf(desc, error);
      const gltf::ImportedMesh* m = imp ? SelectMesh(*imp, desc.fields, error) : nullptr;
      if (m == nullptr) return false;
      mesh_names_.emplace(m, desc.name.empty() ? m->name : desc.name);
    } else if (desc.type == engine::AssetType::Material && desc.fields.contains("material")) {
      const gltf::GltfImport* imp = Gltf(desc.source, nullptr, error);
      if (imp == nullptr) return false;
      const int index = PickMaterial(*imp, desc.fields, error);
      if (index < 0) return false;
      material_names_.emplace(SourceIndex{desc.source, index},
                              desc.name.empty() ? imp->Material(index).name : desc.name);
    } else if (desc.type == engine::AssetType::Texture2D) {
      const gltf::GltfImport* imp = Gltf(desc.source, nullptr, error);
      if (imp == nullptr) return false;
      const int image = PickImage(*imp, desc.fields, error);
      if (image < 0) return false;
      texture_names_.emplace(SourceIndex{desc.source, image}, desc.name.empty() ? imp->ImageName(image) : desc.name);
    }
    return true;
  }

  int PickMaterial(const gltf::GltfImport& imp, const json& f, std::string& error) {
    return Pick(
        f, "material", imp.MaterialCount(), [&](const std::string& n) { return imp.FindMaterial(n); }, error);
  }

  int PickImage(const gltf::GltfImport& imp, const json& f, std::string& error) {
    const int image = Pick(
        f, "image", imp.ImageCount(), [&](const std::string& n) { return imp.FindImage(n); }, error);
    if (image < 0 && error.empty()) error = "needs \"image\" (a glTF image name or index)";
    return image;
  }

  bool Build(const AssetSpec& desc, std::string& error) {
    switch (desc.type) {
      case engine::AssetType::Mesh:
        return BuildMesh(desc, error);
      case engine::AssetType::Template:
      case engine::AssetType::SceneTemplate:
        return BuildTemplate(desc, error);
      case engine::AssetType::Material:
        return BuildMaterial(desc, error);
      case engine::AssetType::Texture2D:
        return BuildTexture(desc, error);
      case engine::AssetType::AnimationClip:
        return BuildClip(desc, error);
      case engine::AssetType::Shader:
        return BuildShader(desc, error);
      case engine::AssetType::TextAsset:
        return BuildText(desc, error);
      case engine::AssetType::AnimatorController:
        return BuildController(desc, error);
      case engine::AssetType::AnimatorOverrideController:
        return BuildOverride(desc, error);
      case engine::AssetType::Manifest:
        break;
    }
    error = "cannot be packed";
    return false;
  }

  bool AddMesh(const gltf::ImportedMesh& m, const std::string& name, Compression compression, std::string& error) {
    if (!m.built.mesh) {
      error = m.error;
      return false;
    }
    if (m.built.mesh->Name() == name) return Add(*m.built.mesh, compression, error);
    const auto renamed = m.built.mesh->Copy();
    renamed->SetName(name);
    return Add(*renamed, compression, error);
  }

  bool BuildMesh(const AssetSpec& desc, std::string& error) {
    const gltf::GltfImport* imp = Gltf(desc, error);
    const gltf::ImportedMesh* m = imp ? SelectMesh(*imp, desc.fields, error) : nullptr;
    if (m == nullptr) return false;
    meshes_added_.insert(m);
    return AddMesh(*m, desc.name.empty() ? m->name : desc.name, desc.compression, error);
  }

  // The entry name of a texture for glTF image `image`, adding the texture
  // when no recipe entry names it; "" (with a warning) when it cannot be
  // decoded.
  std::string TextureFor(const std::string& source, const gltf::GltfImport& imp, int image, Compression compression,
                         std::string& error) {
    const SourceIndex key{source, image};
    if (const auto it = texture_names_.find(key); it != texture_names_.end()) return it->second;
    if (const auto it = textures_added_.find(key); it != textures_added_.end()) return it->second;
    const std::string name = imp.ImageName(image);
    std::string why;
    const auto texture = imp.Texture(image, name, why);
    if (!texture) {
      // No KTX2 decoder ships here (nor in Debian 12): say how to get a
      // picture the module can use.
      if (imp.IsCompressedImage(image)) {
        why += "; left out: convert it to PNG or JPEG and point the glTF image at that file, or export the model "
               "with PNG textures (for example `basisu -unpack " +
               name + ".ktx2` writes PNGs; `convert " + name + "_unpacked_rgba_*.png " + name +
               ".png` with Debian's imagemagick keeps one)";
      } else {
        why += "; left out";
      }
      cache_.Note("warning: " + std::filesystem::path(source).filename().string() + ": " + why);
      textures_added_.emplace(key, "");
      return {};
    }
    if (!Add(*texture, compression, error)) return {};
    textures_added_.emplace(key, name);
    return name;
  }

  // A material from glTF material `index` (-1: glTF's default material).
  std::shared_ptr<engine::Material> MaterialFromGltf(const std::string& source, const gltf::GltfImport& imp, int index,
                                                     const std::string& shader, const std::string& name,
                                                     Compression compression, std::string& error) {
    auto m = std::make_shared<engine::Material>(std::make_shared<engine::Shader>(shader), name);
    if (index < 0) {
      m->SetColor("_BaseColor", engine::Vec4(1.0f));
      m->SetFloat("_Metallic", 1.0f);
      m->SetFloat("_Smoothness", 0.0f);
      return m;
    }
    const gltf::MaterialDescription& d = imp.Material(index);
    for (const auto& [k, v] : d.floats) m->SetFloat(k, v);
    for (const auto& [k, v] : d.colors) m->SetColor(k, v);
    for (const auto& k : d.keywords) m->EnableKeyword(k);
    for (const auto& [property, image] : d.textures) {
      const std::string texture = TextureFor(source, imp, image, compression, error);
      if (!error.empty()) return nullptr;
      if (!texture.empty()) m->SetTexture(property, std::make_shared<engine::Texture2D>(texture));
    }
    return m;
  }

  bool BuildTemplate(const AssetSpec& desc, std::string& error) {
    const gltf::GltfImport* imp = Gltf(desc, error);
    if (imp == nullptr) return false;
    const json& f = desc.fields;
    gltf::TemplateRequest request;
    request.type = desc.type;
    request.name = desc.name;
    request.node = Pick(
        f, "node", static_cast<int>(imp->graph().nodes().size()),
        [&](const std::string& n) { return imp->graph().FindNode(n); }, error);
    if (!error.empty()) return false;
    request.scene = Pick(
        f, "scene", imp->graph().SceneCount(), [&](const std::string& n) { return imp->FindScene(n); }, error);
    if (!error.empty()) return false;
    if (request.node >= 0 && f.contains("scene")) {
      error = "takes a \"node\" or a \"scene\", not both";
      return false;
    }
    if (request.scene < 0) request.scene = imp->graph().DefaultScene();
    std::string shader = kDefaultShader;
    bool includeMeshes = true;
    bool includeMaterials = true;
    if (!ReadString(f, "shader", shader, error) || !ReadFlag(f, "includeMeshes", true, includeMeshes, error) ||
        !ReadFlag(f, "includeMaterials", true, includeMaterials, error)) {
      return false;
    }
    std::map<int, std::string> mapped;
    if (f.contains("materials")) {
      if (!f["materials"].is_object()) {
        error = "\"materials\" must map glTF material names to entry names";
        return false;
      }
      for (const auto& [gltfName, entry] : f["materials"].items()) {
        const int index = imp->FindMaterial(gltfName);
        if (index < 0 || !entry.is_string() || entry.get<std::string>().empty()) {
          error = "\"materials\": \"" + gltfName + "\" names no glTF material, or maps to no entry name";
          return false;
        }
        mapped[index] = entry.get<std::string>();
      }
    }
    request.meshName = [&](const gltf::ImportedMesh& m) {
      const auto it = mesh_names_.find(&m);
      return it != mesh_names_.end() ? it->second : m.name;
    };
    request.materialName = [&](int material) -> std::string {
      if (material < 0) return kDefaultMaterial;
      if (const auto it = mapped.find(material); it != mapped.end()) return it->second;
      if (const auto it = material_names_.find({desc.source, material}); it != material_names_.end()) return it->second;
      return imp->Material(material).name;
    };
    gltf::BuiltTemplate built;
    if (!gltf::BuildTemplate(*imp, request, built, error)) return false;
    if (f.contains("kind") && !FitPart(desc, *imp, request, *built.asset, error)) return false;

    if (f.contains("components")) {
      if (!f["components"].is_array()) {
        error = "\"components\" must be a list";
        return false;
      }
      for (const json& c : f["components"]) {
        std::string path;
        engine::ComponentDescription d;
        if (!ReadComponentJson(c, path, d, error)) return false;
        if (!AttachComponent(*built.asset, path, std::move(d))) {
          error = "a component's node \"" + path + "\" is not in the template";
          return false;
        }
      }
      if (std::string problem = built.asset->Validate(); !problem.empty()) {
        error = problem;
        return false;
      }
    }
    if (!Add(*built.asset, desc.compression, error)) return false;

    if (includeMeshes) {
      for (const gltf::ImportedMesh* m : built.meshes) {
        if (mesh_names_.count(m) != 0 || !meshes_added_.insert(m).second) continue;
        if (!AddMesh(*m, m->name, desc.compression, error)) return false;
      }
    }
    if (includeMaterials) {
      for (const int material : built.materials) {
        const SourceIndex key{material < 0 ? std::string() : desc.source, material};
        if (mapped.count(material) != 0 || material_names_.count(key) != 0 || !materials_added_.insert(key).second) {
          continue;
        }
        const auto m = MaterialFromGltf(desc.source, *imp, material, shader, request.materialName(material),
                                        desc.compression, error);
        if (!m || !Add(*m, desc.compression, error)) return false;
      }
    }
    return true;
  }

  // An avatar part's checks (size, facing, face shapes), as lines; a base or
  // head gets its expression mesh on a node named "head", and a head is
  // placed under a skeleton of the module's names at the sample avatars'
  // head height.
  bool FitPart(const AssetSpec& desc, const gltf::GltfImport& imp, const gltf::TemplateRequest& request,
               engine::Template& asset, std::string& error) {
    const std::string kind = desc.fields["kind"].get<std::string>();
    const std::vector<int> roots =
        request.node >= 0 ? std::vector<int>{request.node} : imp.graph().SceneRoots(request.scene);
    const std::string file = std::filesystem::path(desc.source).filename().string();
    const std::string label = "template '" + desc.name + "' (" + kind + ")";
    const auto warn = [&](const std::string& line) { cache_.Note("warning: " + file + ": " + line); };
    const gltf::ModelMeasure measure = gltf::MeasureModel(imp, roots);
    for (const std::string& w : CheckKind(kind, measure, imp.options().scale, label).warnings) warn(w);
    if (kind == "base" && !imp.vrmVersion().empty() && request.node < 0) CompleteChain(asset, desc.name, warn);
    if (kind != "base" && kind != "head") return true;
    std::vector<FaceShapeCount> counts = CountFaceShapes(imp, roots);
    if (!counts.empty()) {
      const auto best = std::max_element(counts.begin(), counts.end(),
                                         [](const auto& a, const auto& b) { return a.found < b.found; });
      if (best->node != "head" && best->node != "SK_Head01") {
        const std::string rel = imp.graph().RelativePath(request.node, best->nodeIndex);
        const std::string prefix = request.node >= 0 ? imp.graph().nodes()[static_cast<size_t>(request.node)].name
                                                     : desc.name;
        const std::string path = rel.empty() ? prefix : prefix + "/" + rel;
        if (RenameTemplateNode(asset, path, "head")) {
          cache_.Note(file + ": " + label + ": node '" + best->node + "' (mesh '" + best->mesh +
                      "') renamed \"head\", where face driving finds the head");
          best->node = "head";
        }
      }
    }
    for (const std::string& line : FaceShapeReport(counts, label)) {
      if (line.rfind("warning: ", 0) == 0) {
        warn(line.substr(9));
      } else {
        cache_.Note(file + ": " + line);
      }
    }
    if (kind == "head") {
      if (request.node >= 0 || request.type != engine::AssetType::Template) {
        warn(label + ": a head from a node is not placed under a skeleton (make the template from a scene)");
      } else if (measure.hasGeometry) {
        const engine::Vec3 bottom(0.5f * (measure.min.x + measure.max.x), measure.min.y,
                                  0.5f * (measure.min.z + measure.max.z));
        MoveUnderChain(asset, HeadChain(), -bottom);
        cache_.Note(file + ": " + label + ": placed under root/Hips/Spine/Spine1/Spine2/Neck/Head");
      }
    }
    if (std::string problem = asset.Validate(); !problem.empty()) {
      error = problem;
      return false;
    }
    return true;
  }

  // A humanoid's bones under the template's root as face driving and the
  // seat clips find them: the links the model lacks (a VRM without
  // upperChest has no Spine2; a hips bone with no parent no root) become
  // bones of their own that change nothing.
  static void CompleteChain(engine::Template& asset, const std::string& root,
                            const std::function<void(const std::string&)>& warn) {
    std::string path = root;
    const std::vector<ChainLink>& chain = HeadChain();
    for (size_t i = 0; i < chain.size(); ++i) {
      const std::string& link = chain[i].first;
      if (asset.FindNode(path + "/" + link) != nullptr) {
        path += "/" + link;
        continue;
      }
      size_t next = i + 1;
      while (next < chain.size() && asset.FindNode(path + "/" + chain[next].first) == nullptr) ++next;
      // The bones the sample skeleton hangs from the added link go with it
      // (a VRM's shoulders sit on its chest when it has no upper chest).
      std::vector<std::string> moved;
      if (next < chain.size()) moved.push_back(chain[next].first);
      if (link == "Spine2") moved.insert(moved.end(), {"LeftShoulder", "RightShoulder"});
      if (moved.empty() || !InsertParent(asset, path, moved, link)) {
        warn("the humanoid has no " + path + "/" + link + ": face driving will not turn its head");
        return;
      }
      path += "/" + link;
    }
  }

  bool ApplyOverrides(const json& f, engine::Material& m, std::string& error) {
    const auto object = [&](const char* key) {
      if (f.contains(key) && !f[key].is_object()) {
        error = std::string("\"") + key + "\" must be an object";
        return false;
      }
      return true;
    };
    if (!object("floats") || !object("colors") || !object("textures")) return false;
    const json floats = f.value("floats", json::object());
    for (const auto& [k, v] : floats.items()) {
      if (!v.is_number() || !std::isfinite(v.get<double>())) {
        error = "float \"" + k + "\" must be a number";
        return false;
      }
      m.SetFloat(k, v.get<float>());
    }
    const json colors = f.value("colors", json::object());
    for (const auto& [k, v] : colors.items()) {
      if (!v.is_array() || v.size() < 3 || v.size() > 4) {
        error = "colour \"" + k + "\" must be [r, g, b] or [r, g, b, a]";
        return false;
      }
      engine::Vec4 c(1.0f);
      for (size_t i = 0; i < v.size(); ++i) {
        if (!v[i].is_number() || !std::isfinite(v[i].get<double>())) {
          error = "colour \"" + k + "\" must hold numbers";
          return false;
        }
        c[static_cast<int>(i)] = v[i].get<float>();
      }
      m.SetColor(k, c);
    }
    const json textures = f.value("textures", json::object());
    for (const auto& [k, v] : textures.items()) {
      if (v.is_null()) {
        m.SetTexture(k, nullptr);
      } else if (v.is_string() && !v.get<std::string>().empty()) {
        m.SetTexture(k, std::make_shared<engine::Texture2D>(v.get<std::string>()));
      } else {
        error = "texture \"" + k + "\" must name a texture entry, or be null";
        return false;
      }
    }
    if (f.contains("keywords")) {
      const json& k = f["keywords"];
      if (k.is_array()) {
        for (const json& word : k) {
          if (!word.is_string() || word.get<std::string>().empty()) {
            error = "\"keywords\" must list keyword names";
            return false;
          }
          m.EnableKeyword(word.get<std::string>());
        }
      } else if (k.is_object()) {
        for (const auto& [word, on] : k.items()) {
          if (!on.is_boolean()) {
            error = "keyword \"" + word + "\" must be true or false";
            return false;
          }
          m.SetKeyword(word, on.get<bool>());
        }
      } else {
        error = "\"keywords\" must be a list or an object of flags";
        return false;
      }
    }
    return true;
  }

  bool BuildMaterial(const AssetSpec& desc, std::string& error) {
    const json& f = desc.fields;
    std::string shader;
    if (!ReadString(f, "shader", shader, error)) return false;
    std::shared_ptr<engine::Material> m;
    if (f.contains("material")) {
      if (desc.source.empty()) {
        error = "\"material\" needs a glTF \"source\"";
        return false;
      }
      const gltf::GltfImport* imp = Gltf(desc.source, nullptr, error);
      const int index = imp ? PickMaterial(*imp, f, error) : -1;
      if (index < 0) return false;
      m = MaterialFromGltf(desc.source, *imp, index, shader, material_names_.at({desc.source, index}), desc.compression,
                           error);
      if (!m) return false;
      if (!desc.name.empty()) m->SetName(desc.name);
      materials_added_.insert({desc.source, index});
    } else {
      if (desc.name.empty()) {
        error = "needs a \"name\"";
        return false;
      }
      m = std::make_shared<engine::Material>(std::make_shared<engine::Shader>(shader), desc.name);
    }
    return ApplyOverrides(f, *m, error) && Add(*m, desc.compression, error);
  }

  bool BuildTexture(const AssetSpec& desc, std::string& error) {
    std::shared_ptr<engine::Texture2D> texture;
    if (IsGltf(desc.source)) {
      const gltf::GltfImport* imp = Gltf(desc.source, nullptr, error);
      const int image = imp ? PickImage(*imp, desc.fields, error) : -1;
      if (image < 0) return false;
      texture = imp->Texture(image, texture_names_.at({desc.source, image}), error);
      if (!texture) return false;
    } else {
      if (desc.fields.contains("image")) {
        error = "\"image\" needs a glTF \"source\"";
        return false;
      }
      const auto bytes = cache_.Bytes(desc.source, error);
      if (!bytes) {
        error = "'" + desc.source + "' " + error;
        return false;
      }
      texture = std::make_shared<engine::Texture2D>(desc.name.empty() ? Stem(desc.source) : desc.name);
      if (!texture->LoadImage(*bytes, engine::TextureLimits{}, &error)) {
        error = "'" + desc.source + "': " + error;
        return false;
      }
    }
    return ReadSampling(desc.fields, *texture, error) && Add(*texture, desc.compression, error);
  }

  bool BuildClip(const AssetSpec& desc, std::string& error) {
    const gltf::GltfImport* imp = Gltf(desc, error);
    if (imp == nullptr) return false;
    const json& f = desc.fields;
    const int count = static_cast<int>(imp->model().animations.size());
    int animation = Pick(
        f, "animation", count, [&](const std::string& n) { return imp->FindAnimation(n); }, error);
    if (!error.empty()) return false;
    if (animation < 0) {
      if (count != 1) {
        error = "needs \"animation\": the source has " + std::to_string(count) + " animations";
        return false;
      }
      animation = 0;
    }
    const int root = Pick(
        f, "root", static_cast<int>(imp->graph().nodes().size()),
        [&](const std::string& n) { return imp->graph().FindNode(n); }, error);
    if (!error.empty()) return false;
    std::vector<std::string> warnings;
    const auto clip = imp->Clip(animation, root, warnings, error);
    if (!clip) return false;
    for (const std::string& w : warnings) {
      cache_.Note("warning: " + std::filesystem::path(desc.source).filename().string() + ": " + w);
    }
    double frameRate = 0.0;
    if (!ReadFlag(f, "loop", true, clip->loop, error) ||
        !ReadNumber(f, "frameRate", clip->frameRate, frameRate, error)) {
      return false;
    }
    if (!(frameRate > 0.0)) {
      error = "\"frameRate\" must be above 0";
      return false;
    }
    clip->frameRate = static_cast<float>(frameRate);
    if (!desc.name.empty()) clip->SetName(desc.name);
    return Add(*clip, desc.compression, error);
  }

  bool BuildShader(const AssetSpec& desc, std::string& error) {
    engine::Shader shader(desc.name);
    double lod = shader.maximumLOD;
    if (!ReadNumber(desc.fields, "lod", lod, lod, error)) return false;
    if (lod != std::floor(lod) || lod < 0 || lod > 100000) {
      error = "\"lod\" must be a whole number from 0 to 100000";
      return false;
    }
    shader.maximumLOD = static_cast<int>(lod);
    for (const char* stage : {"vertex", "fragment"}) {
      const std::string path = desc.fields[stage].get<std::string>();
      const auto bytes = cache_.Bytes(path, error);
      if (!bytes) {
        error = "'" + path + "' " + error;
        return false;
      }
      (std::string(stage) == "vertex" ? shader.vertexSource : shader.fragmentSource)
          .assign(bytes->begin(), bytes->end());
    }
    return Add(shader, desc.compression, error);
  }

  bool BuildText(const AssetSpec& desc, std::string& error) {
    std::string bytes;
    if (desc.fields.contains("text")) {
      if (!desc.fields["text"].is_string()) {
        error = "\"text\" must be a string";
        return false;
      }
      bytes = desc.fields["text"].get<std::string>();
    } else {
      const auto file = cache_.Bytes(desc.source, error);
      if (!file) {
        error = "'" + desc.source + "' " + error;
        return false;
      }
      bytes.assign(file->begin(), file->end());
    }
    const std::string name = !desc.name.empty() ? desc.name : Stem(desc.source);
    if (name.empty()) {
      error = "needs a \"name\"";
      return false;
    }
    return Add(engine::TextAsset(name, std::move(bytes)), desc.compression, error);
  }

  bool BuildController(const AssetSpec& desc, std::string& error) {
    engine::AnimatorController c(desc.name);
    const json& f = desc.fields;
    if (!f.contains("states") || !f["states"].is_array()) {
      error = "needs a \"states\" list";
      return false;
    }
    std::set<std::string> names;
    for (const json& s : f["states"]) {
      engine::AnimatorState state;
      double speed = 1.0;
      std::string clip;
      if (!s.is_object() || !ReadString(s, "name", state.name, error) || state.name.empty() ||
          !ReadString(s, "clip", clip, error) || !ReadNumber(s, "speed", 1.0, speed, error)) {
        if (error.empty()) error = "each state needs a \"name\" (and may have \"clip\" and \"speed\")";
        return false;
      }
      for (const auto& [key, value] : s.items()) {
        if (key != "name" && key != "clip" && key != "speed") {
          error = "unknown state key \"" + key + "\"";
          return false;
        }
      }
      if (!names.insert(state.name).second) {
        error = "state \"" + state.name + "\" is listed twice";
        return false;
      }
      if (!clip.empty()) state.clip = std::make_shared<engine::AnimationClip>(clip);
      state.speed = static_cast<float>(speed);
      c.states.push_back(std::move(state));
    }
    if (!ReadString(f, "default", c.defaultState, error)) return false;
    if (c.defaultState.empty() && !c.states.empty()) c.defaultState = c.states.front().name;
    if (!c.defaultState.empty() && c.FindState(c.defaultState) == nullptr) {
      error = "\"default\" names no state";
      return false;
    }
    return Add(c, desc.compression, error);
  }

  bool BuildOverride(const AssetSpec& desc, std::string& error) {
    std::string base;
    if (!ReadString(desc.fields, "base", base, error) || base.empty()) {
      if (error.empty()) error = "needs a \"base\" controller";
      return false;
    }
    engine::AnimatorOverrideController c(std::make_shared<engine::AnimatorController>(base), desc.name);
    const json clips = desc.fields.value("clips", json::object());
    if (!clips.is_object()) {
      error = "\"clips\" must map clip names to clip entries";
      return false;
    }
    for (const auto& [original, replacement] : clips.items()) {
      if (original.empty() || !replacement.is_string() || replacement.get<std::string>().empty()) {
        error = "\"clips\" must map clip names to clip entries";
        return false;
      }
      c.SetClip(original, std::make_shared<engine::AnimationClip>(replacement.get<std::string>()));
    }
    return Add(c, desc.compression, error);
  }

  const Recipe& recipe_;
  SourceCache cache_;
  engine::bundle::BundleWriter writer_;
  std::map<const gltf::ImportedMesh*, std::string> mesh_names_;
  std::map<SourceIndex, std::string> material_names_;
  std::map<SourceIndex, std::string> texture_names_;
  std::set<const gltf::ImportedMesh*> meshes_added_;
  std::set<SourceIndex> materials_added_;
  std::map<SourceIndex, std::string> textures_added_;
};

}  // namespace

std::optional<std::vector<uint8_t>> PackRecipe(const Recipe& recipe, const NoteFn& note, std::string& error) {
  Packer packer(recipe, note);
  if (!packer.Run(error)) return std::nullopt;
  return packer.Finish();
}

}  // namespace content
