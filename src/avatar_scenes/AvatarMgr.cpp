#include "avatar_scenes/AvatarMgr.h"

#include "avatar_scenes/PlayerModel.h"
#include "avatar_scenes/ViewerModel.h"
#include "core/GlobalFunction.h"
#include "core/GlobalValue.h"
#include "engine/json/write.h"
#include "frame/ClientLog.h"

namespace tavo {

AvatarMgr::AvatarMgr() = default;
AvatarMgr::~AvatarMgr() = default;

void AvatarMgr::OnResLoaded() { LoadModle(); }

void AvatarMgr::OnLoadAllFinishCallBack(const LoadScene& loadScene) {
  if (!loadScene.options) return;
  const char* hidden = loadScene.options->interfaceStyle == "light" ? "BG_Black" : "BG_White";
  GlobalFunction::SetActive(engine::GameObject::Find(hidden), false);
}

void AvatarMgr::LoadModle() {
  const PlayerModel& model = PlayerModel::Instance();
  if (!m_PlayerAvatar) m_PlayerAvatar = std::make_unique<Avatar>();
  faceTarget_.Unbind();
  const std::vector<std::string>* urls = model.PlayerURLs ? &*model.PlayerURLs : nullptr;
  m_PlayerAvatar->LoadModel(urls, model.PlayerMaterialName, model.PlayerDecorationURL,
                            AvatarLoadFinishCallBack::FromCallable([this](const ParamData*) { OnModelLoaded(); }),
                            nullptr);
}

void AvatarMgr::OnModelLoaded() {
  engine::GameObject* model = m_PlayerAvatar ? m_PlayerAvatar->_baseModel.Get() : nullptr;
  if (model == nullptr) return;
  const int32_t sex = PlayerModel::Instance().PlayerSex;
  RotatePlayerMode(model);
  CatchFace* face = SetUpViewerModel(model, sex);
  m_CatchFace = face;
  faceTarget_.Bind(face);
}

void AvatarMgr::RotatePlayerMode(engine::GameObject* playerModel) {
  if (playerModel == nullptr) return;
  PlayerRotate* rotate = playerModel->GetComponent<PlayerRotate>();
  if (rotate == nullptr) rotate = playerModel->AddComponent<PlayerRotate>();
  m_PlayerRotate = rotate;
}

void AvatarMgr::UpdateAvatar(const AvatarInfo& avatarInfo) {
  ClientLog& log = ClientLog::Instance();
  if (log.CanOutputLog()) log.Log("AvatarMgr.UpdateAvatar " + engine::json::Write(avatarInfo));
  ChangeMaterial(avatarInfo.material, avatarInfo.decorationURL);
  if (PlayerRotate* rotate = m_PlayerRotate.Get()) rotate->ResetRotate();
}

void AvatarMgr::ChangeMaterial(std::string_view name, std::string_view _abPath) {
  if (!m_PlayerAvatar) return;
  const std::string_view bundle = _abPath.empty() ? GlobalValue::AvatarMaterialBundle : name;
  m_PlayerAvatar->ChangeMaterial(GlobalValue::AvatarPart_Cloth, name, bundle, _abPath, {});
}

void AvatarMgr::ChangeHead(std::string_view name) {
  if (m_PlayerAvatar) m_PlayerAvatar->ChangeHead(name, name, {}, {});
}

void AvatarMgr::ChangeHair(std::string_view name) {
  if (m_PlayerAvatar) m_PlayerAvatar->ChangeHair(name, name, {}, {});
}

void AvatarMgr::TryCatchPlayerFace(std::shared_ptr<const CatchFaceData> faceCatch) {
  faceTarget_.TryCatch(std::move(faceCatch));
}

void AvatarMgr::OnRelesase() {
  faceTarget_.Unbind();
  if (m_PlayerAvatar) {
    m_PlayerAvatar->OnRelease();
    m_PlayerAvatar.reset();
  }
  m_CatchFace.Reset();
  m_PlayerRotate.Reset();
}

}  // namespace tavo
