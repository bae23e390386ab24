// The avatar creator ("Sapsule").
#pragma once

#include <string>

#include "frame/MessageRecords.h"
#include "frame/Singleton.h"

namespace tavo {

class CreatePlayerMgr : public Singleton<CreatePlayerMgr> {
 public:
  // The URL given by host message 1001.
  std::string m_LoadPlayerURL;

  // Builds the avatar once both the scene and the user's description are there.
  void LoadPlayerModle();
  // The switch to the creator has finished, for this request (scene switcher).
  void OnLoadAllFinishCallBack(const LoadScene& loadScene);
};

}  // namespace tavo
