#include "avatar/Avatar.h"

#include <utility>

#include "avatar/AvatarFolderFile.h"
#include "avatar/AvatarRes.h"
#include "core/GlobalFunction.h"
#include "core/GlobalValue.h"
#include "engine/assets/texture_request.h"
#include "engine/dynamics/dynamics_avatar.h"
#include "engine/io/files.h"
#include "engine/io/web_request.h"
#include "frame/ClientLog.h"
#include "resources/ResourceMgr.h"
#include "resources/TypeInts.h"

namespace tavo {

namespace GV = GlobalValue;

// The avatar as its callbacks see it: gone when the avatar is, and a new
// generation from each OnRelease on, so that answers to older requests are
// told apart and given back.
struct Avatar::Life {
  Avatar* self = nullptr;
  uint64_t generation = 0;
};

std::function<Avatar*()> Avatar::StillHere() const {
  return [weak = std::weak_ptr<Life>(life_), generation = life_->generation]() -> Avatar* {
    std::shared_ptr<Life> life = weak.lock();
    return life && life->generation == generation ? life->self : nullptr;
  };
}

namespace {

constexpr std::string_view kSkinShaderName = "Skin_SSS";
constexpr std::string_view kSkinShaderBundle = "skin_sss";
const engine::Vec3 kParkedPosition{999999.0f, 0.0f, 0.0f};

engine::dynamics::DynamicsAvatar* DynamicsOf(engine::GameObject* model) {
  return model != nullptr ? model->GetComponent<engine::dynamics::DynamicsAvatar>() : nullptr;
}

}  // namespace

void Avatar::SetSkinShaderSink(SkinShaderSink sink) { skinShaderSink = sink; }

Avatar::Avatar() : life_(std::make_shared<Life>()) { life_->self = this; }

Avatar::~Avatar() = default;

template <class F>
auto Avatar::Guarded(int32_t intType, F onArrival) {
  std::weak_ptr<Life> weak = life_;
  const uint64_t generation = life_->generation;
  return FinishLoadObjectHandler::FromCallable(
      [weak, generation, intType, onArrival = std::move(onArrival)](ResObject obj, const ParamData*) {
        std::shared_ptr<Life> life = weak.lock();
        if (!life || life->generation != generation) {
          ResourceMgr::Instance().UnLoadResource(obj, intType);
          return;
        }
        onArrival(*life->self, obj);
      });
}

engine::Result<std::string> Avatar::StreamReaderJsonFromPath(std::string_view url) {
  const std::string path = GlobalFunction::UrlDecodeGetPath(url);
  ClientLog::Instance().Log("URL解码： " + path);
  return engine::io::ReadAllText(path);
}

bool Avatar::ReadFolders(const std::vector<std::string>& assetURLs, AvatarData& data) {
  for (const std::string& u : assetURLs) {
    const std::string folder = u + "UAsset/";
    const std::string file = folder + "avatarParts.json";
    const engine::Result<std::string> text = StreamReaderJsonFromPath(file);
    if (!text) {
      ClientLog::Instance().LogError("LoadModel Error:cannot read " + file + " : " + text.Error());
      return false;
    }
    const engine::Result<AvatarRes> parsed = ParseAvatarRes(*text);
    if (!parsed) {
      ClientLog::Instance().LogError("LoadModel Error:cannot parse " + file + " : " + parsed.Error());
      return false;
    }
    const AvatarRes& res = *parsed;
    if (!res.szBoneName.empty()) {
      data._baseModelName = res.szBoneName;
      data._baseModelABName = res.szBoneBundleName;
      data._clothName = res.szClothName;
      data._clothABName = res.szClothBundleName;
      data._baseModelABFolderPath = folder;
      data._clothABFolderPath = folder;
    } else if (!res.szHairName.empty()) {
      data._hairName = res.szHairName;
      data._hairABName = res.szHairBundleName;
      data._glassesName = res.szGlassesName;
      data._glassesABName = res.szGlassesBundleName;
      data._hairABFolderPath = folder;
      data._glassesABFolderPath = folder;
    } else if (!res.szFaceTexture.empty()) {
      // Texture names come from the folder's own file: one that would leave
      // the folder is refused, and the avatar goes without that texture.
      auto join = [&](const std::string& name) {
        engine::Result<std::string> path = JoinAvatarFolderFile(folder, name);
        if (!path) {
          ClientLog::Instance().LogError("LoadModel Error:refused texture file name \"" + name + "\" in " + file +
                                         " : " + path.Error());
          return std::string();
        }
        return std::move(path).Value();
      };
      data._textureFolderPath = folder;
      data._faceTexturePath = join(res.szFaceTexture);
      data._bodyTexturePath = join(res.szBodyTexture);
      if (!UpdateBoneData(folder + "config.json")) return false;
    }
  }
  return true;
}

void Avatar::LoadModel(const std::vector<std::string>* assetURLs, std::string_view material,
                       std::string_view decorationUrl, const AvatarLoadFinishCallBack& loadFinishCallBack,
                       const ParamData* paramData) {
  if (assetURLs == nullptr) return;
  OnRelease();

  auto data = std::make_shared<AvatarData>();
  if (!ReadFolders(*assetURLs, *data)) {
    // Nothing was requested yet; the face-shape buffers may have been filled.
    OnRelease();
    return;
  }
  data->_materialName = std::string(material);
  if (decorationUrl.empty()) {
    data->_materialABName = std::string(GV::AvatarMaterialBundle);
  } else {
    data->_materialABName = std::string(material);
    data->_materialABFolderPath = std::string(decorationUrl);
  }

  std::optional<ParamData> record;
  if (paramData != nullptr) record = *paramData;
  ResourceMgr::Instance().LoadResourceAsync(
      kSkinShaderName, TypeInts::Shader,
      Guarded(TypeInts::Shader,
              [data, loadFinishCallBack, record](Avatar& self, const ResObject& obj) {
                self.cacheShader = obj.As<engine::Shader>();
                if (skinShaderSink != nullptr) skinShaderSink(self.cacheShader);
                self.DoLoadModel(data, loadFinishCallBack, record);
              }),
      kSkinShaderBundle, data->_baseModelABFolderPath);
}

void Avatar::DoLoadModel(std::shared_ptr<AvatarData> data, const AvatarLoadFinishCallBack& callback,
                         const std::optional<ParamData>& record) {
  if (!data || data->_baseModelName.empty()) return;
  _data = std::move(data);
  _loadFinishCallBack = callback;
  _paramData = record;
  ResourceMgr::Instance().LoadResourceAsync(
      _data->_baseModelName, TypeInts::GameObject,
      Guarded(TypeInts::GameObject,
              [](Avatar& self, const ResObject& obj) { self.OnBaseModelLoaded(obj); }),
      _data->_baseModelABName, _data->_baseModelABFolderPath);
}

void Avatar::OnBaseModelLoaded(const ResObject& obj) {
  engine::GameObject* model = obj.gameObject();
  if (model == nullptr) {
    ResourceMgr::Instance().UnLoadResource(obj, TypeInts::GameObject);
    return;
  }
  _baseModel = model;
  baseModelHandOut_ = obj;
  model->transform()->SetPosition(kParkedPosition);
  model->AddComponent<engine::dynamics::DynamicsAvatar>();
  _progress = 0;
  CombineBody();
  ChangeHead();

  const AvatarChangeCallBack step = AvatarChangeCallBack::FromCallable([weak = std::weak_ptr<Life>(life_),
                                                                        generation = life_->generation] {
    std::shared_ptr<Life> life = weak.lock();
    if (life && life->generation == generation) life->self->UpdateProgress();
  });
  // Hold the description: a step may finish the load and release it.
  const std::shared_ptr<AvatarData> data = _data;

  if (data->_hairName.empty()) {
    UpdateProgress();
  } else {
    ChangeHair(data->_hairName, data->_hairABName, data->_hairABFolderPath, step);
  }

  if (data->_clothName.empty()) {
    // No cloth, so no cloth material either: both steps count now.
    UpdateProgress();
    UpdateProgress();
  } else {
    const AvatarChangeCallBack clothDone = AvatarChangeCallBack::FromCallable(
        [weak = std::weak_ptr<Life>(life_), generation = life_->generation, data, step] {
          std::shared_ptr<Life> life = weak.lock();
          if (!life || life->generation != generation) return;
          Avatar& self = *life->self;
          self.UpdateProgress();
          if (data->_materialName.empty()) {
            self.UpdateProgress();
          } else {
            self.DoChangeMaterial(GV::AvatarPart_Cloth, data->_materialName, data->_materialABName,
                                  data->_materialABFolderPath, step);
          }
        });
    ChangeCloth(data->_clothName, data->_clothABName, data->_clothABFolderPath, clothDone);
  }

  if (data->_glassesName.empty()) {
    UpdateProgress();
  } else {
    ChangeGlasses(data->_glassesName, data->_glassesABName, data->_glassesABFolderPath, step);
  }

  ChangeMainTexture(data->_faceTexturePath, data->_bodyTexturePath, data->_textureFolderPath);
}

void Avatar::UpdateProgress() {
  _progress = _progress + 1;
  if (_progress != MAX_PROGRESS) return;
  UpdateFaceShape();
  if (engine::GameObject* model = _baseModel.Get()) model->transform()->SetPosition(engine::Vec3(0.0f));
  // Taken out first: the callback may start a new load on this avatar.
  AvatarLoadFinishCallBack callback = std::move(_loadFinishCallBack);
  std::optional<ParamData> record = std::move(_paramData);
  _loadFinishCallBack = AvatarLoadFinishCallBack();
  _paramData.reset();
  if (callback) callback(record ? &*record : nullptr);
}

void Avatar::ChangeHead(std::string_view name, std::string_view abName, std::string_view abFolderPath,
                        const AvatarChangeCallBack& callback) {
  DoChangeMesh(GV::AvatarPart_Head, name, abName, abFolderPath, callback);
}

void Avatar::ChangeHair(std::string_view name, std::string_view abName, std::string_view abFolderPath,
                        const AvatarChangeCallBack& callback) {
  DoChangeMesh(GV::AvatarPart_Hair, name, abName, abFolderPath, callback);
}

void Avatar::ChangeCloth(std::string_view name, std::string_view abName, std::string_view abFolderPath,
                         const AvatarChangeCallBack& callback) {
  DoChangeMesh(GV::AvatarPart_Cloth, name, abName, abFolderPath, callback);
}

void Avatar::ChangeGlasses(std::string_view name, std::string_view abName, std::string_view abFolderPath,
                           const AvatarChangeCallBack& callback) {
  DoChangeMesh(GV::AvatarPart_Glasses, name, abName, abFolderPath, callback);
}

void Avatar::ChangeMesh(std::string_view part, std::string_view name, std::string_view abName,
                        std::string_view abFolderPath, const AvatarChangeCallBack& callback) {
  DoChangeMesh(part, name, abName, abFolderPath, callback);
}

void Avatar::ChangeMaterial(std::string_view part, std::string_view name, std::string_view abName,
                            std::string_view abFolderPath, const AvatarChangeCallBack& callback) {
  DoChangeMaterial(part, name, abName, abFolderPath, callback);
}

void Avatar::ReleasePartMesh(PartCache& cache) {
  if (auto* dynamics = DynamicsOf(_baseModel.Get())) dynamics->DetachAvatarParts(cache._mesh.Get());
  if (cache._handOut.InstanceId() != 0) ResourceMgr::Instance().UnLoadResource(cache._handOut, TypeInts::GameObject);
  cache._handOut = ResObject();
  cache._mesh.Reset();
}

void Avatar::DoChangeMesh(std::string_view part, std::string_view name, std::string_view abName,
                          std::string_view abFolderPath, const AvatarChangeCallBack& callback) {
  if (!_baseModel) {
    ClientLog::Instance().LogError("DoChangeMesh Error:Avatar has not been inited! head name is:" + std::string(name));
    return;
  }
  ResourceMgr::Instance().LoadResourceAsync(
      name, TypeInts::GameObject,
      Guarded(TypeInts::GameObject,
              [part = std::string(part), callback](Avatar& self, const ResObject& obj) {
                engine::GameObject* instance = obj.gameObject();
                engine::GameObject* model = self._baseModel.Get();
                if (instance == nullptr || model == nullptr) {
                  // The base model went with its scene: nothing to put the piece on.
                  ResourceMgr::Instance().UnLoadResource(obj, TypeInts::GameObject);
                  return;
                }
                if (auto it = self._partCacheMap.find(part); it != self._partCacheMap.end()) {
                  PartCache& old = it->second;
                  self.ReleasePartMesh(old);
                  if (old._material) {
                    ResourceMgr::Instance().UnLoadResource(ResObject(old._material), TypeInts::Material);
                    old._material.reset();
                  }
                }
                // The piece keeps its template's pose relative to the base model.
                instance->transform()->SetParent(model->transform(), false);
                PartCache& cache = self._partCacheMap[part];
                cache._mesh = instance;
                cache._handOut = obj;
                cache._render = instance->GetComponentInChildren<engine::SkinnedMeshRenderer>();
                instance->AddComponent<engine::dynamics::DynamicsAvatarParts>();
                if (auto* dynamics = DynamicsOf(model)) dynamics->AttachAvatarParts(instance);
                if (callback) callback();
              }),
      abName, abFolderPath);
}

void Avatar::DoChangeMaterial(std::string_view part, std::string_view name, std::string_view abName,
                              std::string_view abFolderPath, const AvatarChangeCallBack& callback) {
  engine::GameObject* model = _baseModel.Get();
  if (model == nullptr) {
    ClientLog::Instance().LogError("ChangeMaterial Error:Avatar has not been inited! material name is:" +
                                   std::string(name));
    return;
  }
  engine::Handle<engine::SkinnedMeshRenderer> renderer;
  if (auto it = _partCacheMap.find(part); it != _partCacheMap.end()) renderer = it->second._render;
  if (!renderer) {
    if (engine::Transform* child = model->transform()->Find(part)) {
      renderer = child->gameObject()->GetComponent<engine::SkinnedMeshRenderer>();
    }
  }
  if (!renderer) return;
  ResourceMgr::Instance().LoadResourceAsync(
      name, TypeInts::Material,
      Guarded(TypeInts::Material,
              [part = std::string(part), renderer, callback](Avatar& self, const ResObject& obj) {
                if (auto it = self._partCacheMap.find(part); it != self._partCacheMap.end() && it->second._material) {
                  ResourceMgr::Instance().UnLoadResource(ResObject(it->second._material), TypeInts::Material);
                  it->second._material.reset();
                }
                std::shared_ptr<engine::Material> material = obj.As<engine::Material>();
                if (engine::SkinnedMeshRenderer* r = renderer.Get(); r != nullptr && material) {
                  self._partCacheMap[part]._material = material;
                  if (r->sharedMaterials.empty()) {
                    r->sharedMaterials.push_back(material);
                  } else {
                    r->sharedMaterials.front() = material;
                  }
                } else {
                  ClientLog::Instance().LogError("DoChangeMaterial but can`t get meshRender");
                  // Nobody will hold it: give it back at once.
                  ResourceMgr::Instance().UnLoadResource(obj, TypeInts::Material);
                }
                if (callback) callback();
              }),
      abName, abFolderPath);
}

engine::Routine Avatar::LoadTexture(std::string url, std::string part, std::string materialName) {
  std::weak_ptr<Life> weak = life_;
  // Downloaded and decoded on a worker.
  std::shared_ptr<engine::TextureRequest> request = engine::TextureRequest::Get(url);
  // A named awaitable: g++ 12 destroys a lambda temporary inside a co_await
  // expression twice.
  engine::WaitUntil downloaded{[request] { return request->isDone(); }};
  co_await std::move(downloaded);
  std::shared_ptr<engine::Texture2D> texture = request->texture();
  if (!texture) {
    ClientLog::Instance().LogError(request->undecodable() ? "LoadTexture Error " + request->error() : request->error());
    co_return;
  }
  std::shared_ptr<Life> life = weak.lock();
  if (!life) co_return;
  Avatar& self = *life->self;
  texture->SetName(url);
  engine::GameObject* model = self._baseModel.Get();
  if (model == nullptr) co_return;
  if (engine::Transform* child = model->transform()->Find(part)) {
    if (auto* renderer = child->gameObject()->GetComponent<engine::Renderer>()) {
      for (const auto& material : renderer->materials()) {
        if (material && material->Name().find(materialName) != std::string::npos) {
          material->SetMainTexture(texture);
          break;
        }
      }
    }
  }
  self.UpdateProgress();
}

void Avatar::ResetFaceShape() {
  shapList.clear();
  bonePosList.clear();
  boneRoaList.clear();
  bonePostList_1.fill(0.0f);
  boneRoaList_1.fill(0.0f);
  cacheOffset = engine::Vec3(0.0f);
}

void Avatar::OnRelease() {
  // Answers to requests made before this point are given back on arrival.
  ++life_->generation;
  _data.reset();
  if (cacheHeadMesh) {
    cacheHeadMesh->Invalidate();
    cacheHeadMesh.reset();
  }
  for (auto& [part, cache] : _partCacheMap) {
    if (cache._material) ResourceMgr::Instance().UnLoadResource(ResObject(cache._material), TypeInts::Material);
    ReleasePartMesh(cache);
  }
  _partCacheMap.clear();
  if (baseModelHandOut_.InstanceId() != 0) {
    ResourceMgr::Instance().UnLoadResource(baseModelHandOut_, TypeInts::GameObject);
  }
  baseModelHandOut_ = ResObject();
  _baseModel.Reset();
  // The skin shader is a counted hand-out too.
  if (cacheShader) {
    ResourceMgr::Instance().UnLoadResource(ResObject(cacheShader), TypeInts::Shader);
    cacheShader.reset();
  }
  ResetFaceShape();
  _loadFinishCallBack = AvatarLoadFinishCallBack();
  for (std::shared_ptr<engine::Texture2D>* t : {&cacheHeadFaceTexture, &cacheHeadBodyTexture, &cacheBodyBodyTexture}) {
    if (*t) {
      (*t)->Invalidate();
      t->reset();
    }
  }
}

}  // namespace tavo
