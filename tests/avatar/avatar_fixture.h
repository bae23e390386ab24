// Small avatars built in code: a base model template (skeleton with the face
// bones, a head with blend shapes and skin materials, body pieces under
// "BodyCull"), hair, cloth and glasses parts bound by bone names, materials,
// and a content root in a temporary folder laid out as the host's asset
// folders (avatars/<id>/<part>/UAsset/...) plus the app package bundles.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "avatar/AvatarShape.h"
#include "core/GlobalValue.h"
#include "engine/assets/material.h"
#include "engine/assets/mesh.h"
#include "engine/assets/shader.h"
#include "engine/assets/template.h"
#include "engine/assets/texture2d.h"
#include "engine/bundle/bundle_writer.h"
#include "engine/bundle/manifest.h"
#include "engine/render/png_writer.h"

namespace tavo::test {

namespace fs = std::filesystem;

// Listed from parent to child. SkeletonPath and AddSkeleton both walk this list, so the paths and
// the node trees cannot drift apart.
inline const char* const kSkeleton[] = {"root", "Hips", "Spine", "Spine1", "Spine2", "Neck", "Head"};

// "root/Hips/.../Head" below `prefix`, cut after `last`.
inline std::string SkeletonPath(const std::string& prefix, const std::string& last) {
  std::string p = prefix;
  for (const char* n : kSkeleton) {
    p += "/";
    p += n;
    // The name itself is still part of the path: prefix "base" and last "Spine" give
    // base/root/Hips/Spine. A name that is not in the list gives the full chain down to Head.
    if (last == n) break;
  }
  return p;
}

// A node chain root/Hips/.../Head; returns the head node to hang things on.
inline engine::TemplateNode& AddSkeleton(engine::TemplateNode& model) {
  engine::TemplateNode* at = &model;
  for (const char* n : kSkeleton) {
    engine::TemplateNode node{n};
    // The root sits at the origin and each further node 0.15 above its parent, so Head ends up 6 *
    // 0.15 = 0.9 high.
    node.localPosition = std::string(n) == "root" ? engine::Vec3(0.0f) : engine::Vec3(0.0f, 0.15f, 0.0f);
    // push_back stores a copy, so the walk goes on from the stored node and not from the local
    // one.
    at->children.push_back(node);
    at = &at->children.back();
  }
  // The reference points into nested vectors. Adding siblings higher up can move those nodes, so
  // callers hang their bones on the head before they add more children to the model.
  return *at;
}

// Describes a skinned renderer for a template node. Bones are given as paths that start with the
// template root's name, and their order must be that of the mesh's bind poses.
inline engine::ComponentDescription Skinned(const std::shared_ptr<engine::Mesh>& mesh,
                                            const std::vector<std::shared_ptr<engine::Material>>& materials,
                                            const std::vector<std::string>& bones) {
  engine::ComponentDescription d;
  d.type = "SkinnedMeshRenderer";
  d.assets["mesh"] = {{engine::AssetType::Mesh, mesh->Name(), mesh}};
  // The order of the materials is kept, because material i draws sub-mesh i.
  for (const auto& m : materials) d.assets["materials"].push_back({engine::AssetType::Material, m->Name(), m});
  d.nodes["bones"] = bones;
  return d;
}

// A small triangle strip mesh with one bind pose per bone and `subMeshes` sub-meshes.
inline std::shared_ptr<engine::Mesh> PieceMesh(const std::string& name, int vertexCount, int bones, int subMeshes = 1,
                                               float seed = 0.0f) {
  // Needs at least three vertices and one bone: the triangle count is vertexCount - 2, and the
  // bone indices are taken modulo the bone count.
  auto m = std::make_shared<engine::Mesh>(name);
  for (int v = 0; v < vertexCount; ++v) {
    // Vertices lie in rows of seven, 0.01 apart: vertex 8 is at column 1 of row 1. The seed shifts
    // the whole piece, which keeps the pieces of a body apart.
    const float x = static_cast<float>(v % 7) * 0.01f + seed;
    const float y = static_cast<float>(v / 7) * 0.01f;
    m->vertices.push_back({x, y, 0.1f * seed});
    m->normals.push_back({0.0f, 0.0f, -1.0f});
    // The handedness in w alternates, so that a step which drops or flattens it can be told from
    // one that keeps it.
    m->tangents.push_back({1.0f, 0.0f, 0.0f, (v % 2) != 0 ? -1.0f : 1.0f});
    m->uv.push_back({x, y});
    engine::BoneWeight w;
    // Each vertex hangs on two neighbouring bones, wrapping round at the end: with two bones,
    // vertex 3 uses 1 and 0. With a single bone both slots name bone 0, and the weights still add
    // up to 1.
    w.boneIndex = {v % bones, (v + 1) % bones, 0, 0};
    w.weight = {0.75f, 0.25f, 0.0f, 0.0f};
    m->boneWeights.push_back(w);
  }
  for (int b = 0; b < bones; ++b) m->bindposes.push_back(engine::TRS({0, -0.15f * b, 0}, engine::Quat(1, 0, 0, 0), engine::Vec3(1)));
  const int triangles = vertexCount - 2;
  for (int t = 0; t < triangles; ++t) {
    // Each triangle shares two vertices with the one before: 6 vertices give 4 triangles and 12
    // indices.
    m->indices.insert(m->indices.end(), {static_cast<uint32_t>(t), static_cast<uint32_t>(t + 1), static_cast<uint32_t>(t + 2)});
  }
  // Divides whole triangles, so that no sub-mesh starts in the middle of one.
  const uint32_t per = static_cast<uint32_t>(triangles / subMeshes) * 3;
  for (int s = 0; s < subMeshes; ++s) {
    const uint32_t start = per * static_cast<uint32_t>(s);
    // The last sub-mesh takes what the division left over. Nine vertices in two sub-meshes make 7
    // triangles, split into 9 and 12 indices.
    const uint32_t count = s + 1 == subMeshes ? static_cast<uint32_t>(m->indices.size()) - start : per;
    m->subMeshes.push_back({start, count});
  }
  return m;
}

// Every asset of one avatar kit, resolved in memory (templates can be
// instantiated directly) and grouped by the bundle each goes into.
struct AvatarKit {
  std::shared_ptr<engine::Shader> skinShader;
  std::shared_ptr<engine::Shader> clothShader;
  std::shared_ptr<engine::Template> base;
  std::shared_ptr<engine::Template> hair;
  std::shared_ptr<engine::Template> cloth;
  std::shared_ptr<engine::Template> glasses;
  // The same object that the base template and bundle refer to, so tests can tell whether a bake
  // has touched shared data.
  std::shared_ptr<engine::Mesh> headMesh;
  // bundle name -> its assets (the skin shader bundle "skin_sss" included).
  std::map<std::string, std::vector<std::shared_ptr<engine::Asset>>> bundles;
};

// The face shapes the head mesh carries (a few of the 71, plus one live
// expression); each moves vertex i by (i + 1) * (0, 0.001, 0) times its rank,
// its normal by (0.001, 0, 0) and its tangent by (0, 0, 0.002).
inline const std::vector<std::string>& HeadShapeNames() {
  static const std::vector<std::string> names = {std::string(kFaceShapeNames[0]), std::string(kFaceShapeNames[1]),
                                                 std::string(kFaceShapeNames[70]), "jawOpen"};
  return names;
}

// One kit. `tag` makes names distinct between kits ("" for the plain names).
inline AvatarKit MakeAvatarKit(const std::string& tag = "", int headVertices = 12) {
  AvatarKit kit;
  // This name carries no tag, and neither does its bundle: each kit brings the same skin_sss, so
  // avatars loaded together meet over one bundle name.
  kit.skinShader = std::make_shared<engine::Shader>("Skin_SSS");
  kit.clothShader = std::make_shared<engine::Shader>("Cloth" + tag);

  // Head mesh with the face bones as its bones.
  kit.headMesh = PieceMesh("head_mesh" + tag, headVertices, 16, 2);
  const auto& shapes = HeadShapeNames();
  for (size_t s = 0; s < shapes.size(); ++s) {
    // The mesh knows its shapes by the prefixed name, for example blendShape1.jawOpen, while
    // configs use the bare one.
    engine::BlendShape shape{std::string(GlobalValue::FaceBlendShapeStr) + shapes[s], {}};
    engine::BlendShapeFrame f;
    for (int v = 0; v < headVertices; ++v) {
      // Different for each vertex and each shape, so a mix-up shows: vertex 11 of the third shape
      // moves by 0.001 * 12 * 3 = 0.036.
      f.deltaVertices.push_back(engine::Vec3(0.0f, 0.001f * static_cast<float>(v + 1) * static_cast<float>(s + 1), 0.0f));
      f.deltaNormals.push_back(engine::Vec3(0.001f, 0.0f, 0.0f));
      f.deltaTangents.push_back(engine::Vec3(0.0f, 0.0f, 0.002f));
    }
    shape.frames.push_back(f);
    kit.headMesh->blendShapes.push_back(shape);
  }
  auto face = std::make_shared<engine::Material>(kit.skinShader, "face_sss_m" + tag);
  auto headBody = std::make_shared<engine::Material>(kit.skinShader, "head_body_sss_m" + tag);
  auto skin = std::make_shared<engine::Material>(kit.skinShader, "skin_m" + tag);
  // Values away from the usual round ones, so that a copied property can be told from a default.
  skin->SetFloat("_Roughness", 0.45f);
  skin->SetFloat("_BumpScale", 0.8f);
  skin->SetColor("_SubsurfaceColor", {0.8f, 0.2f, 0.1f, 1.0f});
  skin->EnableKeyword("_NORMALMAP");
  skin->EnableKeyword("_BACKSCATTER");
  // Stands for a property outside the list that the merged body material takes over; the body test
  // expects it to be dropped.
  skin->SetFloat("_NotASkinProperty", 3.0f);
  auto skinTex = std::make_shared<engine::Texture2D>("skin_tex" + tag);
  // Two by two pixels of four bytes each.
  skinTex->SetPixels(2, 2, std::vector<uint8_t>(16, 180));
  skin->SetTexture("_SSSMap", skinTex);

  const std::string baseName = "base" + tag;
  auto base = std::make_shared<engine::Template>(baseName);
  engine::TemplateNode model{baseName};
  engine::TemplateNode& headBone = AddSkeleton(model);
  // Starts at 2 because Neck and Head, the first two table entries, already exist as part of the
  // skeleton.
  for (size_t i = 2; i < kFaceBoneNames.size(); ++i) {
    engine::TemplateNode bone{std::string(kFaceBoneNames[i])};
    bone.localPosition = engine::Vec3(0.01f * static_cast<float>(i), 0.05f, 0.08f);
    // A rest rotation other than identity, so a test can see whether a zero vector replaces it or
    // leaves it.
    bone.localRotation = engine::QuatAngleAxis(15.0f, engine::kUp);
    // Done while the model has no other children yet, as headBone refers to a node inside its
    // tree.
    headBone.children.push_back(bone);
  }
  std::vector<std::string> headBones;
  // Follows the table order, so bone i of the head mesh is entry i of the table and fits bind pose
  // i.
  for (std::string_view b : kFaceBoneNames) {
    if (b == "Neck" || b == "Head") {
      headBones.push_back(SkeletonPath(baseName, std::string(b)));
    } else {
      headBones.push_back(SkeletonPath(baseName, "Head") + "/" + std::string(b));
    }
  }
  engine::TemplateNode head{"head"};
  // The face material belongs to sub-mesh 0 and the body skin to sub-mesh 1; the picture code
  // relies on this order.
  head.components.push_back(Skinned(kit.headMesh, {face, headBody}, headBones));
  model.children.push_back(head);

  engine::TemplateNode body{"BodyCull"};
  const std::vector<std::string> pieceBones = {SkeletonPath(baseName, "Hips"), SkeletonPath(baseName, "Spine")};
  std::vector<std::shared_ptr<engine::Mesh>> pieceMeshes;
  // Visible and hidden pieces alternate, so a merge that takes a plain run of children gives a
  // wrong result.
  const std::vector<std::string> pieceNames = {"Chest01", "HandL", "Hip01", "HandR", "FootL", "Neck01"};
  for (size_t i = 0; i < pieceNames.size(); ++i) {
    // The vertex counts 6 to 11 all differ, so the merged total tells which pieces went in. HandR
    // alone has two sub-meshes.
    auto mesh = PieceMesh("piece_" + pieceNames[i] + tag, 6 + static_cast<int>(i), 2, pieceNames[i] == "HandR" ? 2 : 1,
                          static_cast<float>(i));
    pieceMeshes.push_back(mesh);
    engine::TemplateNode piece{pieceNames[i]};
    // The six pieces share one material, whose properties the merged body takes over.
    piece.components.push_back(Skinned(mesh, {skin}, pieceBones));
    body.children.push_back(piece);
  }
  model.children.push_back(body);
  base->roots.push_back(model);
  kit.base = base;

  // Hair: its own skeleton copy with a strand under the head.
  auto hairMat = std::make_shared<engine::Material>(kit.clothShader, "hair_m" + tag);
  auto hairMesh = PieceMesh("hair_mesh" + tag, 8, 3);
  const std::string hairName = "hair" + tag + "_a";
  engine::TemplateNode hairRoot{hairName};
  // Parts bring a full copy of the skeleton under their own root name; their bones have to be
  // matched by name to those of the base model.
  engine::TemplateNode& hairHead = AddSkeleton(hairRoot);
  engine::TemplateNode strand{"hair_01"};
  strand.localPosition = {0.0f, 0.1f, -0.05f};
  engine::TemplateNode tip{"hair_02"};
  tip.localPosition = {0.0f, -0.1f, 0.0f};
  // Children are stored by value, so the tip must be in the strand before the strand is copied
  // into the head.
  strand.children.push_back(tip);
  hairHead.children.push_back(strand);
  engine::TemplateNode hairMeshNode{"hair_mesh"};
  const std::string hairHeadPath = SkeletonPath(hairName, "Head");
  // Three paths for the three bind poses of the hair mesh. The strand's two bones have no
  // counterpart in the base skeleton, unlike those of cloth and glasses.
  hairMeshNode.components.push_back(
      Skinned(hairMesh, {hairMat}, {hairHeadPath, hairHeadPath + "/hair_01", hairHeadPath + "/hair_01/hair_02"}));
  hairRoot.children.push_back(hairMeshNode);
  kit.hair = std::make_shared<engine::Template>(hairName);
  kit.hair->roots.push_back(hairRoot);

  // Cloth: bound to the copy's hips and spine.
  auto clothMat = std::make_shared<engine::Material>(kit.clothShader, "cloth_default_m" + tag);
  auto clothMesh = PieceMesh("cloth_mesh" + tag, 10, 2);
  const std::string clothName = "cloth" + tag + "_a";
  engine::TemplateNode clothRoot{clothName};
  AddSkeleton(clothRoot);
  engine::TemplateNode clothMeshNode{"cloth_mesh"};
  clothMeshNode.components.push_back(
      Skinned(clothMesh, {clothMat}, {SkeletonPath(clothName, "Hips"), SkeletonPath(clothName, "Spine")}));
  clothRoot.children.push_back(clothMeshNode);
  kit.cloth = std::make_shared<engine::Template>(clothName);
  kit.cloth->roots.push_back(clothRoot);

  // Glasses: a skinned frame on the head.
  auto glassesMat = std::make_shared<engine::Material>(kit.clothShader, "glasses_m" + tag);
  auto glassesMesh = PieceMesh("glasses_mesh" + tag, 5, 1);
  const std::string glassesName = "glasses" + tag + "_a";
  engine::TemplateNode glassesRoot{glassesName};
  AddSkeleton(glassesRoot);
  engine::TemplateNode glassesMeshNode{"glasses_mesh"};
  // One bone only, so the frame follows the head rigidly.
  glassesMeshNode.components.push_back(Skinned(glassesMesh, {glassesMat}, {SkeletonPath(glassesName, "Head")}));
  glassesRoot.children.push_back(glassesMeshNode);
  kit.glasses = std::make_shared<engine::Template>(glassesName);
  kit.glasses->roots.push_back(glassesRoot);

  kit.bundles["skin_sss"] = {kit.skinShader};
  // The skin materials are packed here but their shader is not, so this bundle depends on
  // skin_sss.
  std::vector<std::shared_ptr<engine::Asset>> baseAssets = {base, kit.headMesh, face, headBody, skin, skinTex};
  for (const auto& m : pieceMeshes) baseAssets.push_back(m);
  kit.bundles[baseName + "_bundle"] = baseAssets;
  // The cloth shader goes into each of the three part bundles, so none of them needs another one
  // to be open for its shader.
  kit.bundles[hairName + "_bundle"] = {kit.hair, hairMesh, hairMat, kit.clothShader};
  kit.bundles[glassesName + "_bundle"] = {kit.glasses, glassesMesh, glassesMat, kit.clothShader};
  kit.bundles[clothName + "_bundle"] = {kit.cloth, clothMesh, clothMat, kit.clothShader};
  return kit;
}

// config.json text: every weight and joint array as given (missing entries
// are left out of the file).
inline std::string ConfigJson(const std::map<std::string, float>& weights,
                              const std::map<std::string, std::vector<float>>& offsets,
                              const std::map<std::string, std::vector<float>>& rotations) {
  auto list = [](const std::vector<float>& v) {
    std::string s = "[";
    // to_string writes six decimals: 0.0099 becomes 0.009900, which is exact enough for the
    // threshold tests, while values below a millionth would turn to zero.
    for (size_t i = 0; i < v.size(); ++i) s += (i > 0 ? "," : "") + std::to_string(v[i]);
    return s + "]";
  };
  auto joints = [&](const std::map<std::string, std::vector<float>>& m) {
    std::string s = "{";
    bool first = true;
    // A map is walked in alphabetical order, which is not the order of the bone table, so a reader
    // has to go by name. Names are written without escaping and must not contain quotes.
    for (const auto& [k, v] : m) {
      s += (first ? "\"" : ",\"") + k + "\":" + list(v);
      first = false;
    }
    return s + "}";
  };
  // The three objects are written even when empty; what can be missing is a single entry within
  // them.
  std::string s = "{\"joint_rotation\":" + joints(rotations) + ",\"joint_offset\":" + joints(offsets) + ",\"blend_shapes\":{";
  bool first = true;
  for (const auto& [k, v] : weights) {
    s += (first ? "\"" : ",\"") + k + "\":" + std::to_string(v);
    first = false;
  }
  return s + "}}";
}

// A content root in a temporary folder.
class AvatarContent {
 public:
  AvatarContent() {
    // mkdtemp replaces the six X in place, so the text must be a writable string. The folder is
    // new for each object, and tests running at the same time don't share files.
    std::string pattern = (fs::temp_directory_path() / "tavo-avatar-XXXXXX").string();
    root_ = fs::path(mkdtemp(pattern.data()));
    fs::create_directories(PackageDir());
  }
  ~AvatarContent() {
    std::error_code ignored;
    // The overload with an error code is used because a destructor must not throw; a folder that
    // stays behind doesn't fail a test.
    fs::remove_all(root_, ignored);
  }
  // The object owns its folder: a copy would delete it while the other still uses it.
  AvatarContent(const AvatarContent&) = delete;
  AvatarContent& operator=(const AvatarContent&) = delete;

  const fs::path& Root() const { return root_; }
  fs::path PackageDir() const { return root_ / "assets" / "Android"; }
  // The host's asset URL of one folder (ends with "/").
  std::string Url(const std::string& avatar, const std::string& part) const {
    return (root_ / "avatars" / avatar / part).string() + "/";
  }
  fs::path UAsset(const std::string& avatar, const std::string& part) const {
    return root_ / "avatars" / avatar / part / "UAsset";
  }

  static void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    // The stream is a temporary, flushed and closed at the end of the statement, so the file can
    // be read at once. Binary mode writes the text byte for byte.
    std::ofstream(path, std::ios::binary) << text;
  }
  static void WriteBundle(const fs::path& dir, const std::string& name,
                          const std::vector<std::shared_ptr<engine::Asset>>& assets) {
    engine::bundle::BundleWriter writer(name);
    for (const auto& asset : assets) {
      // A failed asset is reported and the others are still written, since EXPECT doesn't leave
      // the function.
      const engine::Status added = writer.Add(*asset, engine::bundle::Compression::None);
      EXPECT_TRUE(added) << name << ": " << added.Error();
    }
    fs::create_directories(dir);
    const engine::Status written = writer.WriteFile((dir / name).string());
    EXPECT_TRUE(written) << written.Error();
  }
  static void WritePng(const fs::path& path, uint8_t shade) {
    engine::render::Image image;
    image.width = 4;
    image.height = 4;
    // 4 * 4 pixels of 4 bytes make 64. The shade fills alpha too, so the pictures are partly
    // transparent.
    image.rgba.assign(64, shade);
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(engine::render::WritePngFile(image, path.string()));
  }

  // The package: the manifest "Android" and "avatarmaterial" with the cloth
  // materials "cloth_red" and "cloth_blue".
  void WritePackage() const {
    auto shader = std::make_shared<engine::Shader>("ClothLit");
    auto red = std::make_shared<engine::Material>(shader, "cloth_red");
    red->SetColor("_BaseColor", {1, 0, 0, 1});
    auto blue = std::make_shared<engine::Material>(shader, "cloth_blue");
    blue->SetColor("_BaseColor", {0, 0, 1, 1});
    WriteBundle(PackageDir(), std::string(GlobalValue::AvatarMaterialBundle), {shader, red, blue});
    auto manifest = std::make_shared<engine::Manifest>();
    // The manifest lists the bundle with the ending .ab, while the file above is written under the
    // bare name.
    manifest->SetBundle(std::string(GlobalValue::AvatarMaterialBundle) + ".ab", {});
    engine::bundle::BundleWriter writer("Android");
    const engine::Status added = writer.Add(*manifest);
    EXPECT_TRUE(added) << added.Error();
    // The manifest file has the name of the folder it lies in, Android inside assets/Android.
    const engine::Status written = writer.WriteFile((PackageDir() / "Android").string());
    EXPECT_TRUE(written) << written.Error();
  }

  // A decoration folder holding a bundle named like its one material.
  std::string WriteDecoration(const std::string& folder, const std::string& material) const {
    auto shader = std::make_shared<engine::Shader>("DecoLit");
    auto m = std::make_shared<engine::Material>(shader, material);
    const fs::path dir = root_ / "decorations" / folder;
    // The material's name is also the bundle's file name, so the folder and the material name are
    // enough to find it.
    WriteBundle(dir, material, {shader, m});
    return dir.string() + "/";
  }

  // Writes avatar `id` as three folders base/, hair/, face/ from `kit`.
  // Options leave parts out.
  struct Options {
    // These switches change what the JSON files name; the bundles of the whole kit are written in
    // any case.
    bool hair = true;
    bool glasses = true;
    bool cloth = true;
    std::string config;  // config.json text; default: all zeros but one weight
    // Name a file other than face.png or body.png to make the avatar point at a picture that isn't
    // there.
    std::string faceTexture = "face.png";
    std::string bodyTexture = "body.png";
  };
  void WriteAvatar(const std::string& id, const AvatarKit& kit, const Options& o) const {
    const std::string baseName = kit.base->Name();
    for (const auto& [bundle, assets] : kit.bundles) {
      // The skin shader, base and cloth go to the base folder, which leaves hair and glasses for
      // the hair folder.
      const bool isBase = bundle == "skin_sss" || bundle == baseName + "_bundle" ||
                          bundle == kit.cloth->Name() + "_bundle";
      WriteBundle(UAsset(id, isBase ? "base" : "hair"), bundle, assets);
    }
    std::string baseJson = "{\"szBoneName\":\"" + baseName + "\",\"szBoneBundleName\":\"" + baseName + "_bundle\"";
    if (o.cloth) baseJson += ",\"szClothName\":\"" + kit.cloth->Name() + "\",\"szClothBundleName\":\"" + kit.cloth->Name() + "_bundle\"";
    WriteText(UAsset(id, "base") / "avatarParts.json", baseJson + "}");
    if (o.hair) {
      std::string hairJson = "{\"szHairName\":\"" + kit.hair->Name() + "\",\"szHairBundleName\":\"" + kit.hair->Name() + "_bundle\"";
      // Glasses are named in the hair's JSON, so without hair they are left out too, whatever this
      // switch says.
      if (o.glasses) {
        hairJson += ",\"szGlassesName\":\"" + kit.glasses->Name() + "\",\"szGlassesBundleName\":\"" +
                    kit.glasses->Name() + "_bundle\"";
      }
      WriteText(UAsset(id, "hair") / "avatarParts.json", hairJson + "}");
    } else {
      // Glasses without any hair entry: the name has no bundle to go with it, and a load must pass
      // over it.
      WriteText(UAsset(id, "hair") / "avatarParts.json", "{\"szGlassesName\":\"ignored\"}");
    }
    WriteText(UAsset(id, "face") / "avatarParts.json",
              "{\"szFaceTexture\":\"" + o.faceTexture + "\",\"szBodyTexture\":\"" + o.bodyTexture + "\"}");
    WriteText(UAsset(id, "face") / "config.json",
              o.config.empty() ? ConfigJson({{std::string(kFaceShapeNames[1]), 0.5f}}, {}, {}) : o.config);
    // The pictures keep these fixed names whatever the options say, with shades 40 and 90 to tell
    // them apart.
    WritePng(UAsset(id, "face") / "face.png", 40);
    WritePng(UAsset(id, "face") / "body.png", 90);
  }

  // The order is base, hair, face, the same three folders that WriteAvatar fills.
  std::vector<std::string> Urls(const std::string& id) const { return {Url(id, "base"), Url(id, "hair"), Url(id, "face")}; }

 private:
  fs::path root_;
};

}  // namespace tavo::test
