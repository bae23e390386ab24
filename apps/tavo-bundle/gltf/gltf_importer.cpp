#include "gltf/gltf_importer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <utility>

#include <glm/gtc/matrix_transform.hpp>

#include "gltf/accessors.h"
#include "gltf/animation_builder.h"
#include "gltf/humanoid_names.h"
#include "gltf/humanoid_pose.h"
#include "gltf/model_fit.h"
#include "gltf/mtoon.h"
#include "gltf/vrm_expressions.h"
#include "gltf/texture_builder.h"
#include "gltf/vrm_springs.h"

namespace content::gltf {
namespace {
constexpr uint64_t kMaxDocumentVertices = uint64_t{1} << 25;
}  // namespace

engine::Result<std::unique_ptr<GltfImport>> GltfImport::ReadFile(const std::string& path, const ImportProgress& progress,
                                                                 const ImportOptions& options) {
  std::unique_ptr<GltfImport> imp(new GltfImport());
  imp->options_ = options;
  engine::Result<std::unique_ptr<Document>> doc = ReadDocumentFile(path);
  if (!doc) return doc.ToStatus();
  imp->doc_ = std::move(*doc);
  if (engine::Status converted = imp->Convert(progress); !converted) return converted;
  return imp;
}

engine::Result<std::unique_ptr<GltfImport>> GltfImport::ReadBytes(std::span<const uint8_t> bytes,
                                                                  const ImportOptions& options) {
  std::unique_ptr<GltfImport> imp(new GltfImport());
  imp->options_ = options;
  engine::Result<std::unique_ptr<Document>> doc = ReadDocumentBytes(bytes);
  if (!doc) return doc.ToStatus();
  imp->doc_ = std::move(*doc);
  if (engine::Status converted = imp->Convert({}); !converted) return converted;
  return imp;
}

namespace {
// The extensions whose content the import reads (KHR_texture_basisu images
// are reported one by one, KHR_texture_transform with the materials).
bool IsReadExtension(const std::string& name) {
  return name == "KHR_mesh_quantization" || name == "EXT_meshopt_compression" || name == "KHR_texture_transform" ||
         name == "KHR_texture_basisu" || name == "KHR_materials_emissive_strength";
}
}  // namespace

void GltfImport::ResolveOptions() {
  const tinygltf::Model& model = doc_->model;
  if (model.extensions.count("VRM") != 0) vrm_version_ = "0";
  if (model.extensions.count("VRMC_vrm") != 0) vrm_version_ = "1";
  if (vrm_version_ == "0" && !options_.facingGiven) {
    options_.rotation = options_.rotation * engine::Quat(0.0f, 0.0f, 1.0f, 0.0f);
    warnings_.push_back("a VRM 0.x model faces -Z: turned about +Y to face +Z (\"forward\": \"+Z\" keeps it as exported)");
  }
  // Every extension, and every part of the VRM ones, that nothing here reads:
  // named once. MToon is read with the materials, spring bones with the
  // humanoid.
  const auto read = [&](const std::string& name) {
    return IsReadExtension(name) || name == "VRMC_materials_mtoon" ||
           (name == "VRMC_springBone" && options_.humanoidNames);
  };
  std::set<std::string> dropped;
  for (const std::string& e : model.extensionsUsed) {
    if (!read(e)) dropped.insert(e);
  }
  for (const auto& [name, value] : model.extensions) {
    if (read(name)) continue;
    std::string parts;
    if (value.IsObject()) {
      for (const std::string& key : value.Keys()) {
        if (key == "specVersion" || key == "exporterVersion") continue;
        if ((key == "humanoid" || key == "secondaryAnimation") && options_.humanoidNames) continue;
        if (key == "materialProperties") continue;  // MToon, with the materials
        if ((key == "blendShapeMaster" || key == "expressions") && options_.faceNames) continue;
        parts += (parts.empty() ? "" : ", ") + key;
      }
    }
    dropped.erase(name);
    dropped.insert(parts.empty() ? name : name + " (" + parts + ")");
  }
  if (dropped.empty()) return;
  std::string line;
  for (const std::string& d : dropped) line += (line.empty() ? "" : "; ") + d;
  warnings_.push_back("extensions left out (not read by this tool): " + line);
}

void GltfImport::UseHumanoidNames() {
  humanoid_ = HumanoidBoneNames(doc_->model);
  const std::map<int, std::string>& names = humanoid_;
  int renamed = 0;
  std::string clashes;
  for (const auto& [node, name] : names) {
    if (graph_.Rename(node, name)) {
      ++renamed;
    } else {
      clashes += (clashes.empty() ? "" : ", ") + name;
    }
    // The bone that holds the hips is the skeleton's "root".
    if (name == "Hips") {
      const int parent = graph_.nodes()[static_cast<size_t>(node)].parent;
      if (parent >= 0 && graph_.Rename(parent, "root")) ++renamed;
    }
  }
  if (!names.empty()) {
    warnings_.push_back(std::to_string(renamed) + " humanoid bones renamed to the module's skeleton names" +
                        (clashes.empty() ? "" : " (kept, a sibling has the name: " + clashes + ")"));
  }
}

void GltfImport::UseSpringJointNames() {
  springs_ = VrmSpringJoints(doc_->model);
  if (springs_.joints.empty()) {
    springs_ = SpringImport{};
    return;
  }
  int renamed = 0;
  for (const int node : springs_.joints) {
    if (humanoid_.contains(node)) continue;
    const std::string& name = graph_.nodes()[static_cast<size_t>(node)].name;
    if (name.rfind(kSpringJointPrefix, 0) == 0 || graph_.Rename(node, kSpringJointPrefix + name)) ++renamed;
  }
  // A humanoid bone keeps its name and so does not spring.
  for (const auto& [node, bone] : humanoid_) springs_.settings.erase(node);
  for (const SpringCollider& c : springs_.colliders) collider_rest_.push_back(graph_.WorldMatrix(c.node));
  warnings_.push_back("spring bones: " + std::to_string(renamed) + " joints of " + std::to_string(springs_.chains) +
                      " chains named \"" + kSpringJointPrefix +
                      "...\", which the avatar swings with their chains' stiffness, drag, gravity and hit radius and " +
                      std::to_string(springs_.colliders.size()) +
                      " colliders (docs/DYNAMICS.md); left out: chain centres and plane or inside colliders");
}

void GltfImport::FitSpringSettings() {
  // Settings are lengths per second: they scale with the model, and gravity
  // turns with it.
  const float s = options_.scale;
  for (auto& [node, settings] : springs_.settings) {
    settings.stiffness *= s;
    settings.hitRadius *= s;
    settings.gravity = options_.rotation * settings.gravity * s;
  }
  // A collider stays where it was on the model, in its node's final space.
  const engine::Mat4 fit = glm::translate(engine::Mat4(1.0f), options_.offset) * glm::mat4_cast(options_.rotation) *
                           glm::scale(engine::Mat4(1.0f), engine::Vec3(s));
  for (size_t i = 0; i < springs_.colliders.size(); ++i) {
    SpringCollider& c = springs_.colliders[i];
    const engine::Mat4 place = glm::inverse(graph_.WorldMatrix(c.node)) * fit * collider_rest_[i];
    c.offset = engine::Vec3(place * engine::Vec4(c.offset, 1.0f));
    c.tail = engine::Vec3(place * engine::Vec4(c.tail, 1.0f));
    c.radius *= glm::length(engine::Vec3(place[0]));
  }
}

void GltfImport::UseHumanoidRestPose() {
  if (humanoid_.empty()) return;
  const tinygltf::Model& model = doc_->model;
  std::vector<PosedSkin> skins;
  for (ImportedMesh& m : meshes_) {
    if (m.skin < 0 || !m.built.mesh) continue;
    skins.push_back({&model.skins[static_cast<size_t>(m.skin)].joints, &m.built.mesh->bindposes});
  }
  const HumanoidPoseResult posed = PoseHumanoid(graph_, humanoid_, skins);
  const auto turn = [](float degrees) { return std::to_string(static_cast<int>(std::lround(degrees))); };
  std::string line = "humanoid rest pose: " + std::to_string(posed.bones) +
                     " bones given the model's axes, the arms lowered by " + turn(posed.leftArmDegrees) + " (left) and " +
                     turn(posed.rightArmDegrees) + " (right) degrees to hang " + turn(kRestArmOutDegrees) +
                     " degrees out as the sample skeleton's, for the seat and pose clips";
  if (!model.animations.empty()) line += "; the model's own clips are keyed against its exported pose and not retargeted";
  warnings_.push_back(line);
}

engine::Status GltfImport::Convert(const ImportProgress& progress) {
  warnings_ = doc_->warnings;
  const tinygltf::Model& model = doc_->model;
  if (engine::Status built = graph_.Build(model, warnings_); !built) return built;
  ResolveOptions();
  if (options_.humanoidNames) {
    UseHumanoidNames();
    UseSpringJointNames();
  }
  const bool fit = !options_.Identity();
  if (fit) graph_.Fit(options_.scale, options_.rotation, options_.offset);

  // The (mesh, skin) pairs nodes use, in mesh then skin order, then the
  // meshes no node uses.
  std::set<std::pair<int, int>> pairs;
  for (const tinygltf::Node& n : model.nodes) {
    if (n.mesh < 0) continue;
    if (static_cast<size_t>(n.mesh) >= model.meshes.size()) {
      return engine::Failure{"a node names mesh " + std::to_string(n.mesh) + ", which does not exist"};
    }
    if (n.skin >= static_cast<int>(model.skins.size())) {
      return engine::Failure{"a node names skin " + std::to_string(n.skin) + ", which does not exist"};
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
    return engine::Failure{"its meshes hold more than " + std::to_string(kMaxDocumentVertices) + " vertices and morph deltas"};
  }

  std::vector<ExpressionShape> expressions;
  if (options_.faceNames) {
    std::string summary;
    expressions = VrmExpressionShapes(model, summary);
    if (!summary.empty()) warnings_.push_back(summary);
    if (std::string left = VrmExpressionsLeftOut(model); !left.empty()) warnings_.push_back(std::move(left));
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
    const engine::Status built = BuildMesh(model, mesh, skin, imported.built, warnings_);
    imported.error = built.Error();
    if (built) {
      imported.built.mesh->SetName(name);
      if (fit) FitMesh(*imported.built.mesh, skin >= 0, options_.scale, options_.rotation);
      if (options_.faceNames) {
        UseFaceShapeNames(*imported.built.mesh, "mesh '" + name + "'", warnings_);
        AddExpressionShapes(*imported.built.mesh, mesh, expressions);
      }
    }
    meshes_.push_back(std::move(imported));
    if (progress) progress("meshes", ++done, pairs.size());
  }
  if (options_.humanoidNames) {
    UseHumanoidRestPose();
    FitSpringSettings();
  }

  image_uses_.assign(doc_->images.size(), ImageUse{});
  MToonSummary mtoon;
  for (size_t i = 0; i < model.materials.size(); ++i) {
    materials_.push_back(DescribeMaterial(model, static_cast<int>(i), image_uses_, warnings_, mtoon));
  }
  if (std::string line = MToonWarning(mtoon); !line.empty()) warnings_.push_back(std::move(line));
  return {};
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

engine::Result<std::shared_ptr<engine::Texture2D>> GltfImport::Texture(int image, const std::string& name) const {
  if (image < 0 || image >= ImageCount()) return engine::Failure{"image " + std::to_string(image) + " does not exist"};
  engine::Result<std::shared_ptr<engine::Texture2D>> texture =
      BuildTexture(doc_->images[static_cast<size_t>(image)], image_uses_[static_cast<size_t>(image)], name);
  if (!texture) return engine::Failure{"image " + std::to_string(image) + " '" + ImageName(image) + "': " + texture.Error()};
  return texture;
}

bool GltfImport::IsCompressedImage(int image) const {
  if (image < 0 || image >= ImageCount()) return false;
  const ImageFormat f = DetectImageFormat(doc_->images[static_cast<size_t>(image)]);
  return f == ImageFormat::Ktx2 || f == ImageFormat::Basis;
}

engine::Result<std::shared_ptr<engine::AnimationClip>> GltfImport::Clip(int animation, int root,
                                                                        std::vector<std::string>& warnings) const {
  engine::Result<std::shared_ptr<engine::AnimationClip>> built = BuildClip(doc_->model, graph_, animation, root, warnings);
  if (!built) return built;
  std::shared_ptr<engine::AnimationClip> clip = std::move(*built);
  if (!options_.Identity()) {
    const bool rootIsTop = root >= 0 && graph_.nodes()[static_cast<size_t>(root)].parent == -1;
    FitClip(
        *clip,
        [&](const engine::TransformCurve& c) {
          return root < 0 ? !c.path.empty() && c.path.find('/') == std::string::npos : rootIsTop && c.path.empty();
        },
        options_.scale, options_.rotation, options_.offset);
  }
  if (options_.faceNames) UseFaceShapeNames(*clip);
  return clip;
}

}  // namespace content::gltf
