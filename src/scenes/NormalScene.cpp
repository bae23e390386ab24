#include "scenes/NormalScene.h"

#include "frame/AppBridge.h"
#include "frame/MessageClass.h"
#include "scenes/ProfileMgr.h"

namespace tavo {

NormalScene::NormalScene(std::string name, std::shared_ptr<NormalClass> obj, std::string url)
    : BaseScene(std::move(name), std::move(obj), std::move(url)) {
  SetProgressConfig(ESceneProcess::ONCURSCENEINITING, 0.2f);
  SetProgressConfig(ESceneProcess::LOADLOADINGSCENE, 0.2f);
  SetProgressConfig(ESceneProcess::LOADNEWSCENE, 0.5f);
  SetProgressConfig(ESceneProcess::LOADINGNEWDATA, 0.1f);
}

void NormalScene::OnPreSceneExit(std::function<void()> callBack) {
  if (callBack) callBack();
}

void NormalScene::OnSceneResStartLoad() {
  if (_data && _data->SceneResStartCallBack) _data->SceneResStartCallBack();
}

void NormalScene::OnSceneResLoaded() {
  if (!_data) return;
  if (_data->ResLoaded) _data->ResLoaded();
  ProfileMgr::Instance().InitProfile();
  _dataProgress = 1.0f;
}

void NormalScene::OnFinish() {
  if (!_data) return;
  if (_data->FinishCallBack) _data->FinishCallBack();
  AppBridge::sendMessageToAvatarAppAndro(OutgoingText::kLoadSceneFinish);
}

}  // namespace tavo
