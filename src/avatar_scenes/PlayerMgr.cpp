#include "avatar_scenes/PlayerMgr.h"

#include "avatar_scenes/PlayerModel.h"
#include "avatar_scenes/ViewerModel.h"

namespace tavo {

PlayerMgr::PlayerMgr() = default;
PlayerMgr::~PlayerMgr() = default;

void PlayerMgr::OnResLoaded() { LoadModle(); }

void PlayerMgr::LoadModle() {
  const PlayerModel& model = PlayerModel::Instance();
  if (!PlayerAvatar) PlayerAvatar = std::make_unique<Avatar>();
  faceTarget_.Unbind();
  const std::vector<std::string>* urls = model.PlayerURLs ? &*model.PlayerURLs : nullptr;
  PlayerAvatar->LoadModel(urls, model.PlayerMaterialName, model.PlayerDecorationURL,
                          AvatarLoadFinishCallBack::FromCallable([this](const ParamData*) { OnModelLoaded(); }),
                          nullptr);
}

void PlayerMgr::OnModelLoaded() {
  engine::GameObject* model = PlayerAvatar ? PlayerAvatar->_baseModel.Get() : nullptr;
  if (model == nullptr) return;
  CatchFace* face = SetUpViewerModel(model, PlayerModel::Instance().PlayerSex);
  m_CatchFace = face;
  faceTarget_.Bind(face);
}

void PlayerMgr::TryCatchPlayerFace(std::shared_ptr<const CatchFaceData> faceCatch) {
  faceTarget_.TryCatch(std::move(faceCatch));
}

void PlayerMgr::OnRelesase() {
  faceTarget_.Unbind();
  m_CatchFace.Reset();
  if (PlayerAvatar) PlayerAvatar->OnRelease();
}

}  // namespace tavo
