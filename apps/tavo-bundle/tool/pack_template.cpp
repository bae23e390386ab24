// Template entries: a glTF node or scene as a template, with what it shows
// (meshes, materials, textures) unless told otherwise; avatar parts fitted
// and checked.
#include "tool/packer_builders.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tool/avatar_checks.h"
#include "tool/component_json.h"
#include "tool/recipe_fields.h"
#include "tool/template_edit.h"

namespace content {

using nlohmann::json;

namespace {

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

}  // namespace

engine::Status Packer::BuildTemplate(const AssetSpec& desc) {
  const engine::Result<const gltf::GltfImport*> source = Gltf(desc);
  if (!source) return source.ToStatus();
  const gltf::GltfImport* imp = *source;
  const json& f = desc.fields;
  gltf::TemplateRequest request;
  request.type = desc.type;
  request.name = desc.name;
  const engine::Result<int> node = Pick(f, "node", static_cast<int>(imp->graph().nodes().size()),
                                        [&](const std::string& n) { return imp->graph().FindNode(n); });
  if (!node) return node.ToStatus();
  request.node = *node;
  const engine::Result<int> scene =
      Pick(f, "scene", imp->graph().SceneCount(), [&](const std::string& n) { return imp->FindScene(n); });
  if (!scene) return scene.ToStatus();
  request.scene = *scene;
  if (request.node >= 0 && f.contains("scene")) {
    return engine::Failure{"takes a \"node\" or a \"scene\", not both"};
  }
  if (request.scene < 0) request.scene = imp->graph().DefaultScene();
  std::string shader = kDefaultShader;
  if (engine::Status read = ReadString(f, "shader", shader); !read) return read;
  const engine::Result<bool> includeMeshes = ReadFlag(f, "includeMeshes", true);
  if (!includeMeshes) return includeMeshes.ToStatus();
  const engine::Result<bool> includeMaterials = ReadFlag(f, "includeMaterials", true);
  if (!includeMaterials) return includeMaterials.ToStatus();
  std::map<int, std::string> mapped;
  if (f.contains("materials")) {
    if (!f["materials"].is_object()) {
      return engine::Failure{"\"materials\" must map glTF material names to entry names"};
    }
    for (const auto& [gltfName, entry] : f["materials"].items()) {
      const int index = imp->FindMaterial(gltfName);
      if (index < 0 || !entry.is_string() || entry.get<std::string>().empty()) {
        return engine::Failure{"\"materials\": \"" + gltfName + "\" names no glTF material, or maps to no entry name"};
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
  if (engine::Status made = gltf::BuildTemplate(*imp, request, built); !made) return made;
  if (f.contains("kind")) {
    if (engine::Status fitted = FitPart(desc, *imp, request, *built.asset); !fitted) return fitted;
  }

  if (f.contains("components")) {
    if (!f["components"].is_array()) {
      return engine::Failure{"\"components\" must be a list"};
    }
    for (const json& c : f["components"]) {
      std::string path;
      engine::ComponentDescription d;
      if (engine::Status read = ReadComponentJson(c, path, d); !read) return read;
      if (!AttachComponent(*built.asset, path, std::move(d))) {
        return engine::Failure{"a component's node \"" + path + "\" is not in the template"};
      }
    }
    if (engine::Status valid = built.asset->Validate(); !valid) return valid;
  }
  if (f.contains("kind") && f["kind"] == "base" && !imp->vrmVersion().empty()) ScaleClipsToHips(desc, *built.asset);
  if (engine::Status added = Add(*built.asset, desc.compression); !added) return added;

  if (*includeMeshes) {
    for (const gltf::ImportedMesh* m : built.meshes) {
      if (mesh_names_.count(m) != 0 || !meshes_added_.insert(m).second) continue;
      if (engine::Status added = AddMesh(*m, m->name, desc.compression); !added) return added;
    }
  }
  if (*includeMaterials) {
    for (const int material : built.materials) {
      const SourceIndex key{material < 0 ? std::string() : desc.source, material};
      if (mapped.count(material) != 0 || material_names_.count(key) != 0 || !materials_added_.insert(key).second) {
        continue;
      }
      const engine::Result<std::shared_ptr<engine::Material>> m =
          MaterialFromGltf(desc.source, *imp, material, shader, request.materialName(material), desc.compression);
      if (!m) return m.ToStatus();
      if (engine::Status added = Add(**m, desc.compression); !added) return added;
    }
  }
  return {};
}

engine::Status Packer::FitPart(const AssetSpec& desc, const gltf::GltfImport& imp,
                               const gltf::TemplateRequest& request, engine::Template& asset) {
  const std::string kind = desc.fields["kind"].get<std::string>();
  const std::vector<int> roots =
      request.node >= 0 ? std::vector<int>{request.node} : imp.graph().SceneRoots(request.scene);
  const std::string file = std::filesystem::path(desc.source).filename().string();
  const std::string label = "template '" + desc.name + "' (" + kind + ")";
  const auto warn = [&](const std::string& line) { cache_.Note("warning: " + file + ": " + line); };
  const gltf::ModelMeasure measure = gltf::MeasureModel(imp, roots);
  for (const std::string& w : CheckKind(kind, measure, imp.options().scale, label).warnings) warn(w);
  if (kind == "base" && !imp.vrmVersion().empty() && request.node < 0) CompleteChain(asset, desc.name, warn);
  if (kind != "base" && kind != "head") return {};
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
  return asset.Validate();
}

void Packer::ScaleClipsToHips(const AssetSpec& desc, engine::Template& asset) {
  // The hips' height at rest, from the template's root down.
  engine::Mat4 world(1.0f);
  std::string path;
  const engine::TemplateNode* node = nullptr;
  for (const char* link : {"", "root", "Hips"}) {
    path += path.empty() ? desc.name : std::string("/") + link;
    if ((node = asset.FindNode(path)) == nullptr) return;
    world = world * engine::TRS(node->localPosition, node->localRotation, node->localScale);
  }
  const float sample = HeadChain()[1].second.y;
  const float scale = world[3].y / sample;
  if (!(scale > 0.05f && scale < 20.0f) || std::abs(scale - 1.0f) < 1e-3f) return;
  int animators = 0;
  std::function<void(engine::TemplateNode&)> visit = [&](engine::TemplateNode& n) {
    for (engine::ComponentDescription& c : n.components) {
      if (c.type == "Animator" && !c.numbers.contains("positionScale")) {
        c.numbers["positionScale"] = scale;
        ++animators;
      }
    }
    for (engine::TemplateNode& child : n.children) visit(child);
  };
  for (engine::TemplateNode& root : asset.roots) visit(root);
  if (animators == 0) return;
  cache_.Note(std::filesystem::path(desc.source).filename().string() + ": template '" + desc.name +
              "' (base): the clips' positions scaled by " + std::to_string(scale).substr(0, 5) +
              ", its hips' height over the sample skeleton's (" + std::to_string(world[3].y).substr(0, 5) + " m over " +
              std::to_string(sample).substr(0, 4) +
              " m), so the standing, idle and pose clips stand it on its own legs");
}

void Packer::CompleteChain(engine::Template& asset, const std::string& root,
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

}  // namespace content
