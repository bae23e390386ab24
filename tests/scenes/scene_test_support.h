// Shared set-up of the scene flow tests: the loader test's package root with
// scene bundles, the scene shader bundle and the panel bundle; the UI root of
// the first scene with its layers and the UI camera; the scene flow managers
// reset onto it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/camera.h"
#include "engine/assets/shader.h"
#include "engine/assets/template.h"
#include "engine/game_object.h"
#include "resources/resource_test_support.h"
#include "root/FirstScene.h"
#include "scenes/ProfileMgr.h"
#include "scenes/UIManager.h"

namespace tavo::test {

// A scene template `name` whose root "<name>" holds the given child names,
// plus a main camera.
inline std::vector<std::shared_ptr<engine::Asset>> SceneWith(const std::string& name,
                                                             const std::vector<std::string>& roots) {
  auto scene = std::make_shared<engine::Template>(name, engine::AssetType::SceneTemplate);
  for (const auto& r : roots) scene->roots.push_back(engine::TemplateNode{r});
  engine::TemplateNode camera{"Main Camera"};
  engine::ComponentDescription c;
  c.type = "Camera";
  c.numbers["isMainCamera"] = 1;
  camera.components.push_back(c);
  scene->roots.push_back(camera);
  return {scene};
}

inline std::vector<std::shared_ptr<engine::Asset>> SceneShaderAssets() {
  return {std::make_shared<engine::Shader>(std::string(ProfileMgr::kSceneShaderName))};
}

inline std::vector<std::shared_ptr<engine::Asset>> LoadingPanelAssets() {
  auto prefab = std::make_shared<engine::Template>(std::string(UIManager::PanelPath(EnumUIType::LOADING)));
  engine::TemplateNode root{prefab->Name()};
  engine::ComponentDescription panel;
  panel.type = "LoadingPanel";
  root.components.push_back(panel);
  root.children.push_back(engine::TemplateNode{"Bar"});
  prefab->roots.push_back(root);
  return {prefab};
}

class SceneFlowTest : public LoaderTest {
 protected:
  void SetUp() override {
    LoaderTest::SetUp();
    engine::GameObject* ui = engine::GameObject::Create("UISystem");
    engine::GameObject* canvas = engine::GameObject::Create("Canvas", ui->transform());
    engine::GameObject* root = engine::GameObject::Create("uiRoot", canvas->transform());
    for (std::string_view layer : kUILayers) engine::GameObject::Create(std::string(layer), root->transform());
    engine::GameObject* uiCamera = engine::GameObject::Create("cameraUI", ui->transform());
    uiCamera->AddComponent<engine::Camera>()->renderType = engine::CameraRenderType::Overlay;
    engine::GameObject::DontDestroyOnLoad(ui);
  }
  void TearDown() override {
    UIManager::Instance().Init();
    ProfileMgr::Instance().OnRelease();
    LoaderTest::TearDown();
  }

  // Writes bundle `name` as the content build does: the file named by the
  // lower-cased name, in the package unless a folder is given.
  void WriteBundleFile(const std::string& name, const std::vector<std::shared_ptr<engine::Asset>>& assets,
                       const fs::path& dir = {}) {
    BundleContent::WriteBytes((dir.empty() ? content.PackageDir() : dir) / AssetBundleManager::GetHashName(name),
                              BundleContent::BundleBytes(name, assets));
  }

  // Writes the package content the scene flow needs, then resets every manager
  // onto it.
  void WriteContent(const std::vector<std::string>& sceneBundles) {
    std::map<std::string, std::vector<std::string>> listed;
    for (const auto& name : sceneBundles) {
      WriteBundleFile(name, SceneWith(name, {name}));
      listed[AssetBundleManager::GetHashName(name)] = {};
    }
    WriteBundleFile(std::string(ProfileMgr::kSceneShaderBundle), SceneShaderAssets());
    listed[std::string(ProfileMgr::kSceneShaderBundle)] = {};
    WriteBundleFile(std::string(UIManager::PanelPath(EnumUIType::LOADING)), LoadingPanelAssets());
    listed[AssetBundleManager::GetHashName(UIManager::PanelPath(EnumUIType::LOADING))] = {};
    content.WriteManifest(listed);
    Reset();
    UIManager::Instance().Init();
    ProfileMgr::Instance().OnRelease();
  }
};

}  // namespace tavo::test
