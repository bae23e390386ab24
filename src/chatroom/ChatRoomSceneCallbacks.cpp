// The chat room manager's part in the scene switch: the room's points and
// camera once its resources are in place, its panel once the switch is done.
#include "avatar/CatchFaceMgr.h"
#include "chatroom/CameraPointToRay.h"
#include "chatroom/ChatRoomMgrImpl.h"
#include "chatroom/ChatRoomPanel.h"
#include "engine/assets/camera.h"
#include "engine/game_object.h"
#include "scenes/UIManager.h"

namespace tavo {
namespace {

constexpr int kPointCount = 6;

engine::Transform* FindPoint(const std::string& name) {
  engine::GameObject* g = engine::GameObject::Find(name);
  return g != nullptr ? g->transform() : nullptr;
}

}  // namespace

using chatroom::kSeatPrefix;
using chatroom::Log;
using chatroom::Numbered;

// Close-up and group camera points go straight to the camera component, while photo and seat
// points are kept by number for JoinPlayPoseAnimation and BackToSeat. Without a main camera only
// the camera points are lost; both maps and the photo flag are still filled in.
void ChatRoomMgr::OnResLoaded() {
  Log().Log("我是聊天资源场景加载完的回调");
  CatchFaceMgr::Instance().SceneName.store(ESceneName::CHARROOMSCENE, std::memory_order_release);
  SceneLoadDown(true);

  CameraPointToRay* camera = nullptr;
  if (engine::Camera* main = engine::Camera::Main()) {
    engine::GameObject* object = main->gameObject();
    camera = object->GetComponent<CameraPointToRay>();
    if (camera == nullptr) camera = object->AddComponent<CameraPointToRay>();
    camera->Init();
  } else {
    Log().LogError("ChatRoomMgr: the chat room has no main camera");
  }

  for (int i = 1; i <= kPointCount; ++i) {
    // A single point serves both sexes, so its pose is passed twice and the separate pair is not
    // looked up. For i = 2 the names are "Point02_Camera", then "Point02_Camera_m" and
    // "Point02_Camera_f".
    if (engine::Transform* both = FindPoint(Numbered("Point0", i, "_Camera"))) {
      Log().Log("没有新资源，容错走老资源");
      if (camera != nullptr) {
        camera->SetCameraPoint(both->Position(), both->EulerAngles(), both->Position(), both->EulerAngles());
      }
      continue;
    }
    Log().Log("新资源，根据性别设置特写坐标和角度");
    engine::Transform* male = FindPoint(Numbered("Point0", i, "_Camera_m"));
    engine::Transform* female = FindPoint(Numbered("Point0", i, "_Camera_f"));
    // Half a pair is not used: both points must exist before either is passed on.
    if (male != nullptr && female != nullptr && camera != nullptr) {
      camera->SetCameraPoint(male->Position(), male->EulerAngles(), female->Position(), female->EulerAngles());
    }
  }
  for (int i = 1; i <= kPointCount; ++i) {
    // A point the scene lacks adds no entry, so readers of these maps must expect gaps in 1 to 6.
    if (engine::Transform* photo = FindPoint(Numbered("Photo0", i))) m_PhotoPosPointDics[i] = photo;
    if (engine::Transform* seat = FindPoint(Numbered(kSeatPrefix, i))) m_SeatPointDics[i] = seat;
  }
  if (engine::Transform* photoCamera = FindPoint("Photo_Camera01")) {
    // Set even without a camera component; JoinPlayPoseAnimation fires its begin event only when
    // this is true.
    m_IsPhotoCamera = true;
    if (camera != nullptr) camera->SetPhotoCameraPoint(photoCamera->Position(), photoCamera->EulerAngles());
  }
}

void ChatRoomMgr::OnLoadAllFinishCallBack() {
  Log().Log("我是聊天多有资源包含场景数据等完成的回调");
  // The panel belongs to this room: it closes when the room's camera goes.
  engine::Camera* main = engine::Camera::Main();
  // With no main camera the handle is empty, and SetRoom then closes the panel as soon as it
  // opens.
  const engine::Handle<engine::Component> room(main != nullptr ? main->gameObject()->GetComponent<CameraPointToRay>()
                                                               : nullptr);
  // The callback keeps the handle by value, so a camera destroyed before the panel opens reads as
  // null there.
  UIManager::Instance().OpenPanel(EnumUIType::CHATROOM, [room](engine::GameObject* panel) {
    ChatRoomPanel* component = panel->GetComponent<ChatRoomPanel>();
    if (component == nullptr) component = panel->AddComponent<ChatRoomPanel>();
    component->SetRoom(room.Get());
  });
}

}  // namespace tavo
