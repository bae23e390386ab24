// Helpers for renderer tests: PNG reading for checks, image statistics, and a
// fixture with a headless OpenGL ES renderer.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/assets/texture2d.h"
#include "engine/render/graphics.h"
#include "engine/render/image.h"
#include "../core/test_support.h"

namespace engine::render::test {

// Reads a PNG through the engine's decoder (Texture2D); false when the file
// is missing or not an image.
inline bool ReadPng(const std::string& path, Image& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  Texture2D tex("png");
  if (!tex.LoadImage(bytes)) return false;
  out.width = tex.width();
  out.height = tex.height();
  out.rgba = tex.pixels();
  return true;
}

// A folder under the system temporary folder, removed with the object.
class TempDir {
 public:
  TempDir() {
    path_ = std::filesystem::temp_directory_path() /
            ("tavo-render-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  std::vector<std::string> Entries() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(path_)) out.push_back(e.path().filename().string());
    return out;
  }

 private:
  std::filesystem::path path_;
};

// An engine test with a headless OpenGL ES renderer of 160 x 120 (Mesa llvmpipe).
class GlesTest : public engine::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    GraphicsConfig config;
    config.kind = RendererKind::Gles;
    config.width = width_;
    config.height = height_;
    ASSERT_TRUE(Graphics::Init(config)) << "no headless OpenGL ES 3.0 context";
  }
  void TearDown() override {
    Graphics::Shutdown();
    EngineTest::TearDown();
  }
  int width_ = 160;
  int height_ = 120;
};

}  // namespace engine::render::test
