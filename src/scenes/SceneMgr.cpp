#include "scenes/SceneMgr.h"

#include <array>
#include <charconv>

#include "core/MainLoopScript.h"
#include "engine/application.h"
#include "engine/async_operation.h"
#include "engine/game_object.h"
#include "engine/memory.h"
#include "engine/scene.h"
#include "frame/ClientLog.h"
#include "scenes/FindUICamera.h"
#include "scenes/ProfileMgr.h"
#include "scenes/SceneMgrImpl.h"
#include "scenes/UIManager.h"

namespace tavo {
namespace {

constexpr std::string_view kEmptyScene = "EmptyScene";
constexpr float kDataComplete = 0.99999f;

constexpr std::array<std::string_view, 4> kSceneryRooms = {"chatroom_f_01_4", "chatroom_m_01_4",
                                                            "cheatroom_f_01_6", "cheatroom_m_01_6"};

std::string SecondsText(double seconds) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), static_cast<float>(seconds));
  return std::string(buffer, result.ptr);
}

}  // namespace

SceneMgr::SceneMgr() : impl_(std::make_unique<Impl>()) {}
SceneMgr::~SceneMgr() = default;

std::string SceneMgr::CurrentSceneName() const {
  return impl_->_curScene ? impl_->_curScene->GetSceneName() : std::string();
}

const std::shared_ptr<BaseScene>& SceneMgr::CurrentScene() const { return impl_->_curScene; }

void SceneMgr::StartSwitch(const std::shared_ptr<BaseScene>& scene) {
  Impl& m = *impl_;
  if (m._curScene && m._curScene->GetSceneName() == scene->GetSceneName()) {
    ClientLog::Instance().LogError("在当前场景，不允许再次切入");
    return;
  }
  m._preScene = m._curScene;
  m._curScene = scene;
  m._sceneLoad = scene->CreateSceneLoad();
  m_SceneProcess = ESceneProcess::WAITLOADINGPANEL;
  m._loadingStartTime = engine::Application::RealtimeSinceStartup();
  m.preSceneExitAsked = false;
  ++m.serial;
  m.CancelDescription();
  MainLoopScript::AddUpdateHandler(EUpdatePriority::Realtime, UpdateHandler(this, &SceneMgr::Update));
}

void SceneMgr::Update(float) {
  Impl& m = *impl_;
  // Held for the step: a callback may start or release a switch.
  const std::shared_ptr<BaseScene> cur = m._curScene;
  const std::shared_ptr<BaseScene> pre = m._preScene;
  const std::shared_ptr<BaseSceneLoad> load = m._sceneLoad;
  const uint64_t serial = m.serial;
  const bool running = cur && load;
  switch (running ? m_SceneProcess : ESceneProcess::UNKNOWN) {
    case ESceneProcess::WAITLOADINGPANEL:
      cur->OnProgress(0.0f);
      m_SceneProcess = ESceneProcess::STARTPRESCENEEXIT;
      break;
    case ESceneProcess::STARTPRESCENEEXIT:
      if (pre && pre->IsActive()) pre->OnSceneExit();
      m_SceneProcess = ESceneProcess::ONCURSCENEINIT;
      break;
    case ESceneProcess::ONCURSCENEINIT:
      m_SceneProcess = ESceneProcess::ONCURSCENEINITING;
      break;
    case ESceneProcess::ONCURSCENEINITING:
      cur->SetProgressValue(ESceneProcess::ONCURSCENEINITING, 1.0f);
      if (cur->IsInitDataComplete()) {
        cur->SetProgressValue(ESceneProcess::ONCURSCENEINITING, 1.0f);
        m_SceneProcess = ESceneProcess::ONCURSCENEDOPRESCENEEXIT;
      }
      break;
    case ESceneProcess::ONCURSCENEDOPRESCENEEXIT:
      // Asked once; the state moves on when the scene calls back.
      if (!m.preSceneExitAsked) {
        m.preSceneExitAsked = true;
        cur->OnPreSceneExit([this, serial] {
          if (serial == impl_->serial && m_SceneProcess == ESceneProcess::ONCURSCENEDOPRESCENEEXIT) {
            m_SceneProcess = ESceneProcess::STARTLOADINGSCENE;
          }
        });
      }
      break;
    case ESceneProcess::STARTLOADINGSCENE:
      load->StartLoadingScene(*cur);
      m_SceneProcess = ESceneProcess::LOADLOADINGSCENE;
      break;
    case ESceneProcess::LOADLOADINGSCENE:
      cur->SetProgressValue(ESceneProcess::LOADLOADINGSCENE, load->GetLoadingSceneProgress());
      if (load->IsLoadingSceneReady()) m_SceneProcess = ESceneProcess::RELEASEPRESCENE;
      break;
    case ESceneProcess::RELEASEPRESCENE:
      // Memory goes back as objects are destroyed; what the allocator keeps of
      // it goes back to the system here.
      if (pre) pre->OnDestroyScene();
      engine::ReclaimMemory();
      m_SceneProcess = ESceneProcess::PRELOADNEWSCENE;
      break;
    case ESceneProcess::PRELOADNEWSCENE:
      cur->OnSceneResStartLoad();
      load->StartPreLoadNewScene(cur);
      m_SceneProcess = ESceneProcess::LOADNEWSCENE;
      break;
    case ESceneProcess::LOADNEWSCENE:
      cur->SetProgressValue(ESceneProcess::LOADNEWSCENE, load->GetNewSceneLoadProgress());
      if (load->IsNewSceneLoadReady()) {
        cur->SetActive(true);
        cur->OnSceneResLoaded();
        m_SceneProcess = ESceneProcess::LOADINGNEWDATA;
        if (pre) pre->OnNewSceneLoaded();
        load->DisposeLoadingScene();
      }
      break;
    case ESceneProcess::LOADINGNEWDATA: {
      const float p = cur->OnExtraDataProgress();
      cur->SetProgressValue(ESceneProcess::LOADINGNEWDATA, p);
      if (p < kDataComplete) break;
      m_SceneProcess = ESceneProcess::FINALSTAGE;
      FinishCallBack();
      // The finish may have started the next switch: that one is left alone.
      if (serial == m.serial) {
        // The scene left behind gives its bundle back: its engine scene was
        // replaced long ago.
        if (m._preScene) m._preScene->Dispose();
        m._preScene.reset();
        MainLoopScript::DelUpdateHandler(UpdateHandler(this, &SceneMgr::Update));
      }
      break;
    }
    case ESceneProcess::FINALSTAGE:
      break;
    case ESceneProcess::UNKNOWN:
      MainLoopScript::DelUpdateHandler(UpdateHandler(this, &SceneMgr::Update));
      break;
  }
  PrintSceneLoading(m_SceneProcess);
}

void SceneMgr::FinishCallBack() {
  Impl& m = *impl_;
  const std::shared_ptr<BaseScene> cur = m._curScene;
  if (!cur) return;
  const std::shared_ptr<BaseSceneLoad> load = m._sceneLoad;
  cur->OnExtraDataCompleted([this, cur] {
    cur->OnProgress(1.0f);
    m_SceneProcess = ESceneProcess::UNKNOWN;
    cur->OnFinish();
  });
  // Only this switch's loader reference: the finish may have started another.
  if (load && m._sceneLoad == load) {
    load->DisposeLoadingScene();
    m._sceneLoad.reset();
  }
}

void SceneMgr::PrintSceneLoading(ESceneProcess step) {
  ClientLog& log = ClientLog::Instance();
  if (!log.CanOutputLog()) return;
  log.Log("Scene Loading: {0}  {1}  {2}",
          {std::to_string(static_cast<int32_t>(step) - 1),
           SecondsText(engine::Application::RealtimeSinceStartup() - impl_->_loadingStartTime),
           std::to_string(engine::Application::FrameCount())});
}

void SceneMgr::SwitchToEmptyScene() {
  // A switch still running stops here, so that none of its later steps loads
  // anything once the host has left.
  OnRelease();
  const uint64_t serial = impl_->serial;
  engine::SceneManager::LoadSceneAsync(kEmptyScene)->OnCompleted([this, serial](engine::AsyncOperation&) {
    FindUICamera::AddToMainCamera();
    UIManager::Instance().CloseAllPanel();
    // A switch the host asked for after leaving (even in the same batch of
    // messages) has started since: it is the host's next scene and goes on.
    if (serial == impl_->serial && !impl_->readingDescription) OnRelease();
    engine::ReclaimMemory();
  });
}

void SceneMgr::ProfileSceneObjShow(bool show) {
  Impl& m = *impl_;
  if (!m._curScene) return;
  const std::string current = m._curScene->GetSceneName();
  bool scenery = false;
  for (std::string_view room : kSceneryRooms) scenery = scenery || room == current;
  if (!scenery) return;
  // The search sees active objects only: a hidden object is found again only
  // through its cached reference.
  for (auto& entry : m.scenery) {
    if (!entry.object) entry.object = engine::GameObject::Find(entry.name);
  }
  for (auto& entry : m.scenery) {
    if (engine::GameObject* object = entry.object.Get()) object->SetActive(show);
  }
}

void SceneMgr::OnRelease() {
  Impl& m = *impl_;
  MainLoopScript::DelUpdateHandler(UpdateHandler(this, &SceneMgr::Update));
  ++m.serial;
  m.CancelDescription();
  m.readingDescription = false;
  if (m._curScene) {
    m._curScene->Dispose();
    m._curScene.reset();
  }
  if (m._preScene) {
    m._preScene->Dispose();
    m._preScene.reset();
  }
  if (m._sceneLoad) {
    m._sceneLoad->Dispose();
    m._sceneLoad.reset();
  }
  _szAnimABName.clear();
  _szAnimABPath.clear();
  m_SceneProcess = ESceneProcess::UNKNOWN;
  ProfileMgr::Instance().ReleaseSceneProfile();
}

}  // namespace tavo
