// Scenes built in code for renderer tests: content shaders read from
// content/shaders, simple meshes, image statistics and golden images.
//
// Golden images live in tests/fixtures/render/. A test compares its frame
// with per-pixel difference statistics, not bytes. With TAVO_APPROVE_GOLDENS=1
// in the environment (scripts/approve_render_goldens.sh) the frame is written
// as the new golden instead; a person looks at it before committing it. Every
// compared frame is also written to render-actual/ under the working folder.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/assets/camera.h"
#include "engine/assets/light.h"
#include "engine/assets/material.h"
#include "engine/assets/mesh.h"
#include "engine/assets/mesh_renderer.h"
#include "engine/assets/shader.h"
#include "engine/game_object.h"
#include "engine/render/image.h"
#include "engine/render/png_writer.h"
#include "render_test_support.h"

namespace engine::render::test {

inline std::string SourcePath(const std::string& rel) { return std::string(TAVO_RENDER_SOURCE_DIR) + "/" + rel; }
inline std::string ExternalPath(const std::string& rel) {
  return std::string(TAVO_RENDER_EXTERNAL_DIR) + "/" + rel;
}

inline std::string ReadText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// The shader `name` as the content ships it: content/shaders/<name>.vert and .frag.
inline std::shared_ptr<Shader> ContentShader(const std::string& name) {
  auto s = std::make_shared<Shader>(name);
  s->vertexSource = ReadText(SourcePath("content/shaders/" + name + ".vert"));
  s->fragmentSource = ReadText(SourcePath("content/shaders/" + name + ".frag"));
  return s;
}

inline std::shared_ptr<Material> ColorMaterial(const std::shared_ptr<Shader>& shader, Vec4 color,
                                               const std::string& name = "m") {
  auto m = std::make_shared<Material>(shader, name);
  m->SetColor("_BaseColor", color);
  return m;
}

// An axis-aligned box centred on the origin, faces wound clockwise seen from outside.
inline std::shared_ptr<Mesh> BoxMesh(Vec3 size, const std::string& name = "box") {
  auto m = std::make_shared<Mesh>(name);
  const Vec3 h = size * 0.5f;
  const Vec3 n[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const Vec3& f : n) {
    // Two axes spanning the face; a, b, c, d go round it.
    const Vec3 u = std::abs(f.y) > 0.5f ? Vec3(1, 0, 0) : glm::cross(Vec3(0, 1, 0), f);
    const Vec3 v = glm::cross(f, u);
    const auto base = static_cast<uint32_t>(m->vertices.size());
    const Vec3 c = f * h;
    const Vec3 corners[4] = {c - u * h - v * h, c + u * h - v * h, c + u * h + v * h, c - u * h + v * h};
    const Vec2 uvs[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int i = 0; i < 4; ++i) {
      m->vertices.push_back(corners[i]);
      m->normals.push_back(f);
      m->uv.push_back(uvs[i]);
    }
    // Clockwise seen from outside: a, b, c and a, c, d.
    m->indices.insert(m->indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
  return m;
}

inline GameObject* AddMesh(const std::string& name, std::shared_ptr<Mesh> mesh,
                           std::vector<std::shared_ptr<Material>> materials, Vec3 position) {
  GameObject* g = GameObject::Create(name);
  g->transform()->localPosition = position;
  g->AddComponent<MeshFilter>()->sharedMesh = std::move(mesh);
  g->AddComponent<MeshRenderer>()->sharedMaterials = std::move(materials);
  return g;
}

inline Camera* AddCamera(Vec3 position, Vec3 euler, Vec4 background = Vec4(0.1f, 0.1f, 0.12f, 1.0f)) {
  GameObject* g = GameObject::Create("Main Camera");
  g->transform()->localPosition = position;
  g->transform()->SetLocalEulerAngles(euler);
  Camera* c = g->AddComponent<Camera>();
  c->isMainCamera = true;
  c->backgroundColor = background;
  c->nearClipPlane = 0.1f;
  c->farClipPlane = 50.0f;
  return c;
}

inline Light* AddSun(Vec3 euler, LightShadows shadows = LightShadows::Soft) {
  GameObject* g = GameObject::Create("Directional Light");
  g->transform()->SetLocalEulerAngles(euler);
  Light* l = g->AddComponent<Light>();
  l->shadows = shadows;
  l->intensity = 1.2f;
  return l;
}

// Per-pixel difference statistics of two images of the same size (RGB).
struct DiffStats {
  bool sameSize = false;
  double meanAbs = 0.0;       // mean absolute channel difference, 0..255
  int maxAbs = 0;             // largest channel difference
  double fractionOver = 0.0;  // pixels with any channel differing by more than `threshold`
};

inline DiffStats Compare(const Image& a, const Image& b, int threshold) {
  DiffStats s;
  if (a.width != b.width || a.height != b.height || a.rgba.size() != b.rgba.size()) return s;
  s.sameSize = true;
  size_t over = 0;
  double sum = 0.0;
  const size_t pixels = static_cast<size_t>(a.width) * static_cast<size_t>(a.height);
  for (size_t p = 0; p < pixels; ++p) {
    int worst = 0;
    for (int c = 0; c < 3; ++c) {
      const int d = std::abs(int(a.rgba[p * 4 + c]) - int(b.rgba[p * 4 + c]));
      sum += d;
      worst = std::max(worst, d);
    }
    s.maxAbs = std::max(s.maxAbs, worst);
    if (worst > threshold) ++over;
  }
  s.meanAbs = sum / static_cast<double>(pixels * 3);
  s.fractionOver = static_cast<double>(over) / static_cast<double>(pixels);
  return s;
}

// The bounding box (x0, y0, x1, y1 inclusive, rows from the top) of pixels
// that differ by more than `threshold`; empty (x0 > x1) when none do.
inline glm::ivec4 DiffBox(const Image& a, const Image& b, int threshold) {
  glm::ivec4 box(a.width, a.height, -1, -1);
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      const uint8_t* p = a.Pixel(x, y);
      const uint8_t* q = b.Pixel(x, y);
      int worst = 0;
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(p[c]) - int(q[c])));
      if (worst > threshold) box = glm::ivec4(std::min(box.x, x), std::min(box.y, y), std::max(box.z, x), std::max(box.w, y));
    }
  }
  return box;
}

struct GoldenTolerance {
  int threshold = 24;          // a pixel "differs" past this channel difference
  double maxFraction = 0.01;   // at most this share of pixels may differ
  double maxMean = 2.0;        // and the mean difference stays below this
};

// Compares `frame` with tests/fixtures/render/<name>.png (see the file comment).
inline void ExpectMatchesGolden(const Image& frame, const std::string& name, GoldenTolerance tol = {}) {
  std::filesystem::create_directories("render-actual");
  WritePngFile(frame, "render-actual/" + name + ".png");
  const std::string golden = SourcePath("tests/fixtures/render/" + name + ".png");
  const char* approve = std::getenv("TAVO_APPROVE_GOLDENS");
  if (approve != nullptr && std::string(approve) == "1") {
    ASSERT_TRUE(WritePngFile(frame, golden));
    return;
  }
  Image expected;
  ASSERT_TRUE(ReadPng(golden, expected))
      << "no golden image " << golden << "; run scripts/approve_render_goldens.sh and check the picture";
  const DiffStats s = Compare(frame, expected, tol.threshold);
  ASSERT_TRUE(s.sameSize) << name << ": size differs from the golden";
  EXPECT_LE(s.fractionOver, tol.maxFraction) << name << ": " << s.fractionOver * 100.0
                                             << "% of pixels differ (mean " << s.meanAbs << ", max " << s.maxAbs
                                             << "); see render-actual/" << name << ".png";
  EXPECT_LE(s.meanAbs, tol.maxMean) << name;
}

}  // namespace engine::render::test
