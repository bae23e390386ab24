// Body combining and the skin textures: the visible body pieces merged into
// one skinned mesh with one skin material, the head's own mesh copy, and the
// face and body textures read from files.
#include <string>
#include <unordered_map>
#include <vector>

#include "avatar/Avatar.h"
#include "core/GlobalFunction.h"
#include "core/GlobalValue.h"
#include "engine/io/files.h"
#include "engine/io/files_beneath.h"
#include "frame/ClientLog.h"

namespace tavo {
namespace {

namespace GV = GlobalValue;

constexpr std::string_view kBodyMaterialName = "body_sss_m";
constexpr std::string_view kFaceMaterialName = "face_sss_m";

// Copied from the first merged piece's material to the merged one, in order.
enum class Prop { Keyword, Float, Texture, Color };
struct SkinProperty {
  Prop kind;
  std::string_view name;
};
constexpr SkinProperty kSkinProperties[] = {
    {Prop::Keyword, "_RECEIVE_SHADOWS_OFF"},
    {Prop::Float, "_ReceiveShadows"},
    {Prop::Float, "_SkinShadowBias"},
    {Prop::Float, "_SkinShadowSamplingBias"},
    {Prop::Texture, "_BaseMap"},
    {Prop::Color, "_BaseColor"},
    {Prop::Texture, "_MRAMap"},
    {Prop::Float, "_Roughness"},
    {Prop::Float, "_OcclusionStrength"},
    {Prop::Color, "_SpecularColor"},
    {Prop::Keyword, "_NORMALMAP"},
    {Prop::Float, "_ApplyNormal"},
    {Prop::Texture, "_BumpMap"},
    {Prop::Float, "_BumpScale"},
    {Prop::Keyword, "_DETAILNORMALMAP"},
    {Prop::Float, "_ApplyDetailNormal"},
    {Prop::Texture, "_DetailBumpMap"},
    {Prop::Float, "_DetailBumpScale"},
    {Prop::Texture, "_SSSMap"},
    {Prop::Float, "_Curvature"},
    {Prop::Color, "_SubsurfaceColor"},
    {Prop::Float, "_TranslucencyPower"},
    {Prop::Float, "_TranslucencyStrength"},
    {Prop::Float, "_Distortion"},
    {Prop::Keyword, "_BACKSCATTER"},
    {Prop::Float, "_EnableBackscatter"},
    {Prop::Float, "_Backscatter"},
    {Prop::Float, "_AmbientReflectionStrength"},
    {Prop::Texture, "_SkinLUT"},
};

void CopySkinProperties(const engine::Material& from, engine::Material& to) {
  for (const SkinProperty& p : kSkinProperties) {
    switch (p.kind) {
      case Prop::Keyword:
        to.SetKeyword(p.name, from.IsKeywordEnabled(p.name));
        break;
      case Prop::Float:
        to.SetFloat(p.name, from.GetFloat(p.name));
        break;
      case Prop::Texture:
        to.SetTexture(p.name, from.GetTexture(p.name));
        break;
      case Prop::Color:
        to.SetColor(p.name, from.GetColor(p.name));
        break;
    }
  }
}

// The pieces of "BodyCull": the skinned mesh renderers below it (not its own).
std::vector<engine::SkinnedMeshRenderer*> BodyPieces(engine::GameObject& bodyCull, bool includeInactive) {
  std::vector<engine::SkinnedMeshRenderer*> pieces;
  for (const auto& child : bodyCull.Children()) {
    if (child->Destroyed()) continue;
    for (auto* r : child->GetComponentsInChildren<engine::SkinnedMeshRenderer>(includeInactive)) pieces.push_back(r);
  }
  return pieces;
}

// The first material of a renderer whose name contains `part`, or nullptr.
std::shared_ptr<engine::Material> MaterialNamed(const std::vector<std::shared_ptr<engine::Material>>& materials,
                                                std::string_view part) {
  for (const auto& m : materials) {
    if (m && m->Name().find(part) != std::string::npos) return m;
  }
  return nullptr;
}

}  // namespace

engine::SkinnedMeshRenderer* Avatar::HeadRenderer() const {
  engine::GameObject* model = _baseModel.Get();
  engine::Transform* head = model != nullptr ? model->transform()->Find(GV::AvatarPart_Head) : nullptr;
  return head != nullptr ? head->gameObject()->GetComponent<engine::SkinnedMeshRenderer>() : nullptr;
}

void Avatar::CombineBody() {
  engine::GameObject* model = _baseModel.Get();
  engine::Transform* bodyCullTransform = model != nullptr ? model->transform()->Find(GV::AvatarPart_Body) : nullptr;
  if (bodyCullTransform == nullptr) return;
  engine::GameObject& bodyCull = *bodyCullTransform->gameObject();
  const std::vector<engine::SkinnedMeshRenderer*> pieces = BodyPieces(bodyCull, false);

  // The model's transforms by name, the first of each name, inactive ones included.
  std::unordered_map<std::string, engine::Transform*> transforms;
  for (engine::Transform* t : model->GetComponentsInChildren<engine::Transform>(true)) {
    transforms.try_emplace(t->gameObject()->Name(), t);
  }

  std::shared_ptr<engine::Material> source;
  std::vector<engine::CombineInstance> combine;
  std::vector<engine::Handle<engine::Transform>> bones;
  for (engine::SkinnedMeshRenderer* piece : pieces) {
    if (GV::AvatarMeshCombineHideMap(piece->gameObject()->Name())) continue;
    const std::shared_ptr<engine::Mesh>& mesh = piece->sharedMesh();
    if (!mesh) continue;
    if (!source) source = piece->material();
    for (int s = 0; s < mesh->SubMeshCount(); ++s) combine.push_back({mesh, s});
    for (const auto& bone : piece->bones) {
      engine::Transform* own = bone.Get();
      auto it = own != nullptr ? transforms.find(own->gameObject()->Name()) : transforms.end();
      bones.emplace_back(it != transforms.end() ? it->second : nullptr);
    }
  }
  for (engine::SkinnedMeshRenderer* piece : pieces) piece->gameObject()->SetActive(false);

  auto material = std::make_shared<engine::Material>(cacheShader, std::string(kBodyMaterialName));
  if (source) CopySkinProperties(*source, *material);

  if (auto* own = bodyCull.GetComponent<engine::SkinnedMeshRenderer>()) engine::GameObject::DestroyImmediate(own);
  auto* renderer = bodyCull.AddComponent<engine::SkinnedMeshRenderer>();
  auto merged = std::make_shared<engine::Mesh>();
  merged->CombineMeshes(combine, true);
  renderer->SetSharedMesh(std::move(merged));
  renderer->bones = std::move(bones);
  renderer->sharedMaterials = {material};
}

void Avatar::HideBody() {
  engine::GameObject* model = _baseModel.Get();
  engine::Transform* bodyCull = model != nullptr ? model->transform()->Find(GV::AvatarPart_Body) : nullptr;
  if (bodyCull == nullptr) return;
  for (engine::SkinnedMeshRenderer* piece : BodyPieces(*bodyCull->gameObject(), true)) {
    if (GV::AvatarMeshCombineHideMap(piece->gameObject()->Name())) piece->gameObject()->SetActive(false);
  }
}

void Avatar::ChangeHead() {
  engine::SkinnedMeshRenderer* head = HeadRenderer();
  if (head == nullptr || !head->sharedMesh()) return;
  if (cacheHeadMesh) cacheHeadMesh->Invalidate();
  cacheHeadMesh = head->sharedMesh()->Copy();
  head->SetSharedMesh(cacheHeadMesh);
}

std::optional<std::vector<uint8_t>> Avatar::ReadTexture(std::string_view folder, std::string_view path,
                                                        std::string& error) {
  if (folder.empty()) return engine::io::ReadAllBytes(GlobalFunction::UrlDecodeGetPath(path), &error);
  return engine::io::ReadAllBytesBeneath(GlobalFunction::UrlDecodeGetPath(folder), GlobalFunction::UrlDecodeGetPath(path),
                                         &error);
}

void Avatar::ChangeMainTexture(std::string_view faceUrl, std::string_view bodyUrl, std::string_view textureFolder) {
  // A texture from a file; nullptr (with an error line) when it cannot be made.
  auto makeTexture = [this, textureFolder](std::string_view url) -> std::shared_ptr<engine::Texture2D> {
    std::string error;
    std::optional<std::vector<uint8_t>> bytes = ReadTexture(textureFolder, url, error);
    if (!bytes) {
      ClientLog::Instance().LogError("ChangeMainTexture Error:cannot read " + std::string(url) + " : " + error);
      return nullptr;
    }
    auto texture = std::make_shared<engine::Texture2D>(std::string(url.substr(url.find_last_of("/\\") + 1)));
    if (!texture->LoadImage(*bytes, {}, &error)) {
      ClientLog::Instance().LogError("ChangeMainTexture Error:cannot decode " + std::string(url) + " : " + error);
      return nullptr;
    }
    return texture;
  };
  engine::SkinnedMeshRenderer* head = HeadRenderer();

  if (!faceUrl.empty()) {
    std::shared_ptr<engine::Material> face = head != nullptr ? MaterialNamed(head->materials(), kFaceMaterialName) : nullptr;
    if (face) {
      if (std::shared_ptr<engine::Texture2D> texture = makeTexture(faceUrl)) {
        if (cacheHeadFaceTexture) cacheHeadFaceTexture->Invalidate();
        face->SetMainTexture(texture);
        cacheHeadFaceTexture = std::move(texture);
      }
    }
  }

  if (!bodyUrl.empty()) {
    std::shared_ptr<engine::Material> headBody =
        head != nullptr ? MaterialNamed(head->materials(), kBodyMaterialName) : nullptr;
    std::shared_ptr<engine::Material> body;
    engine::GameObject* model = _baseModel.Get();
    if (engine::Transform* bodyCull = model != nullptr ? model->transform()->Find(GV::AvatarPart_Body) : nullptr) {
      if (auto* r = bodyCull->gameObject()->GetComponent<engine::SkinnedMeshRenderer>()) {
        body = MaterialNamed(r->sharedMaterials, kBodyMaterialName);
      }
    }
    if (headBody || body) {
      if (std::shared_ptr<engine::Texture2D> texture = makeTexture(bodyUrl)) {
        if (headBody) headBody->SetMainTexture(texture);
        if (body) body->SetMainTexture(texture);
        if (cacheBodyBodyTexture) cacheBodyBodyTexture->Invalidate();
        cacheHeadBodyTexture = texture;
        cacheBodyBodyTexture = std::move(texture);
      }
    }
  }

  UpdateProgress();
}

}  // namespace tavo
