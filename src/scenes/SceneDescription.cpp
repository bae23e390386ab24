// The scene switcher's scene.json: read from a local folder or downloaded,
// then checked before the switch starts.
#include <string>
#include <utility>

#include "core/GlobalFunction.h"
#include "engine/io/files.h"
#include "engine/io/web_request.h"
#include "engine/io/worker_pool.h"
#include "frame/ClientLog.h"
#include "scenes/NormalScene.h"
#include "scenes/ProfileMgr.h"
#include "scenes/SceneMgrImpl.h"

namespace tavo {
namespace {

constexpr std::string_view kSceneFile = "scene.json";
// A scene description is a few hundred bytes; anything this large is not one.
constexpr size_t kMaxSceneFileBytes = size_t{1} << 20;

}  // namespace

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
  engine::Result<std::string> text = engine::io::ReadAllText(path);
  if (!text) {
    ClientLog::Instance().LogError("scene.json cannot be read: " + path + ": " + text.Error());
    return std::nullopt;
  }
  return std::move(*text);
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
    if (const engine::Status usable = CheckBundleName(*value); !usable) {
      log.LogError("scene.json " + location + ": " + std::string(member) + " \"" + *value +
                   "\" cannot name a bundle: " + usable.Error());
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
  WireChatRoomScene(*normaClass, sceneCalls.chatRoom, loadScene);
  _szAnimABName = sceneRes.szAnimationBundleName;
  _szAnimABPath = loadScene.url;
  StartSwitch(scene);
}

std::string SceneMgr::DecodeUrlString(std::string_view url) {
  std::string current(url);
  for (;;) {
    std::string decoded = GlobalFunction::UrlDecode(current);
    if (decoded == current) return current;
    current = std::move(decoded);
  }
}

}  // namespace tavo
