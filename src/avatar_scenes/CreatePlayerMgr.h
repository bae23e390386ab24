// The avatar creator ("Sapsule"): the user's new avatar appears out of a
// capsule.
//
// When the scene has loaded, the capsule, background and anchor objects are
// found by name and the host's options applied (background, barcode texture);
// once both the scene and the user's description (host message 1005, in
// PlayerModel) are there, in either order, the avatar is built, stood on
// "characterPoint", the capsule opens, the host hears 2000, the camera moves
// to "cameraPoint", and the creator panel shows its buttons.
//
// Ownership: the manager owns its Avatar (reused across loads) and releases
// it in OnRelease and OnClickCancle; the scene references are handles. Main
// thread, except TryCatchPlayerFace (any thread).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "avatar/Avatar.h"
#include "avatar/CatchFace.h"
#include "avatar/CatchFaceTarget.h"
#include "engine/assets/animator.h"
#include "engine/game_object.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "engine/transform.h"
#include "frame/MessageRecords.h"
#include "frame/Singleton.h"

namespace tavo {

class CreatePlayerMgr : public Singleton<CreatePlayerMgr> {
 public:
  static constexpr std::string_view kOpenState = "ani002";
  static constexpr float kCameraMoveSeconds = 0.4f;

  CreatePlayerMgr();
  ~CreatePlayerMgr() override;

  // The URL given by host message 1001.
  std::string m_LoadPlayerURL;

  // The avatar being shown, or none; its model, and the face on the model.
  std::unique_ptr<Avatar> playerAvatar;
  engine::Handle<engine::GameObject> playerModle;
  engine::Handle<CatchFace> m_CatchFace;

  // Scene references, found when the scene has loaded.
  engine::Handle<engine::GameObject> m_CapsuleObj;          // "Capsule_skin"
  engine::Handle<engine::GameObject> m_CapsuleBackObj;      // "Capsule_skin_back"
  engine::Handle<engine::GameObject> m_CapsuleDownObj;      // its child "Capsule_down"
  engine::Handle<engine::GameObject> m_CapsuleDownBackObj;  // the back's child "Capsule_down"
  engine::Handle<engine::GameObject> m_Bg_WhiteObj;         // "BG_White"
  engine::Handle<engine::GameObject> m_Bg_BlackObj;         // "BG_Black"
  engine::Handle<engine::GameObject> m_HideFemaleObj;       // "HideFemale"
  engine::Handle<engine::Transform> m_CameraPoint;          // "cameraPoint"
  engine::Handle<engine::Transform> m_CharactorPoint;       // "characterPoint"
  engine::Handle<engine::Animator> m_Animator1;             // the front capsule's animator
  engine::Handle<engine::Animator> m_Animator2;             // the back capsule's animator

  // The scene's finish callback: finds the scene objects, applies the
  // options, opens the creator panel, builds the avatar if its description
  // is there.
  void OnLoadAllFinishCallBack(const LoadScene& loadScene);
  // Background by interfaceStyle ("light": white, anything else: black);
  // a non-empty barcodeURL is downloaded onto "_IDTexture" of material 1 of
  // both "Capsule_down" objects.
  void UpdateSceneOptions(const LoadScene& loadScene);
  // Host message 1005, and the scene's finish: builds the avatar once the
  // capsule was found and the description is there.
  void LoadPlayerModle();
  // Builds the avatar from PlayerModel.
  void LoadModle();
  // Opens the capsule ("ani002" on both animators) and sends 2000.
  void DoBoom();
  // Moves and turns the main camera to "cameraPoint" over 0.4 s.
  void CameraMove();
  // The confirm button: sends 2000.
  void OnClickOk();
  // The cancel button: releases the avatar and sends 2001.
  void OnClickCancle();
  // Face data for the creator's avatar; dropped while none is shown. Any thread.
  void TryCatchPlayerFace(std::shared_ptr<const CatchFaceData> faceCatch);
  // Drops the avatar and every scene reference.
  void OnRelease();
  // Forgets the model and its face.
  void ClearPlayerModle();

  // True while an avatar is shown (its load finished and it was not released).
  bool IsPlayerShown() const { return static_cast<bool>(playerModle); }

 private:
  void OnModelLoaded();
  void FindCapsule(std::string_view name, std::string_view missingChild, std::string_view missingCapsule,
                   engine::Handle<engine::GameObject>& capsule, engine::Handle<engine::GameObject>& down,
                   engine::Handle<engine::Animator>& animator);
  void StartBarcodeDownload(const std::string& url);
  engine::Routine DownloadBarcode(std::string url, uint64_t generation);
  void OpenPanel();

  CatchFaceTarget faceTarget_;
  // Counts the scene loads and releases, so a late barcode download is
  // applied to the scene it was asked for only.
  uint64_t sceneGeneration_ = 0;
};

}  // namespace tavo
