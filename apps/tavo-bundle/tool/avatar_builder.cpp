#include "tool/avatar_builder.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "engine/assets/shader.h"
#include "engine/bundle/bundle_writer.h"
#include "engine/render/png_writer.h"
#include "gltf/model_measure.h"
#include "tool/avatar_checks.h"
#include "tool/file_output.h"
#include "tool/import_settings.h"
#include "tool/listing.h"
#include "tool/packer.h"
#include "tool/recipe.h"
#include "tool/skin_shader_sources.h"

namespace content {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kSkinShader = "Skin_SSS";
constexpr const char* kSkinBundle = "skin_sss";
constexpr const char* kFaceMaterial = "face_sss_m";
constexpr const char* kFaceTexture = "face.png";
// A figure deeper than this (metres) is not a standing one; other shapes
// are brought to kMaxFootprint across, which the viewers show whole.
constexpr float kMaxFigureDepth = 0.8f;
constexpr float kMaxFootprint = 1.0f;

// "RobotExpressive" -> "robotexpressive": bundle files are found by their
// lower-cased names.
std::string BundleStem(const std::string& text) {
  std::string name;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    name += std::isalnum(u) ? static_cast<char>(std::tolower(u)) : '_';
  }
  return name.empty() ? "avatar" : name;
}

json Parts(const std::string& bone, const std::string& face) {
  return {{"szBoneName", bone},    {"szBoneBundleName", bone}, {"szHairName", ""},     {"szHairBundleName", ""},
          {"szGlassesName", ""},   {"szGlassesBundleName", ""}, {"szClothName", ""},   {"szClothBundleName", ""},
          {"szBodyTexture", ""},   {"szFaceTexture", face}};
}

std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", v);
  return text;
}

// The head's face texture: the first base-colour image of the expression
// mesh's materials that decodes, with its glTF material; or the reason.
struct FaceTexture {
  int material = -1;
  std::shared_ptr<engine::Texture2D> texture;
  std::string why;
};

FaceTexture FindFaceTexture(const gltf::GltfImport& imp, const std::vector<FaceShapeCount>& counts) {
  FaceTexture out;
  if (counts.empty()) {
    out.why = "the model has no head with expression shapes";
    return out;
  }
  const tinygltf::Node& node = imp.model().nodes[static_cast<size_t>(counts.front().nodeIndex)];
  const gltf::ImportedMesh* mesh = imp.FindMesh(node.mesh, node.skin < 0 ? -1 : node.skin);
  out.why = "the head's material has no base-colour texture";
  for (const int m : mesh->built.materials) {
    if (m < 0 || m >= imp.MaterialCount()) continue;
    const auto it = imp.Material(m).textures.find("_BaseMap");
    if (it == imp.Material(m).textures.end()) continue;
    engine::Result<std::shared_ptr<engine::Texture2D>> texture = imp.Texture(it->second, kFaceTexture);
    if (texture) {
      out.material = m;
      out.texture = std::move(*texture);
      return out;
    }
    out.why = "the head's texture cannot be used: " + texture.Error();
  }
  return out;
}

engine::Status MakeFolder(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return engine::Failure{"'" + dir.string() + "' cannot be made: " + ec.message()};
  return {};
}

}  // namespace

engine::Status BuildAvatar(const AvatarRequest& request, const NoteFn& note) {
  const std::string ext = fs::path(request.source).extension().string();
  if (ext != ".glb" && ext != ".gltf" && ext != ".vrm") {
    return engine::Failure{"'" + request.source + "' is not a .glb, .gltf or .vrm file"};
  }
  const std::string source = fs::absolute(request.source).lexically_normal().string();
  const std::string file = fs::path(source).filename().string();
  const std::string name = BundleStem(request.name.empty() ? fs::path(source).stem().string() : request.name);
  const std::string base = name + "_base";
  json fit = request.fit;

  // Looks at the model as `fit` imports it, to tell a head from a figure and
  // fit what the caller left open.
  std::unique_ptr<gltf::GltfImport> imp;
  std::vector<int> roots;
  gltf::ModelMeasure measure;
  const auto look = [&]() -> engine::Status {
    const engine::Result<gltf::ImportOptions> options = ReadImportOptions(fit, true);
    if (!options) return options.ToStatus();
    engine::Result<std::unique_ptr<gltf::GltfImport>> read = gltf::GltfImport::ReadFile(source, {}, *options);
    if (!read) return engine::Failure{"'" + request.source + "': " + read.Error()};
    imp = std::move(*read);
    roots = imp->graph().SceneRoots(imp->graph().DefaultScene());
    measure = gltf::MeasureModel(*imp, roots);
    return {};
  };
  if (engine::Status looked = look(); !looked) return looked;
  const bool headOnly = imp->model().skins.empty() && !CountFaceShapes(*imp, roots).empty();
  const std::string kind = headOnly ? "head" : "base";
  const KindCheck check = CheckKind(kind, measure, imp->options().scale, "the model");
  if (!fit.contains("scale") && check.scaleBy != 1.0f) {
    fit["scale"] = imp->options().scale * check.scaleBy;
    note(file + ": scaled by " + Number(check.scaleBy) + " to fit a " + kind + " (--scale sets it)");
  }
  const bool facingGiven = fit.contains("rotation") || fit.contains("up") || fit.contains("forward");
  if (!facingGiven && check.turnDegrees != 0.0f) {
    // The VRM 0.x turn gives way to an explicit rotation: keep it in.
    const float vrmTurn = imp->vrmVersion() == "0" ? 180.0f : 0.0f;
    fit["rotation"] = {0.0, vrmTurn + check.turnDegrees, 0.0};
    note(file + ": turned " + Number(check.turnDegrees) + " degrees about +Y to face +Z (--rotation sets it)");
  }
  if (engine::Status looked = look(); !looked) return looked;
  if (!headOnly && !request.fit.contains("scale")) {
    // A standing figure is narrow front to back and not much wider than it
    // is tall; anything else (a sheet, a row of boxes) is brought to a size
    // the viewer shows whole.
    const engine::Vec3 size = measure.Size();
    const float footprint = std::max(size.x, size.z);
    if ((size.z > kMaxFigureDepth || size.x > 1.2f * size.y) && footprint > kMaxFootprint) {
      fit["scale"] = imp->options().scale * kMaxFootprint / footprint;
      note(file + ": scaled by " + Number(kMaxFootprint / footprint) + " to " + Number(kMaxFootprint) +
           " m across: it is not shaped like a standing figure (--scale sets it)");
      if (engine::Status looked = look(); !looked) return looked;
    }
  }
  if (!headOnly && !fit.contains("offset") && measure.hasGeometry) {
    // Standing on its anchor: the middle of its feet at the origin.
    const engine::Vec3 bottom(0.5f * (measure.min.x + measure.max.x), measure.min.y,
                              0.5f * (measure.min.z + measure.max.z));
    if (glm::length(bottom) > 0.01f) {
      // The key is in glTF's axes, x mirrored from the engine's.
      fit["offset"] = {bottom.x, -bottom.y, -bottom.z};
      note(file + ": moved by " + Number(glm::length(bottom)) + " m to stand on its anchor");
    }
  }
  const FaceTexture face = FindFaceTexture(*imp, CountFaceShapes(*imp, roots));

  json asset = {{"type", "template"}, {"name", base}, {"source", source}, {"kind", kind}, {"shader", kSkinShader},
                {"components", json::array({{{"node", base}, {"type", "Animator"}}})}};
  for (const auto& [key, value] : fit.items()) asset[key] = value;
  json assets = json::array({asset});
  if (face.texture) {
    const std::string material = imp->Material(face.material).name;
    assets[0]["materials"] = {{material, kFaceMaterial}};
    assets.push_back({{"type", "material"}, {"name", kFaceMaterial}, {"source", source}, {"material", face.material},
                      {"shader", kSkinShader}});
  }
  const json recipeJson = {{"bundle", base}, {"assets", assets}};
  auto recipe = ParseRecipe(recipeJson.dump(), fs::path(source).parent_path().string());
  if (!recipe) return recipe.ToStatus();
  const auto model = PackRecipe(*recipe, note);
  if (!model) return model.ToStatus();

  const fs::path out(request.output);
  const fs::path baseDir = out / "base" / "UAsset";
  const fs::path hairDir = out / "hair" / "UAsset";
  const fs::path faceDir = out / "face" / "UAsset";
  for (const fs::path& dir : {baseDir, hairDir, faceDir}) {
    if (engine::Status made = MakeFolder(dir); !made) return made;
  }

  engine::bundle::BundleWriter skin(kSkinBundle);
  engine::Shader shader(kSkinShader);
  shader.vertexSource = kSkinShaderVertex;
  shader.fragmentSource = kSkinShaderFragment;
  if (engine::Status added = skin.Add(shader, engine::bundle::Compression::Zstd); !added) return added;

  std::vector<uint8_t> png;
  if (face.texture) {
    engine::render::Image image;
    image.width = face.texture->width();
    image.height = face.texture->height();
    image.rgba = face.texture->pixels();
    if (!engine::render::EncodePng(image, png)) return engine::Failure{"the face texture cannot be encoded"};
  }
  const json config = {{"joint_offset", json::object()}, {"joint_rotation", json::object()},
                       {"blend_shapes", json::object()}};
  engine::Status written = WriteFile((baseDir / base).string(), *model);
  if (written) written = WriteFile((baseDir / kSkinBundle).string(), skin.Finish());
  if (written) written = WriteTextFile((baseDir / "avatarParts.json").string(), Parts(base, "").dump(2) + "\n");
  if (written) written = WriteTextFile((hairDir / "avatarParts.json").string(), Parts("", "").dump(2) + "\n");
  if (written) {
    written = WriteTextFile((faceDir / "avatarParts.json").string(),
                            Parts("", face.texture ? kFaceTexture : "").dump(2) + "\n");
  }
  if (written) written = WriteTextFile((faceDir / "config.json").string(), config.dump(2) + "\n");
  if (written && face.texture) written = WriteFile((faceDir / kFaceTexture).string(), png);
  for (const std::string& bundle : {base, std::string(kSkinBundle)}) {
    std::ostringstream sink;
    if (written) written = VerifyBundle((baseDir / bundle).string(), sink);
  }
  if (!written) return written;

  note("left out: hair and glasses as parts of their own (the model's own stay in " + base + ")");
  note("left out: clothes (the model is shown as it is dressed; a host's 1010 material has no cloth to go on)");
  if (!face.texture) note("left out: face.png (" + face.why + "); config.json shapes nothing");
  note("wrote " + out.string() + "/{base,hair,face}/: assetURLs [\"" + (out / "base").string() + "/\", \"" +
       (out / "hair").string() + "/\", \"" + (out / "face").string() + "/\"]");
  return {};
}

}  // namespace content
