// The render quality profile: what a device level may draw and at which
// resolution (docs/QUALITY.md).
//
// The host gives the device level and the screen size with a scene request
// (SetResolution). Each scene, once its resources are in place, gets the
// profile applied (InitProfile): the scene shader "SceneLitLux" (bundle
// "scenelitlux", a shared asset held through the resource manager) and the
// avatar skin shader get the level's shader level, and the scene's
// post-processing volumes are switched for the level. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "frame/Singleton.h"

namespace engine {
class Shader;
}

namespace tavo {

class ProfileMgr : public Singleton<ProfileMgr> {
 public:
  static constexpr std::string_view kSceneShaderName = "SceneLitLux";
  static constexpr std::string_view kSceneShaderBundle = "scenelitlux";
  // Levels 0 (low), 1 (middle), 2 (high); other values are clamped.
  static constexpr int32_t kDefaultDeviceLevel = 2;

  ProfileMgr();
  ~ProfileMgr() override;

  // Back to the start: the default level, the screen resolution, the scene
  // shader given back, no skin shader.
  void OnRelease();
  // Applies the device level and draws the 3D scene at the level's design
  // width (or the screen's, when narrower), keeping the screen's aspect. A
  // width or height of 0 or less leaves the resolution alone.
  void SetResolution(int32_t width, int32_t height, int32_t deviceLevel);
  // Applies the profile to the scene just loaded: render quality, the scene's
  // post-processing volumes, and the scene shader (requested once, then kept).
  void InitProfile();
  // Gives back the scene shader; the device level and resolution stay.
  void ReleaseSceneProfile();
  // The avatar's skin shader: gets the shader level now and at every change
  // of level. Not owned.
  void SetSkinShader(const std::shared_ptr<engine::Shader>& shader);

  int32_t DeviceLevel() const;
  // Shader::maximumLOD for the current level.
  int32_t ShaderLevel() const;
  // The design width of a level (GlobalValue's Andro_Hight_Width for the high
  // level, Andro_Low_Width below).
  static int32_t DesignWidth(int32_t deviceLevel);
  // The scene shader while it is held, else nullptr.
  std::shared_ptr<engine::Shader> SceneShader() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tavo
