#include "avatar_scenes/CreatePlayerMgr.h"

#include "avatar_scenes/CreatePlayerPanel.h"
#include "avatar_scenes/Player.h"
#include "avatar_scenes/PlayerModel.h"
#include "avatar_scenes/PlayerRotate.h"
#include "core/EventMgr.h"
#include "core/GlobalFunction.h"
#include "engine/assets/camera.h"
#include "engine/scene.h"
#include "engine/tween/tween.h"
#include "frame/AppBridge.h"
#include "frame/ClientLog.h"
#include "frame/MessageClass.h"
#include "scenes/UIManager.h"

namespace tavo {

CreatePlayerMgr::CreatePlayerMgr() = default;
CreatePlayerMgr::~CreatePlayerMgr() = default;

void CreatePlayerMgr::FindCapsule(std::string_view name, std::string_view missingChild,
                                  std::string_view missingCapsule, engine::Handle<engine::GameObject>& capsule,
                                  engine::Handle<engine::GameObject>& down, engine::Handle<engine::Animator>& animator) {
  capsule = engine::GameObject::Find(name);
  if (!capsule) {
    ClientLog::Instance().LogError(missingCapsule);
    return;
  }
  engine::Transform* child = capsule->transform()->Find("Capsule_down");
  if (child == nullptr) {
    ClientLog::Instance().LogError(missingChild);
  } else {
    down = child->gameObject();
  }
  animator = capsule->GetComponent<engine::Animator>();
}

void CreatePlayerMgr::OnLoadAllFinishCallBack(const LoadScene& loadScene) {
  ClientLog::Instance().Log("CreatePlayerMgr.OnLoadAllFinishCallBack " + loadScene.scene);
  ++sceneGeneration_;
  FindCapsule("Capsule_skin", "OnLoadAllFinishCallBack transform1 is null",
              "OnLoadAllFinishCallBack m_CapsuleObj is null", m_CapsuleObj, m_CapsuleDownObj, m_Animator1);
  FindCapsule("Capsule_skin_back", "OnLoadAllFinishCallBack transform2 is null",
              "OnLoadAllFinishCallBack m_CapsuleBackObj is null", m_CapsuleBackObj, m_CapsuleDownBackObj, m_Animator2);
  m_Bg_WhiteObj = engine::GameObject::Find("BG_White");
  m_Bg_BlackObj = engine::GameObject::Find("BG_Black");
  m_HideFemaleObj = engine::GameObject::Find("HideFemale");
  engine::GameObject* cameraPoint = engine::GameObject::Find("cameraPoint");
  m_CameraPoint = cameraPoint != nullptr ? cameraPoint->transform() : nullptr;
  engine::GameObject* characterPoint = engine::GameObject::Find("characterPoint");
  m_CharactorPoint = characterPoint != nullptr ? characterPoint->transform() : nullptr;
  UpdateSceneOptions(loadScene);
  OpenPanel();
  LoadPlayerModle();
}

void CreatePlayerMgr::UpdateSceneOptions(const LoadScene& loadScene) {
  ClientLog& log = ClientLog::Instance();
  if (!loadScene.options) {
    log.LogError("UpdateSceneOptions options is null");
    return;
  }
  const SceneOptions& options = *loadScene.options;
  log.Log("LoadScene 传过来的数据：interfaceStyle " + options.interfaceStyle);
  log.Log("LoadScene 传过来的数据：barcodeURL " + options.barcodeURL);
  const bool light = options.interfaceStyle == "light";
  GlobalFunction::SetActive(m_Bg_WhiteObj.Get(), light);
  GlobalFunction::SetActive(m_Bg_BlackObj.Get(), !light);
  if (!options.barcodeURL.empty()) StartBarcodeDownload(options.barcodeURL);
}

void CreatePlayerMgr::OpenPanel() {
  const engine::Scene* scene = engine::SceneManager::ActiveScene();
  std::string sceneName = scene != nullptr ? scene->Name() : std::string();
  UIManager::Instance().OpenPanel(EnumUIType::CREATEPLAYER, [sceneName](engine::GameObject* panel) {
    CreatePlayerPanel* component = panel->GetComponent<CreatePlayerPanel>();
    if (component == nullptr) component = panel->AddComponent<CreatePlayerPanel>();
    component->BindScene(sceneName);
  });
}

void CreatePlayerMgr::LoadPlayerModle() {
  if (m_CapsuleObj && PlayerModel::Instance().PlayerURLs) LoadModle();
}

void CreatePlayerMgr::LoadModle() {
  const PlayerModel& model = PlayerModel::Instance();
  // One avatar, reused: a second description replaces the first one's model.
  if (!playerAvatar) playerAvatar = std::make_unique<Avatar>();
  ClearPlayerModle();
  const std::vector<std::string>* urls = model.PlayerURLs ? &*model.PlayerURLs : nullptr;
  playerAvatar->LoadModel(urls, model.PlayerMaterialName, model.PlayerDecorationURL,
                          AvatarLoadFinishCallBack::FromCallable([this](const ParamData*) { OnModelLoaded(); }),
                          nullptr);
}

void CreatePlayerMgr::OnModelLoaded() {
  engine::GameObject* model = playerAvatar ? playerAvatar->_baseModel.Get() : nullptr;
  if (model == nullptr) return;
  playerModle = model;
  if (engine::Transform* point = m_CharactorPoint.Get()) {
    model->transform()->SetParent(point, false);
    model->transform()->SetLocalEulerAngles(engine::Vec3(0.0f, -180.0f, 0.0f));
  } else {
    ClientLog::Instance().LogError("LoadModle m_CharactorPoint is null");
  }
  CatchFace* face = model->AddComponent<CatchFace>();
  if (!PlayerModel::Instance().PlayerId.empty()) face->SetLifeSeed(PlayerModel::Instance().PlayerId);
  m_CatchFace = face;
  faceTarget_.Bind(face);
  model->AddComponent<Player>()->PlayIdleAnimator(PlayerModel::Instance().PlayerSex);
  model->AddComponent<PlayerRotate>();
  GlobalFunction::SetActive(m_HideFemaleObj.Get(), false);
  DoBoom();
  CameraMove();
  EventMgr::Instance().FireEvent(EEventType::CREATEPLAYERLOADDOWN);
}

void CreatePlayerMgr::DoBoom() {
  ClientLog& log = ClientLog::Instance();
  if (engine::Animator* a = m_Animator1.Get()) {
    a->Play(kOpenState);
  } else {
    log.LogError("DoBoom m_Animator1 is null");
  }
  if (engine::Animator* a = m_Animator2.Get()) {
    a->Play(kOpenState);
  } else {
    log.LogError("DoBoom m_Animator2 is null");
  }
  AppBridge::sendMessageToAvatarAppAndro(OutgoingText::kCreatePlayerOk);
}

void CreatePlayerMgr::CameraMove() {
  engine::Transform* point = m_CameraPoint.Get();
  if (point == nullptr) {
    ClientLog::Instance().LogError("CameraMove m_CameraPoint is null");
    return;
  }
  engine::Camera* camera = engine::Camera::Main();
  if (camera == nullptr) {
    ClientLog::Instance().LogError("CameraMove the main camera is null");
    return;
  }
  engine::Transform* t = camera->transform();
  engine::tween::DOMove(t, point->Position(), kCameraMoveSeconds, engine::tween::Ease::InOutCirc);
  engine::tween::DORotateQuaternion(t, point->Rotation(), kCameraMoveSeconds, engine::tween::Ease::InOutCirc);
}

void CreatePlayerMgr::OnClickOk() { AppBridge::sendMessageToAvatarAppAndro(OutgoingText::kCreatePlayerOk); }

void CreatePlayerMgr::OnClickCancle() {
  if (playerAvatar) playerAvatar->OnRelease();
  ClearPlayerModle();
  AppBridge::sendMessageToAvatarAppAndro(OutgoingText::kCreatePlayerCancel);
}

void CreatePlayerMgr::TryCatchPlayerFace(std::shared_ptr<const CatchFaceData> faceCatch) {
  faceTarget_.TryCatch(std::move(faceCatch));
}

void CreatePlayerMgr::ClearPlayerModle() {
  faceTarget_.Unbind();
  m_CatchFace.Reset();
  playerModle.Reset();
}

void CreatePlayerMgr::OnRelease() {
  ++sceneGeneration_;
  if (playerAvatar) {
    playerAvatar->OnRelease();
    playerAvatar.reset();
  }
  ClearPlayerModle();
  m_CapsuleObj.Reset();
  m_CapsuleBackObj.Reset();
  m_CapsuleDownObj.Reset();
  m_CapsuleDownBackObj.Reset();
  m_Bg_WhiteObj.Reset();
  m_Bg_BlackObj.Reset();
  m_HideFemaleObj.Reset();
  m_CameraPoint.Reset();
  m_CharactorPoint.Reset();
  m_Animator1.Reset();
  m_Animator2.Reset();
}

}  // namespace tavo
