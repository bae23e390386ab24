// Renderer benchmarks, measured side by side in one run; the ratios are
// printed at the end.
//
//   blend shapes: 51 weights all zero against all non-zero (goal: zero costs
//     at most 5% of non-zero), on the CPU job alone;
//   blend shapes in a frame: applied on the CPU (streamed buffers) against the
//     GPU (delta texture), 720 x 1280, drawing finished;
//   a frame that takes a screenshot against one that does not, taken in
//     turn and timed in the main thread's CPU time (read-back and copy;
//     encoding and writing on the worker, waited for outside the timing;
//     goal at most 1.5x);
//   PNG size and time: libspng at level 6 against stb_image_write, same frame;
//   a room with six face-driven heads against the empty room, with the
//     OpenGL ES renderer and with the null renderer.
#include <benchmark/benchmark.h>
#include <time.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/ratio_report.h"
#include "engine/assets/camera.h"
#include "engine/assets/light.h"
#include "engine/assets/material.h"
#include "engine/assets/mesh_renderer.h"
#include "engine/assets/skinned_mesh_renderer.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/player_loop.h"
#include "engine/render/blend_shapes.h"
#include "engine/render/capture.h"
#include "engine/render/graphics.h"
#include "engine/render/png_writer.h"
#include "engine/render/render_settings.h"
#include "engine/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"

namespace {

using namespace engine;
using namespace engine::render;

// A target, not the exact count: the grid in FaceMesh rounds it down to 7,938.
constexpr int kFaceVertices = 8000;
constexpr int kShapes = 51;

// A file that can't be opened gives an empty string, without an error.
std::string ReadText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// One name picks both stages, name.vert and name.frag, and also names the shader.
std::shared_ptr<Shader> ContentShader(const std::string& name) {
  auto s = std::make_shared<Shader>(name);
  const std::string dir = std::string(TAVO_RENDER_SOURCE_DIR) + "/content/shaders/";
  s->vertexSource = ReadText(dir + name + ".vert");
  s->fragmentSource = ReadText(dir + name + ".frag");
  return s;
}

// A head-sized grid sphere of about kFaceVertices vertices with 51 expression
// shapes, each moving a patch of about a tenth of the vertices (as face
// shapes do: the mouth, one eye, one brow).
std::shared_ptr<Mesh> FaceMesh() {
  auto m = std::make_shared<Mesh>("face");
  const int rings = 80;
  // Each ring has segments + 1 vertices and there are rings + 1 rings: 8000 / 81 = 98, so segments
  // is 97 and the mesh has 81 * 98 = 7,938 vertices.
  const int segments = kFaceVertices / (rings + 1) - 1;
  for (int i = 0; i <= rings; ++i) {
    const float theta = 3.14159265f * static_cast<float>(i) / rings;
    // The end is included, so the last column repeats the first one's positions with u = 1 instead
    // of 0. Without that the texture would run backwards across the closing strip.
    for (int j = 0; j <= segments; ++j) {
      const float phi = 6.2831853f * static_cast<float>(j) / segments;
      // phi = 0 points to -z, the side that faces BuildRoom's camera, and theta = 0 is the top.
      // The unit vector serves as the normal and, scaled by 0.12, as the position.
      const Vec3 n(std::sin(theta) * std::sin(phi), std::cos(theta), -std::sin(theta) * std::cos(phi));
      m->vertices.push_back(n * 0.12f);
      m->normals.push_back(n);
      m->uv.push_back({static_cast<float>(j) / segments, static_cast<float>(i) / rings});
    }
  }
  const auto row = static_cast<uint32_t>(segments + 1);
  for (uint32_t i = 0; i < static_cast<uint32_t>(rings); ++i) {
    for (uint32_t j = 0; j < static_cast<uint32_t>(segments); ++j) {
      // a is the cell's corner in ring i, and a + row is the same column one ring on. The last
      // cell (i = 79, j = 96) reaches 79 * 98 + 96 + 98 + 1 = 7937, the last vertex.
      const uint32_t a = i * row + j;
      m->indices.insert(m->indices.end(), {a, a + 1, a + row + 1, a, a + row + 1, a + row});
    }
  }
  // The fixed seed gives the same shapes on every run, so runs stay comparable.
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (int s = 0; s < kShapes; ++s) {
    BlendShape b{"shape" + std::to_string(s), {BlendShapeFrame{}}};
    auto& f = b.frames[0];
    f.deltaVertices.assign(m->vertices.size(), Vec3(0.0f));
    f.deltaNormals.assign(m->vertices.size(), Vec3(0.0f));
    // z is fixed at -1 before normalizing, which keeps every patch on the front half, and y is
    // narrowed to keep it away from the poles, where the grid's vertices crowd together.
    const Vec3 centre = glm::normalize(Vec3(u(rng), u(rng) * 0.6f, -1.0f)) * 0.12f;
    for (size_t v = 0; v < m->vertices.size(); ++v) {
      // On a sphere, a patch within straight distance d covers d² / (4r²) of the area: 0.075² / (4
      // * 0.12²) is about 0.098, the tenth meant above. Vertices outside it keep their zero
      // deltas.
      if (glm::distance(m->vertices[v], centre) < 0.075f) {
        f.deltaVertices[v] = Vec3(u(rng), u(rng), u(rng)) * 0.004f;
        f.deltaNormals[v] = Vec3(u(rng), u(rng), 0.0f) * 0.1f;
      }
    }
    m->blendShapes.push_back(std::move(b));
  }
  // Every vertex follows bone 0 with full weight and an identity bind pose, so the mesh's own
  // space is the bone's space. A renderer using this mesh needs exactly one bone, which AddFace
  // supplies.
  m->boneWeights.assign(m->vertices.size(), BoneWeight{{0, 0, 0, 0}, {1, 0, 0, 0}});
  m->bindposes = {Mat4(1.0f)};
  return m;
}

// Built on first use and then shared by the CPU job benchmarks and all heads. Nothing here may
// change the mesh, or later benchmarks would measure something else.
const std::shared_ptr<Mesh>& Face() {
  static std::shared_ptr<Mesh> face = FaceMesh();
  return face;
}

// --- blend shapes on the CPU --------------------------------------------------

void BlendShapeJobRun(benchmark::State& state, bool zero) {
  const Mesh& m = *Face();
  // Built before the loop, so the conversion to sparse deltas is not timed; only Apply is.
  const SparseBlendShapes sparse(m);
  BlendShapeJob job;
  std::vector<Vec3> pos(m.vertices.size());
  std::vector<Vec3> nrm(m.vertices.size());
  std::vector<float> w(kShapes, 0.0f);
  int64_t frame = 0;
  for (auto _ : state) {
    // Live weights change every frame.
    if (!zero) {
      // Runs from 20 to 79 and so never reaches zero, which keeps all 51 shapes active. In frame
      // 50, shape 50 gets 20 + 100 % 60 = 60.
      for (int i = 0; i < kShapes; ++i) w[static_cast<size_t>(i)] = 20.0f + static_cast<float>((frame + i) % 60);
    }
    ++frame;
    benchmark::DoNotOptimize(job.Apply(sparse, w, m.vertices, m.normals, pos, nrm));
    // Makes the compiler treat the written positions and normals as read, so the stores can't be
    // dropped.
    benchmark::ClobberMemory();
  }
  state.counters["deltas"] = static_cast<double>(sparse.DeltaCount());
}
void BM_BlendShapes_AllZero(benchmark::State& s) { BlendShapeJobRun(s, true); }
void BM_BlendShapes_AllNonZero(benchmark::State& s) { BlendShapeJobRun(s, false); }
BENCHMARK(BM_BlendShapes_AllZero);
BENCHMARK(BM_BlendShapes_AllNonZero);

// --- scenes -----------------------------------------------------------------

bool StartGraphics(RendererKind kind) {
  GraphicsConfig c;
  c.kind = kind;
  c.width = 720;
  c.height = 1280;
  return Graphics::Init(c);
}

// The head's own transform is its only bone, matching the mesh's single bind pose, so moving the
// object moves the face. All heads share one mesh and one material, but each has its own renderer
// and weights.
GameObject* AddFace(const std::shared_ptr<Material>& skin, Vec3 at) {
  GameObject* head = GameObject::Create("head");
  head->transform()->localPosition = at;
  auto* smr = head->AddComponent<SkinnedMeshRenderer>();
  smr->SetSharedMesh(Face());
  smr->bones = {head->transform()};
  smr->sharedMaterials = {skin};
  return head;
}

// A room: floor, back wall, a light with shadows, a camera, a label canvas;
// with `faces` heads seated in a row.
std::vector<SkinnedMeshRenderer*> BuildRoom(int faces) {
  // Callers start the graphics first and use the returned raw pointers only until
  // PlayerLoop::Quit.
  SceneManager::RegisterBuiltIn("Bench", [](Scene&) {});
  SceneManager::LoadScene("Bench");
  auto lit = ContentShader("SceneLitLux");
  auto floor = std::make_shared<Material>(lit, "floor");
  floor->SetColor("_BaseColor", {0.6f, 0.55f, 0.5f, 1});
  auto wall = std::make_shared<Material>(lit, "wall");
  wall->SetColor("_BaseColor", {0.4f, 0.5f, 0.7f, 1});
  // Makes each side from four vertices of its own, so that normals stay flat at the edges: 24
  // vertices and 36 indices.
  auto box = [](Vec3 size) {
    auto m = std::make_shared<Mesh>("box");
    const Vec3 h = size * 0.5f;
    const Vec3 n[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vec3& f : n) {
      // a and b span the side, with a x b = f, so all six wind the same way. The top and bottom
      // take the x axis because the cross product of y with itself is zero. For f = (1, 0, 0), a
      // is (0, 0, -1) and b is (0, 1, 0).
      const Vec3 a = std::abs(f.y) > 0.5f ? Vec3(1, 0, 0) : glm::cross(Vec3(0, 1, 0), f);
      const Vec3 b = glm::cross(f, a);
      const auto base = static_cast<uint32_t>(m->vertices.size());
      // The product is taken per component, so only the half size along the normal remains: the
      // centre of that side.
      const Vec3 c = f * h;
      for (const Vec3& p : {c - a * h - b * h, c + a * h - b * h, c + a * h + b * h, c - a * h + b * h}) {
        m->vertices.push_back(p);
        m->normals.push_back(f);
      }
      m->indices.insert(m->indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    return m;
  };
  auto add = [](const char* name, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> mat, Vec3 at) {
    GameObject* g = GameObject::Create(name);
    g->transform()->localPosition = at;
    g->AddComponent<MeshFilter>()->sharedMesh = std::move(mesh);
    g->AddComponent<MeshRenderer>()->sharedMaterials = {std::move(mat)};
  };
  // The box is centred on its position, so a 0.1 thick floor at y = -0.05 has its top at exactly
  // 0. The wall, 4 high and centred at y = 2, stands on it.
  add("Floor", box({8, 0.1f, 8}), floor, {0, -0.05f, 2});
  add("Wall", box({8, 4, 0.1f}), wall, {0, 2, 5});
  GameObject* cam = GameObject::Create("Main Camera");
  cam->transform()->localPosition = {0, 1.4f, -2.5f};
  cam->transform()->SetLocalEulerAngles({8, 0, 0});
  auto* c = cam->AddComponent<Camera>();
  c->isMainCamera = true;
  c->nearClipPlane = 0.1f;
  c->farClipPlane = 30.0f;
  GameObject* sun = GameObject::Create("Sun");
  sun->transform()->SetLocalEulerAngles({50, 30, 0});
  auto* l = sun->AddComponent<Light>();
  l->shadows = LightShadows::Soft;
  auto skin = std::make_shared<Material>(ContentShader("Skin_SSS"), "face_sss_m");
  skin->SetColor("_BaseColor", {0.95f, 0.75f, 0.65f, 1});
  skin->SetFloat("_Curvature", 0.5f);
  std::vector<SkinnedMeshRenderer*> out;
  for (int i = 0; i < faces; ++i) {
    // Centres the row on x = 0 with 0.5 between heads: six heads go from -1.25 to 1.25, and a
    // single head sits at 0.
    const float x = (static_cast<float>(i) - (faces - 1) * 0.5f) * 0.5f;
    out.push_back(AddFace(skin, {x, 1.2f, 0.5f})->GetComponent<SkinnedMeshRenderer>());
  }
  // Loaded once for all rooms. A failed load is kept as null too and isn't tried again; the label
  // then gets a null font.
  static std::shared_ptr<ui::Font> font = [] {
    auto f = ui::Font::Load(TAVO_RENDER_FONT);
    if (f) f->AddFallback(TAVO_RENDER_LATIN_FONT);
    return f;
  }();
  GameObject* canvas = GameObject::Create("CanvasUI");
  // Equal to the size StartGraphics asks for, so one canvas unit is one pixel here.
  canvas->AddComponent<ui::Canvas>()->referenceResolution = {720, 1280};
  GameObject* label = GameObject::Create("Label", canvas->transform());
  auto* rt = label->AddComponent<ui::RectTransform>();
  rt->anchoredPosition = {0, -500};
  rt->sizeDelta = {600, 100};
  auto* t = label->AddComponent<ui::Text>();
  t->font = font;
  t->text = "开启声音 Tavo";
  return out;
}

// Weights go from 10 to 89, never zero, and each one differs from its value in the frame before,
// so no frame can reuse the last one's shapes. The step of 7 gives heads different weights: in
// frame 70, shape 5 of head 2 gets 10 + 89 % 80 = 19.
void DriveFaces(const std::vector<SkinnedMeshRenderer*>& faces, int64_t frame) {
  for (size_t f = 0; f < faces.size(); ++f) {
    for (int i = 0; i < kShapes; ++i) {
      faces[f]->SetBlendShapeWeight(i, 10.0f + static_cast<float>((frame + i + static_cast<int64_t>(f) * 7) % 80));
    }
  }
}

// Runs the same one-head scene in either mode, in a graphics session of its own.
void BlendShapeFrame(benchmark::State& state, BlendShapeMode mode) {
  if (!StartGraphics(RendererKind::Gles)) {
    state.SkipWithError("no OpenGL ES context");
    return;
  }
  RenderSettings::SetBlendShapeMode(mode);
  auto faces = BuildRoom(1);
  int64_t frame = 0;
  for (int i = 0; i < 3; ++i) PlayerLoop::RunFrame();  // uploads and programs
  for (auto _ : state) {
    DriveFaces(faces, frame++);
    PlayerLoop::RunFrame();
    // Waits for the drawing to end; otherwise an iteration would measure only the issuing of
    // commands, and work could spill into the next one. The report compares these runs in real
    // time, since drawing done off this thread is missing from its CPU time.
    Graphics::Current()->Finish();
  }
  // The mode is a process-wide setting, so it is put back to the CPU path for the benchmarks that
  // run after this one.
  RenderSettings::SetBlendShapeMode(BlendShapeMode::Cpu);
  // The scene goes first, while the renderer its objects draw with still exists.
  PlayerLoop::Quit();
  Graphics::Shutdown();
}
void BM_BlendShapeFrame_Cpu(benchmark::State& s) { BlendShapeFrame(s, BlendShapeMode::Cpu); }
void BM_BlendShapeFrame_Gpu(benchmark::State& s) { BlendShapeFrame(s, BlendShapeMode::Gpu); }
BENCHMARK(BM_BlendShapeFrame_Cpu)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlendShapeFrame_Gpu)->Unit(benchmark::kMillisecond);

// --- screenshots --------------------------------------------------------------

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Plain frames and frames with a screenshot taken in turn, each timed in the
// main thread's CPU time (what the frame costs the thread that must finish
// in 16 ms; the PNG is encoded and written on the worker, waited for untimed).
// Counters: each kind's milliseconds and their ratio.
void BM_Frame_ScreenshotInterleaved(benchmark::State& state) {
  if (!StartGraphics(RendererKind::Gles)) {
    state.SkipWithError("no OpenGL ES context");
    return;
  }
  auto faces = BuildRoom(1);
  const std::string path = (std::filesystem::temp_directory_path() / "tavo-bench-shot.png").string();
  int64_t frame = 0;
  for (int i = 0; i < 3; ++i) PlayerLoop::RunFrame();
  double plain = 0.0, shot = 0.0;
  for (auto _ : state) {
    // Each iteration runs one frame of each kind, so clock changes or other load on the machine
    // affect both sums alike, and both can be divided by the same iteration count.
    for (const bool withShot : {false, true}) {
      DriveFaces(faces, frame++);
      const double t0 = ThreadCpuSeconds();
      // Requested after t0 and before the frame, so the request, read-back and copy are all
      // charged to the screenshot frame.
      if (withShot) ScreenCapture::Request(path, nullptr);
      PlayerLoop::RunFrame();
      Graphics::Current()->Finish();
      (withShot ? shot : plain) += ThreadCpuSeconds() - t0;
      if (withShot) {
        state.PauseTiming();
        // Waits until the worker has finished, so its encoding doesn't compete with the next plain
        // frame. The sums are closed by now; the pause keeps the wait out of the library's own
        // timing as well.
        ScreenCapture::Flush();
        state.ResumeTiming();
      }
    }
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["plain_ms"] = 1e3 * plain / n;
  state.counters["shot_ms"] = 1e3 * shot / n;
  // The report takes this counter as it stands. With 0.20 s plain and 0.26 s shot over 50
  // iterations, the counters are 4 ms, 5.2 ms and 1.3.
  state.counters["ratio"] = plain > 0.0 ? shot / plain : 0.0;
  PlayerLoop::Quit();
  Graphics::Shutdown();
  std::filesystem::remove(path);
}
BENCHMARK(BM_Frame_ScreenshotInterleaved)->Unit(benchmark::kMillisecond);

// --- PNG writers ---------------------------------------------------------------

const Image& RoomFrame() {
  // Rendered once, on first use, so both encoders get the same pixels. It starts and ends its own
  // graphics session and so must not be called while another one is running. Without a context the
  // image stays empty.
  static Image frame = [] {
    Image img;
    if (!StartGraphics(RendererKind::Gles)) return img;
    auto faces = BuildRoom(6);
    DriveFaces(faces, 3);
    PlayerLoop::RunFrame();
    Graphics::Current()->ReadBack(img);
    PlayerLoop::Quit();
    Graphics::Shutdown();
    return img;
  }();
  return frame;
}

// Appends what it is given to the vector passed as context, so the caller has to empty that vector
// before each image.
void StbWrite(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  const auto* b = static_cast<const uint8_t*>(data);
  out->insert(out->end(), b, b + size);
}

void BM_Png_Spng(benchmark::State& state) {
  const Image& img = RoomFrame();
  std::vector<uint8_t> out;
  for (auto _ : state) EncodePng(img, out);
  state.counters["bytes"] = static_cast<double>(out.size());
}
void BM_Png_Stb(benchmark::State& state) {
  const Image& img = RoomFrame();
  std::vector<uint8_t> out;
  for (auto _ : state) {
    // Without this the images would pile up and the bytes counter would report their total instead
    // of one file's size. The capacity is kept, so later rounds need not allocate again.
    out.clear();
    // Four channels of one byte, rows packed without padding: 720 * 4 = 2880 bytes from one row to
    // the next.
    stbi_write_png_to_func(StbWrite, &out, img.width, img.height, 4, img.rgba.data(), img.width * 4);
  }
  state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_Png_Spng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Png_Stb)->Unit(benchmark::kMillisecond);

// --- the room with six faces ------------------------------------------------------

void Room(benchmark::State& state, RendererKind kind, int faces) {
  if (!StartGraphics(kind)) {
    state.SkipWithError("no renderer");
    return;
  }
  auto heads = BuildRoom(faces);
  int64_t frame = 0;
  for (int i = 0; i < 3; ++i) PlayerLoop::RunFrame();
  for (auto _ : state) {
    DriveFaces(heads, frame++);
    PlayerLoop::RunFrame();
    Graphics::Current()->Finish();
  }
  PlayerLoop::Quit();
  Graphics::Shutdown();
}
void BM_Room_Empty_Gles(benchmark::State& s) { Room(s, RendererKind::Gles, 0); }
void BM_Room_SixFaces_Gles(benchmark::State& s) { Room(s, RendererKind::Gles, 6); }
void BM_Room_Empty_Null(benchmark::State& s) { Room(s, RendererKind::Null, 0); }
void BM_Room_SixFaces_Null(benchmark::State& s) { Room(s, RendererKind::Null, 6); }
BENCHMARK(BM_Room_Empty_Gles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Room_SixFaces_Gles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Room_Empty_Null)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Room_SixFaces_Null)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // Keep the start-up lines off the report.
  engine::Log::SetSink([](engine::LogLevel level, std::string_view line) {
    // Warnings and errors still come through, on stderr, apart from the report.
    if (level != engine::LogLevel::Info) std::fprintf(stderr, "%s\n", engine::Log::FormatLine(level, line).c_str());
  });
  using namespace tavo::bench;
  // A row divides its first figure by its second; with no second figure, the first is the result,
  // as for the screenshot counter, which is already a ratio. Names must match the registered
  // benchmarks and the counter keys set above. Rows with no goal are for information only.
  return RunAndReport(
      argc, argv,
      {{"blend shapes: 51 zero weights / 51 non-zero", {"BM_BlendShapes_AllZero"},
        Figure{"BM_BlendShapes_AllNonZero"}, AtMost(0.05)},
       {"face frame: GPU blend shapes / CPU blend shapes", {"BM_BlendShapeFrame_Gpu", kRealTime},
        Figure{"BM_BlendShapeFrame_Cpu", kRealTime}, std::nullopt},
       {"frame with a screenshot / without (main-thread CPU, interleaved)", {"BM_Frame_ScreenshotInterleaved", "ratio"},
        std::nullopt, AtMost(1.5)},
       {"PNG bytes: libspng level 6 / stb_image_write", {"BM_Png_Spng", "bytes"}, Figure{"BM_Png_Stb", "bytes"},
        AtMost(1)},
       {"PNG time: libspng / stb_image_write", {"BM_Png_Spng"}, Figure{"BM_Png_Stb"}, std::nullopt},
       {"room frame, OpenGL ES: six faces / empty", {"BM_Room_SixFaces_Gles", kRealTime},
        Figure{"BM_Room_Empty_Gles", kRealTime}, std::nullopt},
       {"room frame, null renderer: six faces / empty", {"BM_Room_SixFaces_Null"}, Figure{"BM_Room_Empty_Null"},
        std::nullopt}});
}
