// The scene every logical scene of the module is: its data is ready at once,
// it leaves the old scene at once, and it runs the scene manager's callbacks
// (NormalClass) when its resources start loading, when they are in place and
// when the switch has finished. The finish also tells the host that loading
// is complete (message 2003), once per finished switch.
#pragma once

#include "scenes/BaseScene.h"

namespace tavo {

class NormalScene final : public BaseScene {
 public:
  // Weights: ONCURSCENEINITING 0.2, LOADLOADINGSCENE 0.2, LOADNEWSCENE 0.5,
  // LOADINGNEWDATA 0.1 (a finished switch totals 1).
  NormalScene(std::string name, std::shared_ptr<NormalClass> obj, std::string url);

  bool IsInitDataComplete() override { return true; }
  void OnPreSceneExit(std::function<void()> callBack) override;
  void OnDestroyScene() override {}
  std::string GetSceneName() override { return m_sceneName; }
  void OnSceneResStartLoad() override;
  // ResLoaded, then the render quality profile, then the data counts as complete.
  void OnSceneResLoaded() override;
  void OnNewSceneLoaded() override {}
  // FinishCallBack, then message 2003 to the host.
  void OnFinish() override;
};

}  // namespace tavo
