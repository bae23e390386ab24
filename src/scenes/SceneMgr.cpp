#include "scenes/SceneMgr.h"

#include <array>
#include <charconv>

#include "avatar/CatchFaceMgr.h"
#include "avatar_scenes/AvatarMgr.h"
#include "avatar_scenes/CreatePlayerMgr.h"
#include "avatar_scenes/PlayerMgr.h"
#include "chatroom/ChatRoomMgr.h"
#include "core/GlobalFunction.h"
#include "core/GlobalValue.h"
#include "core/MainLoopScript.h"
#include "engine/application.h"
#include "engine/async_operation.h"
#include "engine/game_object.h"
#include "engine/io/files.h"
#include "engine/io/web_request.h"
#include "engine/io/worker_pool.h"
#include "engine/memory.h"
#include "engine/scene.h"
#include "frame/ClientLog.h"
#include "scenes/BaseSceneLoad.h"
#include "scenes/FindUICamera.h"
#include "scenes/NormalScene.h"
#include "scenes/ProfileMgr.h"
#include "ui/UIManager.h"

namespace tavo {
namespace {

constexpr std::string_view kEmptyScene = "EmptyScene";
constexpr std::string_view kSceneFile = "scene.json";
// A scene description is a few hundred bytes; anything this large is not one.
constexpr size_t kMaxSceneFileBytes = size_t{1} << 20;
constexpr float kDataComplete = 0.99999f;

constexpr std::array<std::string_view, 4> kSceneryRooms = {"chatroom_f_01_4", "chatroom_m_01_4",
                                                            "cheatroom_f_01_6", "cheatroom_m_01_6"};

std::string SecondsText(double seconds) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), static_cast<float>(seconds));
  return std::string(buffer, result.ptr);
}

}  // namespace

struct SceneMgr::Impl {
  std::shared_ptr<BaseScene> _curScene;
  std::shared_ptr<BaseScene> _preScene;
  std::shared_ptr<BaseSceneLoad> _sceneLoad;
  double _loadingStartTime = 0.0;
  // Counts switches and releases: a callback of an earlier one does nothing.
  uint64_t serial = 0;
  // scene.json is being downloaded, and the flag that stops its download.
  bool readingDescription = false;
  std::shared_ptr<engine::io::CancelFlag> descriptionCancel;
  // A later switch or a release drops the download of scene.json.
  void CancelDescription() {
    if (descriptionCancel) descriptionCancel->Cancel();
    descriptionCancel.reset();
  }
  // The new scene was asked to run the old one's exit.
  bool preSceneExitAsked = false;

  // The scenery of ProfileSceneObjShow, in the order they are switched.
  struct Scenery {
    std::string_view name;
    engine::Handle<engine::GameObject> object;
  };
  std::array<Scenery, 11> scenery = {{{"chatroom_f_01_4", {}},
                                      {"chatroom_m_01_4", {}},
                                      {"Light Probe Group", {}},
                                      {"ChatRoomPostFX Profile", {}},
                                      {"Reflection Probe", {}},
                                      {"Light", {}},
                                      {"ChatRoom_f6PostFX Profile", {}},
                                      {"chatroom_m_02_6 1", {}},
                                      {"light", {}},
                                      {"chatroom_m_01_6", {}},
                                      {"volume", {}}}};
};

SceneMgr::SceneMgr() : impl_(std::make_unique<Impl>()) {}
SceneMgr::~SceneMgr() = default;

std::string SceneMgr::CurrentSceneName() const {
  return impl_->_curScene ? impl_->_curScene->GetSceneName() : std::string();
}

const std::shared_ptr<BaseScene>& SceneMgr::CurrentScene() const { return impl_->_curScene; }

void SceneMgr::SwitchScene(const LoadScene& loadScene) {
  ClientLog& log = ClientLog::Instance();
  if (m_SceneProcess != ESceneProcess::UNKNOWN || impl_->readingDescription) {
    log.LogError("当前有未完成的场景切换");
    return;
  }
  if (loadScene.options && (loadScene.options->width != 0 || loadScene.options->height != 0)) {
    ProfileMgr::Instance().SetResolution(loadScene.options->width, loadScene.options->height,
                                         loadScene.options->deviceLevel);
  }
  auto normaClass = std::make_shared<NormalClass>();
  if (loadScene.url.empty()) {
    LoadLoacalScene(loadScene, nullptr, normaClass, nullptr);
    return;
  }
  log.Log("场景URL: " + loadScene.url);
  log.Log("场景Path: " + loadScene.path);
  const std::string location = loadScene.url + std::string(kSceneFile);
  if (!engine::io::IsWebUrl(location)) {
    if (auto text = StreamReaderJsonFromPath(location)) ContinueWithDescription(loadScene, normaClass, location, *text);
    return;
  }
  // A remote folder: the description is downloaded on a worker; the switch
  // goes on when it arrives (unless the switcher was released meanwhile).
  impl_->readingDescription = true;
  const uint64_t serial = impl_->serial;
  auto response = std::make_shared<engine::io::WebResponse>();
  engine::io::WebRequestOptions options = engine::io::DefaultWebRequestOptions();
  options.maxBodyBytes = kMaxSceneFileBytes;
  impl_->descriptionCancel = std::make_shared<engine::io::CancelFlag>();
  options.cancel = impl_->descriptionCancel;
  engine::io::RunAsync([response, location, options] { *response = engine::io::HttpGet(location, options); },
                       [this, response, serial, loadScene, normaClass, location] {
                         if (serial != impl_->serial || !impl_->readingDescription) return;
                         impl_->readingDescription = false;
                         if (!response->ok()) {
                           ClientLog::Instance().LogError("scene.json cannot be read: " + location + ": " +
                                                          response->error);
                           return;
                         }
                         const std::string text(response->body.begin(), response->body.end());
                         ContinueWithDescription(loadScene, normaClass, location, text);
                       },
                       engine::io::Lane::Download);
}

std::optional<std::string> SceneMgr::StreamReaderJsonFromPath(std::string_view url) {
  const std::string path = GlobalFunction::UrlDecodeGetPath(url);
  ClientLog::Instance().Log("URL解码： " + path);
  std::string error;
  std::optional<std::string> text = engine::io::ReadAllText(path, &error);
  if (!text) ClientLog::Instance().LogError("scene.json cannot be read: " + path + ": " + error);
  return text;
}

void SceneMgr::ContinueWithDescription(const LoadScene& loadScene, const std::shared_ptr<NormalClass>& normaClass,
                                       const std::string& location, const std::string& text) {
  ClientLog& log = ClientLog::Instance();
  const engine::Result<SceneRes> parsed = ParseSceneRes(text);
  if (!parsed) {
    log.LogError("scene.json is not a scene description: " + location + ": " + parsed.Error());
    return;
  }
  const SceneRes& sceneRes = *parsed;
  // Both names become bundle names and file names inside the scene's folder.
  for (const auto& [member, value] : {std::pair<std::string_view, const std::string*>{"szName", &sceneRes.szName},
                                      {"szAnimationBundleName", &sceneRes.szAnimationBundleName}}) {
    const std::string problem = BundleNameProblem(*value);
    if (!problem.empty()) {
      log.LogError("scene.json " + location + ": " + std::string(member) + " \"" + *value +
                   "\" cannot name a bundle: " + problem);
      return;
    }
  }
  if (sceneRes.isLocal) {
    LoadLoacalScene(loadScene, nullptr, normaClass, &sceneRes);
    return;
  }
  if (sceneRes.szName.empty()) {
    log.LogError("scene.json " + location + ": a remote scene needs its szName");
    return;
  }
  auto scene = std::make_shared<NormalScene>(sceneRes.szName, normaClass, loadScene.url);
  normaClass->SceneResStartCallBack = [] {};
  normaClass->ResLoaded = [] { ChatRoomMgr::Instance().OnResLoaded(); };
  normaClass->FinishCallBack = [] { ChatRoomMgr::Instance().OnLoadAllFinishCallBack(); };
  _szAnimABName = sceneRes.szAnimationBundleName;
  _szAnimABPath = loadScene.url;
  StartSwitch(scene);
}

void SceneMgr::LoadLoacalScene(const LoadScene& loadScene, const std::shared_ptr<BaseScene>&,
                               const std::shared_ptr<NormalClass>& normaClass, const SceneRes* sceneRes) {
  std::string name;
  const std::string& requested = loadScene.scene;
  if (requested == GlobalValue::CreateSceneName) {
    name = requested;
    normaClass->SceneResStartCallBack = [] {};
    normaClass->ResLoaded = [] { CatchFaceMgr::Instance().SceneName = ESceneName::CREATEPLAYERSCENE; };
    normaClass->FinishCallBack = [loadScene] { CreatePlayerMgr::Instance().OnLoadAllFinishCallBack(loadScene); };
  } else if (requested == GlobalValue::ChatPlayer) {
    name = requested;
    normaClass->ResLoaded = [] {
      CatchFaceMgr::Instance().SceneName = ESceneName::CHATPLAYER;
      PlayerMgr::Instance().OnResLoaded();
    };
    normaClass->FinishCallBack = [] {};
  } else if (requested == GlobalValue::AvatarPlayer) {
    name = requested;
    normaClass->ResLoaded = [] {
      CatchFaceMgr::Instance().SceneName = ESceneName::AVATARPLAYER;
      AvatarMgr::Instance().OnResLoaded();
    };
    normaClass->FinishCallBack = [loadScene] { AvatarMgr::Instance().OnLoadAllFinishCallBack(loadScene); };
  } else {
    name = sceneRes != nullptr && !sceneRes->szName.empty() ? sceneRes->szName
                                                             : std::string(GlobalValue::Chatroom_f_01_4);
    normaClass->SceneResStartCallBack = [] {};
    normaClass->ResLoaded = [] { ChatRoomMgr::Instance().OnResLoaded(); };
    normaClass->FinishCallBack = [] { ChatRoomMgr::Instance().OnLoadAllFinishCallBack(); };
  }
  auto scene = std::make_shared<NormalScene>(name, normaClass, "");
  _szAnimABName.clear();
  _szAnimABPath.clear();
  StartSwitch(scene);
}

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

std::string SceneMgr::DecodeUrlString(std::string_view url) {
  std::string current(url);
  for (;;) {
    std::string decoded = GlobalFunction::UrlDecode(current);
    if (decoded == current) return current;
    current = std::move(decoded);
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
