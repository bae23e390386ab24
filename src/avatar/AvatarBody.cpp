// Body combining and the skin textures: the visible body pieces merged into
// one skinned mesh with one skin material, the head's own mesh copy, and the
// face and body textures read from files.
#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "avatar/Avatar.h"
#include "core/GlobalFunction.h"
#include "core/GlobalValue.h"
#include "engine/assets/decode_budget.h"
#include "engine/io/files.h"
#include "engine/io/files_beneath.h"
#include "engine/io/worker_pool.h"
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

engine::Result<std::vector<uint8_t>> Avatar::ReadTexture(std::string_view folder, std::string_view path) {
  if (folder.empty()) return engine::io::ReadAllBytes(GlobalFunction::UrlDecodeGetPath(path));
  return engine::io::ReadAllBytesBeneath(GlobalFunction::UrlDecodeGetPath(folder),
                                         GlobalFunction::UrlDecodeGetPath(path));
}

void Avatar::ChangeMainTexture(std::string_view faceUrl, std::string_view bodyUrl, std::string_view textureFolder) {
  // The materials each picture goes on; a picture that has none is not read.
  auto faceMaterial = [this] {
    engine::SkinnedMeshRenderer* head = HeadRenderer();
    return head != nullptr ? MaterialNamed(head->materials(), kFaceMaterialName) : nullptr;
  };
  auto bodyMaterials = [this] {
    engine::SkinnedMeshRenderer* head = HeadRenderer();
    std::pair<std::shared_ptr<engine::Material>, std::shared_ptr<engine::Material>> both;
    if (head != nullptr) both.first = MaterialNamed(head->materials(), kBodyMaterialName);
    engine::GameObject* model = _baseModel.Get();
    if (engine::Transform* bodyCull = model != nullptr ? model->transform()->Find(GV::AvatarPart_Body) : nullptr) {
      if (auto* r = bodyCull->gameObject()->GetComponent<engine::SkinnedMeshRenderer>()) {
        both.second = MaterialNamed(r->sharedMaterials, kBodyMaterialName);
      }
    }
    return both;
  };
  // A picture read and decoded on a worker: its texture, or the error line
  // that says why not (logged on the main thread).
  struct Picture {
    std::string url;
    std::shared_ptr<engine::Texture2D> texture;
    std::string error;
    // The materials it goes on, with the texture each had: they show none
    // while it is read (the avatar is not drawn with textures about to go),
    // and get theirs back if it cannot be had.
    std::vector<std::pair<std::shared_ptr<engine::Material>, std::shared_ptr<engine::Texture2D>>> before;
    void Wait(const std::shared_ptr<engine::Material>& material) {
      if (!material) return;
      before.emplace_back(material, material->mainTexture());
      material->SetMainTexture(nullptr);
    }
    void GiveBack() {
      for (const auto& [material, texture] : before) {
        if (!material->mainTexture()) material->SetMainTexture(texture);
      }
    }
    // The textures it replaced are no longer drawn here, but their bundle
    // keeps them: the pixels of those that can be read again go, and come
    // back (on a worker) only if one is drawn after all.
    void LetGoOfReplaced(const std::shared_ptr<engine::Texture2D>& now) const {
      for (const auto& [material, replaced] : before) {
        if (replaced && replaced != now) replaced->ReleasePixels();
      }
    }
  };
  struct Pictures {
    std::string folder;
    engine::TextureLimits limits;
    Picture face, body;
  };
  auto pictures = std::make_shared<Pictures>();
  pictures->folder = std::string(textureFolder);
  pictures->limits.maxBytes = std::min(pictures->limits.maxBytes, engine::DecodeBudgetRoom());
  if (!faceUrl.empty()) {
    if (std::shared_ptr<engine::Material> face = faceMaterial()) {
      pictures->face.url = std::string(faceUrl);
      pictures->face.Wait(face);
    }
  }
  if (!bodyUrl.empty()) {
    const auto [headBody, body] = bodyMaterials();
    if (headBody || body) {
      pictures->body.url = std::string(bodyUrl);
      pictures->body.Wait(headBody);
      pictures->body.Wait(body);
    }
  }
  auto read = [pictures](Picture& picture) {
    if (picture.url.empty()) return;
    engine::Result<std::vector<uint8_t>> bytes = ReadTexture(pictures->folder, picture.url);
    if (!bytes) {
      picture.error = "ChangeMainTexture Error:cannot read " + picture.url + " : " + bytes.Error();
      return;
    }
    const std::string_view url = picture.url;
    auto texture = std::make_shared<engine::Texture2D>(std::string(url.substr(url.find_last_of("/\\") + 1)));
    if (engine::Status decoded = texture->LoadImageWithin(*bytes, pictures->limits); !decoded) {
      picture.error = "ChangeMainTexture Error:cannot decode " + picture.url + " : " + decoded.Error();
      return;
    }
    // The file gives the pixels again: once uploaded, they are not kept on the CPU too.
    texture->SetPixelSource([folder = pictures->folder, url = picture.url,
                             limits = pictures->limits](std::vector<uint8_t>& rgba) {
      const engine::Result<std::vector<uint8_t>> again = ReadTexture(folder, url);
      engine::Texture2D decoded;
      if (!again || !decoded.LoadImageWithin(*again, limits)) return false;
      rgba = decoded.TakePixels();
      return true;
    });
    picture.texture = std::move(texture);
  };
  // The pictures are read and decoded on a worker; they go on the materials,
  // and the step counts, on the main thread once both are in (not after a
  // release of the avatar).
  engine::io::RunAsync(
      [pictures, read] {
        read(pictures->face);
        read(pictures->body);
      },
      [pictures, faceMaterial, bodyMaterials, stillHere = StillHere()] {
        Avatar* here = stillHere();
        if (here == nullptr) return;
        Avatar& self = *here;
        for (Picture* picture : {&pictures->face, &pictures->body}) {
          if (picture->error.empty()) continue;
          ClientLog::Instance().LogError(picture->error);
          picture->GiveBack();
        }
        if (std::shared_ptr<engine::Texture2D> texture = std::move(pictures->face.texture)) {
          if (std::shared_ptr<engine::Material> face = faceMaterial()) {
            if (self.cacheHeadFaceTexture) self.cacheHeadFaceTexture->Invalidate();
            face->SetMainTexture(texture);
            pictures->face.LetGoOfReplaced(texture);
            self.cacheHeadFaceTexture = std::move(texture);
          }
        }
        if (std::shared_ptr<engine::Texture2D> texture = std::move(pictures->body.texture)) {
          const auto [headBody, body] = bodyMaterials();
          if (headBody || body) {
            if (headBody) headBody->SetMainTexture(texture);
            if (body) body->SetMainTexture(texture);
            if (self.cacheBodyBodyTexture) self.cacheBodyBodyTexture->Invalidate();
            pictures->body.LetGoOfReplaced(texture);
            self.cacheHeadBodyTexture = texture;
            self.cacheBodyBodyTexture = std::move(texture);
          }
        }
        self.UpdateProgress();
      });
}

}  // namespace tavo
