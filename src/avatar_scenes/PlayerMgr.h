// The chat player viewer ("chatplayer"): the user's own avatar alone on its
// anchor, its face following the host's tracking data.
//
// Ownership: the manager owns its Avatar (made on first use and kept for
// reuse); OnRelesase releases what it holds. Main thread, except
// TryCatchPlayerFace.
#pragma once

#include <memory>

#include "avatar/Avatar.h"
#include "avatar/CatchFace.h"
#include "avatar/CatchFaceTarget.h"
#include "engine/object.h"
#include "frame/MessageRecords.h"
#include "frame/Singleton.h"

namespace tavo {

class PlayerMgr : public Singleton<PlayerMgr> {
 public:
  PlayerMgr();
  ~PlayerMgr() override;

  std::unique_ptr<Avatar> PlayerAvatar;
  engine::Handle<CatchFace> m_CatchFace;

  // The viewer scene's resources are in place (scene switcher): LoadModle.
  void OnResLoaded();
  // Builds the avatar from PlayerModel and stands it on its anchor.
  void LoadModle();
  // Face data for the viewer's avatar; dropped while none is shown. Any thread.
  void TryCatchPlayerFace(std::shared_ptr<const CatchFaceData> faceCatch);
  // Releases the avatar (the object is kept for reuse).
  void OnRelesase();

 private:
  void OnModelLoaded();

  CatchFaceTarget faceTarget_;
};

}  // namespace tavo
