#include "avatar_scenes/ViewerModel.h"

#include <string>

#include "avatar/CatchFace.h"
#include "avatar_scenes/Player.h"
#include "avatar_scenes/PlayerModel.h"
#include "core/GlobalValue.h"
#include "frame/ClientLog.h"

namespace tavo {

CatchFace* SetUpViewerModel(engine::GameObject* model, int32_t sex) {
  const std::string_view anchorName = sex == 2 ? GlobalValue::Avaterfemale : GlobalValue::Avatermale;
  if (engine::GameObject* anchor = engine::GameObject::Find(anchorName)) {
    engine::Transform* t = model->transform();
    t->SetParent(anchor->transform(), false);
    t->localPosition = engine::Vec3(0.0f);
    t->SetLocalEulerAngles(engine::Vec3(0.0f));
  } else {
    ClientLog::Instance().LogError("LoadModle " + std::string(anchorName) + " is null");
  }
  CatchFace* face = model->AddComponent<CatchFace>();
  if (!PlayerModel::Instance().PlayerId.empty()) face->SetLifeSeed(PlayerModel::Instance().PlayerId);
  model->AddComponent<Player>()->PlayIdleAnimator(sex);
  return face;
}

}  // namespace tavo
