// The avatar viewer ("avatarplayer"): the user's avatar alone on its anchor,
// turned by dragging, its clothes changed by the host (message 1010).
//
// Ownership: the manager owns its Avatar (made on first use, reused) and
// releases it in OnRelesase. Main thread, except TryCatchPlayerFace.
#pragma once

#include <memory>
#include <string_view>

#include "avatar/Avatar.h"
#include "avatar/CatchFace.h"
#include "avatar/CatchFaceTarget.h"
#include "avatar_scenes/PlayerRotate.h"
#include "engine/object.h"
#include "frame/MessageRecords.h"
#include "frame/Singleton.h"

namespace tavo {

class AvatarMgr : public Singleton<AvatarMgr> {
 public:
  AvatarMgr();
  ~AvatarMgr() override;

  std::unique_ptr<Avatar> m_PlayerAvatar;
  engine::Handle<CatchFace> m_CatchFace;
  engine::Handle<PlayerRotate> m_PlayerRotate;

  // Host message 1010: new clothes for the shown avatar, then its rotation reset.
  void UpdateAvatar(const AvatarInfo& avatarInfo);
  // The viewer scene's resources are in place (scene switcher): LoadModle.
  void OnResLoaded();
  // The switch to the viewer has finished: "BG_Black" hidden for a light
  // interfaceStyle, "BG_White" otherwise.
  void OnLoadAllFinishCallBack(const LoadScene& loadScene);
  // Builds the avatar from PlayerModel and stands it on its anchor.
  void LoadModle();
  // The cloth's material `name`: from bundle "avatarmaterial" when `_abPath`
  // is empty, else from bundle `name` in the folder `_abPath`.
  void ChangeMaterial(std::string_view name, std::string_view _abPath);
  // The head or hair part `name`, from bundle `name`, default folder.
  void ChangeHead(std::string_view name);
  void ChangeHair(std::string_view name);
  // Makes sure the model carries a PlayerRotate (kept as m_PlayerRotate).
  void RotatePlayerMode(engine::GameObject* playerModel);
  // Face data for the viewer's avatar; dropped while none is shown. Any thread.
  void TryCatchPlayerFace(std::shared_ptr<const CatchFaceData> faceCatch);
  // Releases and forgets the avatar and its components.
  void OnRelesase();

 private:
  void OnModelLoaded();

  CatchFaceTarget faceTarget_;
};

}  // namespace tavo
