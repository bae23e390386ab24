#include "scenes/ProfileMgr.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/GlobalValue.h"
#include "engine/assets/shader.h"
#include "engine/game_object.h"
#include "engine/render/graphics.h"
#include "engine/render/post_process.h"
#include "engine/render/render_settings.h"
#include "frame/ClientLog.h"
#include "resources/ResourceMgr.h"

namespace tavo {

struct ProfileMgr::Impl {
  int32_t level = kDefaultDeviceLevel;
  // The scene shader handed out by the resource manager, while held.
  ResObject sceneShader;
  bool requested = false;
  // Tells the answer to the current request from one given up by a release.
  uint64_t ticket = 0;
  engine::Handle<engine::Shader> skinShader;

  engine::render::RenderQuality Quality() const { return engine::render::RenderQuality::ForDeviceLevel(level); }
  void ApplyShaderLevels() const {
    const int lod = Quality().shaderLevel;
    if (auto shader = sceneShader.As<engine::Shader>(); shader && !shader->Destroyed()) shader->maximumLOD = lod;
    if (engine::Shader* skin = skinShader.Get()) skin->maximumLOD = lod;
  }
  void ApplyQuality() const {
    engine::render::RenderSettings::SetQuality(Quality());
    ApplyShaderLevels();
  }
  void SceneShaderArrived(uint64_t forTicket, const ResObject& obj);
};

ProfileMgr::ProfileMgr() : impl_(std::make_unique<Impl>()) {}
ProfileMgr::~ProfileMgr() = default;

int32_t ProfileMgr::DesignWidth(int32_t deviceLevel) {
  return std::clamp(deviceLevel, 0, 2) >= 2 ? GlobalValue::Andro_Hight_Width : GlobalValue::Andro_Low_Width;
}

void ProfileMgr::OnRelease() {
  ReleaseSceneProfile();
  impl_->skinShader.Reset();
  impl_->level = kDefaultDeviceLevel;
  impl_->ApplyQuality();
  engine::render::Graphics::SetResolution(0, 0);
}

void ProfileMgr::SetResolution(int32_t width, int32_t height, int32_t deviceLevel) {
  impl_->level = std::clamp(deviceLevel, 0, 2);
  impl_->ApplyQuality();
  if (width <= 0 || height <= 0) return;
  const int32_t design = DesignWidth(impl_->level);
  int32_t w = width;
  int32_t h = height;
  if (width > design) {
    w = design;
    h = std::max<int32_t>(1, static_cast<int32_t>(std::lround(static_cast<double>(height) * design / width)));
  }
  engine::render::Graphics::SetResolution(w, h);
  ClientLog& log = ClientLog::Instance();
  if (log.CanOutputLog()) {
    log.Log("ProfileMgr: level {0}, screen {1}x{2}, scene drawn at {3}x{4}",
            {std::to_string(impl_->level), std::to_string(width), std::to_string(height), std::to_string(w),
             std::to_string(h)});
  }
}

void ProfileMgr::InitProfile() {
  Impl& m = *impl_;
  m.ApplyQuality();
  // The low level draws no post-processing at all: the scene's volumes are
  // switched off (other levels keep them as the scene has them; the render
  // quality filters the effects).
  if (m.level == 0) {
    for (auto* volume : engine::FindObjectsOfType<engine::render::PostProcessVolume>()) volume->SetEnabled(false);
  }
  if (auto shader = m.sceneShader.As<engine::Shader>(); shader && !shader->Destroyed()) return;
  if (m.requested) return;
  if (m.sceneShader.InstanceId() != 0) {
    // Held but destroyed (its bundle went away): give the hand-out back first.
    ResourceMgr::Instance().UnLoadResource(m.sceneShader, TypeInts::Shader);
    m.sceneShader = ResObject();
  }
  m.requested = true;
  const uint64_t ticket = ++m.ticket;
  Impl* self = impl_.get();
  ResourceMgr::Instance().LoadResourceAsync(
      kSceneShaderName, TypeInts::Shader,
      FinishLoadObjectHandler::FromCallable(
          [self, ticket](ResObject obj, const ParamData*) { self->SceneShaderArrived(ticket, obj); }),
      kSceneShaderBundle);
}

void ProfileMgr::Impl::SceneShaderArrived(uint64_t forTicket, const ResObject& obj) {
  if (forTicket != ticket || !requested) {
    ResourceMgr::Instance().UnLoadResource(obj, TypeInts::Shader);
    return;
  }
  requested = false;
  sceneShader = obj;
  ApplyShaderLevels();
}

void ProfileMgr::ReleaseSceneProfile() {
  Impl& m = *impl_;
  ++m.ticket;
  m.requested = false;
  if (m.sceneShader.InstanceId() != 0) ResourceMgr::Instance().UnLoadResource(m.sceneShader, TypeInts::Shader);
  m.sceneShader = ResObject();
}

void ProfileMgr::SetSkinShader(const std::shared_ptr<engine::Shader>& shader) {
  impl_->skinShader = shader.get();
  impl_->ApplyShaderLevels();
}

int32_t ProfileMgr::DeviceLevel() const { return impl_->level; }

int32_t ProfileMgr::ShaderLevel() const { return impl_->Quality().shaderLevel; }

std::shared_ptr<engine::Shader> ProfileMgr::SceneShader() const {
  auto shader = impl_->sceneShader.As<engine::Shader>();
  return shader && !shader->Destroyed() ? shader : nullptr;
}

}  // namespace tavo
