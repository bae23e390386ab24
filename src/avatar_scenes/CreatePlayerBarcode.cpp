// The creator's barcode: the host's barcodeURL downloaded as a texture (the
// engine's web layer, decoded on a worker) and put on "_IDTexture" of the
// second material of each "Capsule_down".
#include <string>

#include "avatar_scenes/CreatePlayerMgr.h"
#include "engine/assets/mesh_renderer.h"
#include "engine/assets/texture_request.h"
#include "frame/ClientLog.h"
#include "frame/MonoSingleton.h"

namespace tavo {

void CreatePlayerMgr::StartBarcodeDownload(const std::string& url) {
  CoroutineController::Instance().StartRoutine(DownloadBarcode(url, sceneGeneration_));
}

engine::Routine CreatePlayerMgr::DownloadBarcode(std::string url, uint64_t generation) {
  const std::shared_ptr<engine::TextureRequest> request = engine::TextureRequest::Get(std::move(url));
  engine::WaitUntil arrived{[request] { return request->isDone(); }};
  co_await arrived;
  // The scene it was asked for is gone: nothing to put it on.
  if (generation != sceneGeneration_) co_return;
  const std::shared_ptr<engine::Texture2D>& texture = request->texture();
  if (!texture) {
    ClientLog::Instance().LogError("UpdateSceneOptions barcodeURL: " + request->error());
    co_return;
  }
  for (engine::GameObject* down : {m_CapsuleDownObj.Get(), m_CapsuleDownBackObj.Get()}) {
    if (down == nullptr) continue;
    engine::Renderer* renderer = down->GetComponent<engine::Renderer>();
    if (renderer == nullptr || renderer->materials().size() < 2) {
      ClientLog::Instance().LogError("UpdateSceneOptions: " + down->Name() + " has no second material");
      continue;
    }
    renderer->materials()[1]->SetTexture("_IDTexture", texture);
  }
}

}  // namespace tavo
