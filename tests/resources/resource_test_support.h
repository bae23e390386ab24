// Shared set-up of the loader tests: a package root in a temporary folder with
// small bundles written by the engine's bundle writer and a manifest, the two
// managers reset onto it, and frame helpers that wait for worker results.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/application.h"
#include "engine/assets/animation_clip.h"
#include "engine/assets/animator_controller.h"
#include "engine/assets/material.h"
#include "engine/assets/shader.h"
#include "engine/assets/template.h"
#include "engine/assets/text_asset.h"
#include "engine/assets/texture2d.h"
#include "engine/bundle/asset_bundle.h"
#include "engine/bundle/bundle_writer.h"
#include "engine/bundle/manifest.h"
#include "resources/AssetBundleManager.h"
#include "resources/ResourceMgr.h"
#include "support/module_test.h"

namespace tavo::test {

namespace fs = std::filesystem;

// A temporary package root: bundles go to <root>/assets/Android/.
class BundleContent {
 public:
  BundleContent() {
    std::string pattern = (fs::temp_directory_path() / "tavo-resources-XXXXXX").string();
    root_ = fs::path(mkdtemp(pattern.data()));
    fs::create_directories(PackageDir());
  }
  ~BundleContent() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  BundleContent(const BundleContent&) = delete;
  BundleContent& operator=(const BundleContent&) = delete;

  const fs::path& Root() const { return root_; }
  fs::path PackageDir() const { return root_ / "assets" / "Android"; }

  // The whole file of a bundle holding `assets`.
  static std::vector<uint8_t> BundleBytes(const std::string& name,
                                          const std::vector<std::shared_ptr<engine::Asset>>& assets) {
    engine::bundle::BundleWriter writer(name);
    for (const auto& asset : assets) {
      const engine::Status added = writer.Add(*asset, engine::bundle::Compression::None);
      EXPECT_TRUE(added) << added.Error();
    }
    return writer.Finish();
  }

  // The standard content of bundle `name`: a prefab named `name`, a shader
  // "<name>_shader", a material "<name>_mat" using it, a texture
  // "<name>_tex", a text "<name>_text", a clip "<name>_clip" and a controller
  // "<name>_ctrl" playing it.
  static std::vector<std::shared_ptr<engine::Asset>> StandardAssets(const std::string& name) {
    auto prefab = std::make_shared<engine::Template>(name);
    engine::TemplateNode root{name};
    root.children.push_back(engine::TemplateNode{"child"});
    prefab->roots.push_back(root);
    auto shader = std::make_shared<engine::Shader>(name + "_shader");
    auto material = std::make_shared<engine::Material>(shader, name + "_mat");
    material->SetFloat("_Glossiness", 0.5f);
    auto texture = std::make_shared<engine::Texture2D>(name + "_tex");
    texture->SetPixels(2, 2, std::vector<uint8_t>(16, 200));
    auto text = std::make_shared<engine::TextAsset>(name + "_text", "{\"bundle\":\"" + name + "\"}");
    auto clip = std::make_shared<engine::AnimationClip>(name + "_clip");
    clip->length = 1.0f;
    auto controller = std::make_shared<engine::AnimatorController>(name + "_ctrl");
    controller->states = {{"idle", clip, 1.0f}};
    controller->defaultState = "idle";
    return {prefab, shader, material, texture, text, clip, controller};
  }

  // A bundle holding a scene template named `name`.
  static std::vector<std::shared_ptr<engine::Asset>> SceneAssets(const std::string& name) {
    auto scene = std::make_shared<engine::Template>(name, engine::AssetType::SceneTemplate);
    scene->roots.push_back(engine::TemplateNode{"Stage"});
    return {scene};
  }

  static void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
  }

  // Writes bundle `name` (standard content unless given) as `dir`/`name`.
  void WriteBundle(const std::string& name, std::vector<std::shared_ptr<engine::Asset>> assets = {},
                   const fs::path& dir = {}) const {
    if (assets.empty()) assets = StandardAssets(name);
    WriteBytes((dir.empty() ? PackageDir() : dir) / name, BundleBytes(name, assets));
  }

  // Writes the manifest bundle "Android": every bundle listed with ".ab", as
  // the content build names them, with its direct dependencies.
  void WriteManifest(const std::map<std::string, std::vector<std::string>>& depends) const {
    auto manifest = std::make_shared<engine::Manifest>();
    for (const auto& [name, deps] : depends) {
      std::vector<std::string> listed;
      for (const auto& d : deps) listed.push_back(d + ".ab");
      manifest->SetBundle(name + ".ab", listed);
    }
    engine::bundle::BundleWriter writer("Android");
    const engine::Status added = writer.Add(*manifest);
    EXPECT_TRUE(added) << added.Error();
    WriteBytes(PackageDir() / "Android", writer.Finish());
  }

 private:
  fs::path root_;
};

// Module test with both loaders reset onto a fresh package root.
class LoaderTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    engine::Application::SetDataPath(content.Root().string());
  }
  void TearDown() override {
    AssetBundleManager::Instance().OnRelease();
    ResourceMgr::Instance().OnRelease();
    ModuleTest::TearDown();
  }

  // Both managers back to empty, the manifest read from the package.
  void Reset() {
    AssetBundleManager::Instance().OnRelease();
    ResourceMgr::Instance().OnRelease();
  }

  // Runs frames until `done` holds, giving the workers a moment between
  // frames; false when it did not happen within `maxFrames`.
  bool RunUntil(const std::function<bool()>& done, int maxFrames = 5000) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      RunFrames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }

  static std::optional<AssetBundleState> Bundle(const std::string& key) {
    for (const auto& s : AssetBundleManager::Instance().GetStates()) {
      if (s.key == key) return s;
    }
    return std::nullopt;
  }
  static std::optional<ResourceState> Resource(const std::string& name) {
    for (const auto& s : ResourceMgr::Instance().GetStates()) {
      if (s.name == name) return s;
    }
    return std::nullopt;
  }
  static int CountBundles(std::string_view state) {
    int n = 0;
    for (const auto& s : AssetBundleManager::Instance().GetStates()) n += s.state == state ? 1 : 0;
    return n;
  }
  static int CountResources(std::string_view state) {
    int n = 0;
    for (const auto& s : ResourceMgr::Instance().GetStates()) n += s.state == state ? 1 : 0;
    return n;
  }
  // Bundles the engine has open.
  static size_t OpenBundles() { return engine::AssetBundle::GetAllLoadedAssetBundles().size(); }

  BundleContent content;
};

}  // namespace tavo::test
