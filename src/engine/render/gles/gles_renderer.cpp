#include "render/gles/gles_renderer.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "engine/log.h"
#include "engine/render/camera_math.h"
#include "engine/render/render_settings.h"
#include "engine/transform.h"
#include "engine/ui/ui_draw_list.h"
#include "render/frame_scene.h"
#include "render/frame_step.h"
#include "render/gles/egl_context.h"
#include "render/gles/gl_post.h"
#include "render/gles/gl_program_cache.h"
#include "render/gles/gl_resources.h"
#include "render/gles/gl_shadow_cache.h"
#include "render/gles/gl_ui_pass.h"
#include "render/gles/gl_view_block.h"
#include "render/mesh_deform.h"

namespace engine::render::gles {
namespace {

// GL_BGRA_EXT of EXT_read_format_bgra (not in the core GLES 3.0 header).
constexpr GLenum kGlBgra = 0x80E1;

// What every draw of a view shares: the transforms and the camera go into
// the view's block (BlockOf, with the light), the shadow map is bound per draw.
struct ViewUniforms {
  Mat4 viewProj{1.0f};
  Vec3 cameraPos{0.0f};
  bool shadowOn = false;
  Mat4 lightViewProj{1.0f};
  GlTexture shadowMap;
};

bool IsTransparent(const Material* m) {
  return m != nullptr && m->HasFloat("_Surface") && m->GetFloat("_Surface") >= 1.0f;
}

// The material of the item's sub-mesh `i` (nullptr: none, or destroyed).
const Material* MaterialOf(const RenderItem& item, size_t i) {
  if (item.materials.empty()) return nullptr;
  const Material* m = item.materials[std::min(i, item.materials.size() - 1)].get();
  return m != nullptr && m->Destroyed() ? nullptr : m;
}

// What the draws of an item's sub-meshes share in a pass: its mesh, the
// vertex array it is drawn from, its bones, and its blend-shape frames on the
// GPU (their factors at `factors` in the pass's list). Made once per item and
// pass, at its first draw, so that its uploads come with that draw.
struct ItemDraw {
  const RenderItem* item = nullptr;
  GlMesh* mesh = nullptr;  // nullptr: not made yet, or nothing to draw
  GlVertexArray vao;
  bool skinned = false;
  GlTexture bones;
  GLint morphCount = 0;
  size_t factors = 0;
};

// One opaque sub-mesh to draw, with what orders it: its program, then its
// material (names and ids: the same order every run). `item` indexes the
// pass's ItemDraws.
struct OpaqueDraw {
  GLuint program = 0;
  int32_t material = 0;
  size_t item = 0;
  size_t subMesh = 0;
};

Vec3 SrgbToLinear(const Vec3& c) { return glm::pow(glm::max(c, Vec3(0.0f)), Vec3(2.2f)); }

bool HasExtension(const char* name) {
  GLint n = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &n);
  for (GLint i = 0; i < n; ++i) {
    const auto* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
    if (e != nullptr && std::strcmp(e, name) == 0) return true;
  }
  return false;
}

}  // namespace

struct GlesRenderer::Impl {
  std::unique_ptr<EglContext> egl;
  GlState state;
  FrameCounters lastCounters;
  std::unique_ptr<GlResources> resources;
  std::unique_ptr<ProgramCache> programs;
  std::unique_ptr<PostChain> post;
  std::unique_ptr<UiPass> ui;
  std::unique_ptr<ViewBlocks> views;
  FrameScene scene;
  ui::UiDrawList uiList;
  ViewDrawList drawList;
  // The light's view the frame step fitted this frame (none: no shadow map).
  std::optional<Mat4> shadowFit;
  // The frame's view blocks: the light's, then one per base camera.
  std::vector<ViewBlock> frameViews;
  std::vector<ActiveFrame> morphFrames;
  // The GPU blend-shape factors of the pass's items, GlResources::kMorphSlots each.
  std::vector<float> morphFactors;
  // The textures of the draw being made.
  std::vector<TextureBinding> drawTextures;
  // The view's opaque items, and their sub-meshes in the order they are drawn.
  std::vector<ItemDraw> opaqueItems;
  std::vector<OpaqueDraw> opaqueDraws;
  uint32_t frame = 0;
  // A rasterizer on the CPU (Mesa's llvmpipe or softpipe, SwiftShader): blend
  // shapes cost less on the CPU path there (BlendShapeMode::Auto).
  bool softwareRasterizer = false;
  // Whether the framebuffer reads back as BGRA without conversion: asked once.
  std::optional<bool> readsBgra;
  // The shadow map, and the still casters' depth kept for it.
  GlFramebuffer shadowFbo;
  GlTexture shadowTex;
  int shadowSize = 0;
  std::unique_ptr<ShadowCache> shadowCache;
  std::vector<ShadowCache::Caster> stillCasters;
  std::vector<const RenderItem*> movingCasters;

  bool ReadsBgra() {
    if (!readsBgra) {
      GLint format = 0;
      GLint type = 0;
      glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT, &format);
      glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_TYPE, &type);
      readsBgra = format == static_cast<GLint>(kGlBgra) && type == GL_UNSIGNED_BYTE;
    }
    return *readsBgra;
  }

  // The screen size: the surface's, asked of EGL once a frame and when the
  // surface changes (NoteSize); while there is none, the last surface's.
  int width = 1;
  int height = 1;
  bool hdr = false;
  // R11F_G11F_B10F can be rendered to (GL_EXT_color_buffer_float).
  bool packedHdr = false;

  ~Impl() {
    // GPU objects go before the context.
    DropGpuObjects();
  }

  // Every GPU object: made on the first frame drawn after a new context or a
  // release, from what the assets hold.
  bool GpuReady() const { return resources != nullptr; }
  void MakeGpuObjects() {
    resources = std::make_unique<GlResources>(state);
    programs = std::make_unique<ProgramCache>();
    post = std::make_unique<PostChain>(hdr, packedHdr);
    ui = std::make_unique<UiPass>();
    views = std::make_unique<ViewBlocks>(state);
    shadowCache = std::make_unique<ShadowCache>(state);
  }
  void DropGpuObjects() {
    shadowCache.reset();
    views.reset();
    ui.reset();
    post.reset();
    programs.reset();
    resources.reset();
    Delete(shadowFbo);
    Delete(shadowTex);
    // Every object the cache knew is gone (and with a new context, its state).
    state.Reset();
    shadowSize = 0;
    readsBgra.reset();
  }
  void NoteSize() {
    if (egl && egl->HasSurface()) {
      width = egl->SurfaceWidth();
      height = egl->SurfaceHeight();
    }
  }
  // A new context in place of a lost one, on `window` (nullptr: a pbuffer of
  // the screen size), or on none.
  bool ReplaceContext(void* window, bool withSurface);
  void Draw();

  void EnsureShadowMap(int size);
  // Once the frame is drawn its depth buffers are not read again (the next
  // frame clears them first): a tile-based GPU need not write them back.
  void InvalidateDepth();
  // Fits the light's view and writes every view block of the frame, before
  // anything is drawn.
  void PlanViews(ViewUniforms& lightView, int sw, int sh);
  ViewBlock BlockOf(const ViewUniforms& view) const;
  bool ShadowPass(ViewUniforms& view);
  // The moving casters' depth, each frame.
  void DrawMovingCasters(GlProgram& depth, const ViewUniforms& view);
  // Draws the item's sub-meshes of the pass.
  void DrawItem(const RenderItem& item, GlProgram* forced, const ViewUniforms& view, bool transparentPass);
  // What the item's draws share (ItemDraw); its factors go at the end of morphFactors.
  ItemDraw PrepareItem(const RenderItem& item);
  // Draws sub-mesh `i` of the prepared item, if it belongs to the pass.
  void DrawSubMesh(const ItemDraw& d, size_t i, GlProgram* forced, const ViewUniforms& view, bool transparentPass);
  // The items of the view's draw list: the opaque ones, then (given a
  // background) what they left empty, then the transparent ones.
  void DrawItems(const ViewUniforms& view, const Vec3* background);
  void DrawCamera(Camera& camera, size_t viewSlot, const ViewUniforms& lightView, int sw, int sh);
  void DrawUi(const Camera* camera, int sw, int sh);
};

GlesRenderer::GlesRenderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
GlesRenderer::~GlesRenderer() = default;

std::unique_ptr<GlesRenderer> GlesRenderer::Create(const GraphicsConfig& config) {
  auto impl = std::make_unique<Impl>();
  impl->egl = config.nativeWindow != nullptr ? EglContext::CreateForWindow(config.nativeWindow)
                                             : EglContext::CreateHeadless(config.width, config.height);
  if (!impl->egl) return nullptr;
  Log::Info("Graphics: " + impl->egl->VersionText() + " on " + impl->egl->RendererName());
  impl->packedHdr = HasExtension("GL_EXT_color_buffer_float");
  impl->hdr = impl->packedHdr || HasExtension("GL_EXT_color_buffer_half_float");
  const std::string& gpu = impl->egl->RendererName();
  impl->softwareRasterizer = gpu.find("llvmpipe") != std::string::npos || gpu.find("softpipe") != std::string::npos ||
                             gpu.find("SwiftShader") != std::string::npos;
  impl->NoteSize();
  impl->MakeGpuObjects();
  return std::unique_ptr<GlesRenderer>(new GlesRenderer(std::move(impl)));
}

void GlesRenderer::Impl::EnsureShadowMap(int size) {
  if (shadowTex && shadowSize == size) return;
  state.ForgetTexture(shadowTex);
  Delete(shadowFbo);
  Delete(shadowTex);
  shadowSize = size;
  MakeShadowDepth(state, size, shadowTex, shadowFbo);
}

void GlesRenderer::Impl::InvalidateDepth() {
  if (shadowFbo) {
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo.Id());
    const GLenum depth = GL_DEPTH_ATTACHMENT;
    glInvalidateFramebuffer(GL_FRAMEBUFFER, 1, &depth);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  const GLenum screen[] = {GL_DEPTH, GL_STENCIL};
  glInvalidateFramebuffer(GL_FRAMEBUFFER, 2, screen);
  state.Counted(4);
}

// Draws the casters' depth from the light's view the frame step fitted: the
// still ones from the cache where it holds them (ShadowCache), the moving
// ones each frame.
bool GlesRenderer::Impl::ShadowPass(ViewUniforms& view) {
  const int size = RenderSettings::Quality().shadowMapSize;
  if (size <= 0) return false;
  if (!shadowFit) return false;
  EnsureShadowMap(size);
  GlProgram* depth = programs->Depth();
  movingCasters.clear();
  for (const RenderItem& item : scene.items) {
    if (!item.castShadows) continue;
    if (!HoldsStill(item)) {
      movingCasters.push_back(&item);
      continue;
    }
    const GlMesh* gm = resources->Mesh(item.mesh);
    stillCasters.push_back({item.renderer->InstanceId(), gm != nullptr ? gm->generation : 0, item.model});
  }
  const bool any_moving = !movingCasters.empty();
  using Plan = ShadowCache::Plan;
  const Plan plan = depth != nullptr ? shadowCache->Decide(*shadowFit, size, stillCasters) : Plan::kDrawAll;
  stillCasters.clear();
  const bool from_cache = plan != Plan::kDrawAll;
  const bool into_map = !from_cache || any_moving;
  if (plan == Plan::kReuse && !into_map) {
    // Nothing to draw: the cache is the frame's map.
    view.shadowOn = true;
    view.shadowMap = shadowCache->Depth();
    return true;
  }
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  state.Cull(GL_NONE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(2.0f, 4.0f);
  views->Use(0);
  // Every caster, seen by the camera or not: its shadow may fall in view.
  const auto draw_still = [&] {
    for (const RenderItem& item : scene.items) {
      if (item.castShadows && HoldsStill(item)) DrawItem(item, depth, view, false);
    }
  };
  if (plan == Plan::kRedraw) {
    shadowCache->BeginRedraw();
    draw_still();
  }
  if (into_map) {
    glViewport(0, 0, size, size);
    if (from_cache) {
      shadowCache->CopyInto(shadowFbo);
    } else {
      glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo.Id());
      glClear(GL_DEPTH_BUFFER_BIT);
      state.TargetTraffic(static_cast<uint64_t>(size) * static_cast<uint64_t>(size) * kShadowTexelBytes, 0);
      if (depth != nullptr) draw_still();
    }
    if (depth != nullptr) DrawMovingCasters(*depth, view);
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  view.shadowOn = true;
  view.shadowMap = into_map ? shadowTex : shadowCache->Depth();
  return true;
}

void GlesRenderer::Impl::DrawMovingCasters(GlProgram& depth, const ViewUniforms& view) {
  // Grouped by what their draws set besides their own vertices and bones
  // (blend shapes or none, the bone count), so that the depth program's
  // values change as few times as possible.
  std::stable_sort(movingCasters.begin(), movingCasters.end(), [](const RenderItem* a, const RenderItem* b) {
    return std::make_pair(a->weights != nullptr, a->skin.size()) < std::make_pair(b->weights != nullptr, b->skin.size());
  });
  // Each caster's bone poses go up on the unit its draw samples them from,
  // so the upload's bind is the draw's.
  for (const RenderItem* item : movingCasters) DrawItem(*item, &depth, view, false);
}

namespace {

// A camera's view of the frame, drawn into its pixel rectangle `px`.
ViewUniforms CameraView(const Camera& camera, const ViewUniforms& lightView, const Vec4& px) {
  ViewUniforms view = lightView;
  view.viewProj = ProjectionMatrix(camera, px.z / std::max(px.w, 1.0f)) * ViewMatrix(camera);
  view.cameraPos = camera.transform()->Position();
  return view;
}

}  // namespace

void GlesRenderer::Impl::PlanViews(ViewUniforms& lightView, int sw, int sh) {
  shadowFit.reset();
  if (RenderSettings::Quality().shadowMapSize > 0) shadowFit = FitShadowView(scene);
  if (shadowFit) lightView.lightViewProj = *shadowFit;
  frameViews.clear();
  ViewUniforms light = lightView;
  light.viewProj = lightView.lightViewProj;
  frameViews.push_back(BlockOf(light));
  for (const Camera* c : scene.baseCameras) {
    frameViews.push_back(BlockOf(CameraView(*c, lightView, PixelRect(*c, sw, sh))));
  }
  views->SetFrame(frameViews);
}

ViewBlock GlesRenderer::Impl::BlockOf(const ViewUniforms& view) const {
  ViewBlock block;
  block.viewProj = view.viewProj;
  block.lightViewProj = view.lightViewProj;
  block.cameraPos = view.cameraPos;
  block.shadowStrength = scene.light.shadowStrength;
  block.lightDir = scene.light.present ? scene.light.direction : Vec3(0.0f, -1.0f, 0.0f);
  block.lightColor = scene.light.present ? scene.light.color : Vec3(0.0f);
  block.ambient = RenderSettings::AmbientColor();
  return block;
}

void GlesRenderer::Impl::DrawItem(const RenderItem& item, GlProgram* forced, const ViewUniforms& view,
                                  bool transparentPass) {
  morphFactors.clear();
  const ItemDraw d = PrepareItem(item);
  if (d.mesh == nullptr) return;
  for (size_t i = 0; i < d.mesh->subMeshes.size(); ++i) DrawSubMesh(d, i, forced, view, transparentPass);
}

ItemDraw GlesRenderer::Impl::PrepareItem(const RenderItem& item) {
  ItemDraw d;
  d.item = &item;
  GlMesh* gm = resources->Mesh(item.mesh);
  if (gm == nullptr) return d;
  // GPU blend shapes: the factors of the frames in use go to the vertex
  // shader with the mesh's own vertices (a mesh that would need more than
  // GlResources::kMorphSlots frames packed falls back to the CPU for this draw).
  morphFrames.clear();
  bool gpu_morph = false;
  const BlendShapeMode mode = RenderSettings::GetBlendShapeMode();
  const bool on_gpu = mode == BlendShapeMode::Gpu || (mode == BlendShapeMode::Auto && !softwareRasterizer);
  if (gm->sparse && item.weights != nullptr && on_gpu) {
    gm->sparse->ActiveFrames(*item.weights, morphFrames);
    gpu_morph = resources->Morphs(*gm, morphFrames);
    if (!gpu_morph) morphFrames.clear();
  }
  d.vao = gpu_morph || item.weights == nullptr ? gm->vao : resources->Vertices(item, *gm, frame);
  d.morphCount = static_cast<GLint>(morphFrames.size());
  if (d.morphCount > 0) {
    d.factors = morphFactors.size();
    morphFactors.resize(d.factors + GlResources::kMorphSlots, 0.0f);
    for (const ActiveFrame& a : morphFrames) {
      const int slot = gm->morphSlot[static_cast<size_t>(gm->frameBase[static_cast<size_t>(a.shape)] + a.frame)];
      morphFactors[d.factors + static_cast<size_t>(slot)] = a.factor;
    }
  }
  d.skinned = gm->skinned && !item.skin.empty();
  if (d.skinned) d.bones = resources->Bones(item.renderer->InstanceId(), item.skin, frame);
  d.mesh = gm;
  return d;
}

void GlesRenderer::Impl::DrawSubMesh(const ItemDraw& d, size_t i, GlProgram* forced, const ViewUniforms& view,
                                     bool transparentPass) {
  const RenderItem& item = *d.item;
  const SubMeshDescriptor& sm = d.mesh->subMeshes[i];
  if (sm.indexCount == 0) return;
  const Material* mat = MaterialOf(item, i);
  if (forced == nullptr && IsTransparent(mat) != transparentPass) return;
  GlProgram* p = forced != nullptr ? forced : programs->ForMaterial(mat);
  if (p == nullptr) return;
  const bool gpu_morph = d.morphCount > 0;
  state.BindVertexArray(d.vao);
  state.UseProgram(p->Id());
  const DrawUniforms& u = p->Draw();
  // A skinned vertex is placed by its bones alone (their matrices hold the world transform).
  if (!d.skinned) state.UniformMatrix4(u.model, item.model);
  state.Uniform1i(u.morphCount, d.morphCount);
  if (gpu_morph) {
    state.Uniform4fv(u.morphFactors, GlResources::kMorphSlots / 4, morphFactors.data() + d.factors);
    state.Uniform1i(u.morphs, kUnitMorphs);
    state.Uniform1i(u.morphRanges, kUnitMorphRanges);
  }
  drawTextures.clear();
  if (gpu_morph) {
    drawTextures.push_back({kUnitMorphs, d.mesh->morphs});
    drawTextures.push_back({kUnitMorphRanges, d.mesh->morphRanges});
  }
  // The shaders tell a draw without bones, or without shadows, by the 1 x 1
  // texture bound in their place (no uniform of their own to send per draw).
  drawTextures.push_back({kUnitBones, d.skinned ? d.bones : resources->White()});
  state.Uniform1i(u.bones, kUnitBones);
  const bool receive = view.shadowOn && item.receiveShadows && shadowSize >= 2;
  drawTextures.push_back({kUnitShadow, receive ? view.shadowMap : resources->NoShadow()});
  state.Uniform1i(u.shadowMap, kUnitShadow);
  state.Uniform1i(u.bloomMap, kUnitBloom);
  if (forced == nullptr) {
    ProgramCache::ApplyMaterial(*p, mat, *resources, state, drawTextures);
    // _Cull as the material says: 0 both sides, 1 front faces culled, 2 back (default).
    const float cull = mat != nullptr && mat->HasFloat("_Cull") ? mat->GetFloat("_Cull") : 2.0f;
    state.Cull(cull < 0.5f ? GL_NONE : cull < 1.5f ? GL_FRONT : GL_BACK);
  }
  state.BindTextures(drawTextures);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(sm.indexCount), GL_UNSIGNED_INT,
                 reinterpret_cast<const void*>(static_cast<uintptr_t>(sm.indexStart) * sizeof(uint32_t)));
  state.Draw();
}

void GlesRenderer::Impl::DrawUi(const Camera* camera, int sw, int sh) {
  ui::BuildUiDrawList(camera, sw, sh, uiList);
  ui->Draw(uiList, sw, sh, *programs, *resources, state);
}

void GlesRenderer::Impl::DrawItems(const ViewUniforms& view, const Vec3* background) {
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glFrontFace(GL_CW);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  if (view.shadowOn) {
    state.TargetTraffic(0, static_cast<uint64_t>(shadowSize) * static_cast<uint64_t>(shadowSize) * kShadowTexelBytes);
  }
  // The opaque sub-meshes grouped by program, then material, so that the
  // draws of one material set its values and textures once (the view's list
  // keeps no depth order to lose).
  // Each item's shared work is made at its first draw.
  opaqueItems.clear();
  opaqueDraws.clear();
  for (const RenderItem* item : drawList.inView) {
    const GlMesh* gm = resources->Mesh(item->mesh);
    if (gm == nullptr) continue;
    const size_t index = opaqueItems.size();
    opaqueItems.push_back({.item = item});
    for (size_t i = 0; i < gm->subMeshes.size(); ++i) {
      if (gm->subMeshes[i].indexCount == 0) continue;
      const Material* mat = MaterialOf(*item, i);
      if (IsTransparent(mat)) continue;
      const GlProgram* p = programs->ForMaterial(mat);
      if (p == nullptr) continue;
      opaqueDraws.push_back({p->Id(), mat != nullptr ? mat->InstanceId() : 0, index, i});
    }
  }
  std::stable_sort(opaqueDraws.begin(), opaqueDraws.end(), [](const OpaqueDraw& a, const OpaqueDraw& b) {
    return a.program != b.program ? a.program < b.program : a.material < b.material;
  });
  morphFactors.clear();
  for (const OpaqueDraw& draw : opaqueDraws) {
    ItemDraw& d = opaqueItems[draw.item];
    if (d.mesh == nullptr) d = PrepareItem(*d.item);
    if (d.mesh != nullptr) DrawSubMesh(d, draw.subMesh, nullptr, view, false);
  }
  if (background != nullptr) {
    post->DrawBackground(*background, *programs);
    state.ForgetBindings();
  }
  // Transparent surfaces, farthest first, blended, without depth writes.
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  for (const RenderItem* item : drawList.backToFront) DrawItem(*item, nullptr, view, true);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  state.Cull(GL_NONE);
}

void GlesRenderer::Impl::DrawCamera(Camera& camera, size_t viewSlot, const ViewUniforms& lightView, int sw, int sh) {
  const Vec4 px = PixelRect(camera, sw, sh);
  if (px.z < 1.0f || px.w < 1.0f) return;
  // The render resolution scales the 3D frame; the blit pass scales it back.
  const float sx = static_cast<float>(Graphics::ResolutionWidth()) / static_cast<float>(sw);
  const float sy = static_cast<float>(Graphics::ResolutionHeight()) / static_cast<float>(sh);
  const int rw = std::max(1, static_cast<int>(px.z * sx + 0.5f));
  const int rh = std::max(1, static_cast<int>(px.w * sy + 0.5f));
  const PostProcessSettings effects = RenderSettings::Quality().Allowed(RenderSettings::ActivePostProcess());
  const ViewUniforms view = CameraView(camera, lightView, px);
  views->Use(viewSlot);
  // What the camera sees, as the frame step culled and ordered it.
  BuildViewDrawList(scene, view.viewProj, view.cameraPos, drawList);
  const Vec3 bg = SrgbToLinear(Vec3(camera.backgroundColor));
  const bool clear_color =
      camera.clearFlags == CameraClearFlags::Skybox || camera.clearFlags == CameraClearFlags::SolidColor;
  const bool clear_depth = clear_color || camera.clearFlags == CameraClearFlags::Depth;
  // The post chain binds its targets, programs and textures itself.
  if (PostChain::Straight(effects, px, rw, rh)) {
    if (effects.bloom) {
      post->BeginBright(rw, rh, bg);
      state.ForgetBindings();
      DrawItems(view, nullptr);
      post->FinishBright(effects, *programs);
      state.ForgetBindings();
    }
    post->BeginStraight(effects, px, clear_color, clear_depth);
    state.ForgetBindings();
    DrawItems(view, clear_color ? &bg : nullptr);
    post->EndStraight();
  } else {
    post->BeginScene(rw, rh);
    state.ForgetBindings();
    glClearColor(bg.r, bg.g, bg.b, 1.0f);
    glDepthMask(GL_TRUE);
    if (clear_depth) glClear((clear_color ? GL_COLOR_BUFFER_BIT : 0u) | GL_DEPTH_BUFFER_BIT);
    DrawItems(view, nullptr);
    post->Finish(effects, px, Vec2(camera.nearClipPlane, camera.farClipPlane), *programs);
  }
  state.ForgetBindings();
  if (!camera.cullUI) DrawUi(&camera, sw, sh);
  for (Camera* overlay : StackOf(camera)) {
    if (!overlay->cullUI) DrawUi(overlay, sw, sh);
  }
}

void GlesRenderer::Impl::Draw() {
  ++frame;
  if (!GpuReady()) MakeGpuObjects();
  state.ForgetBindings();
  ui->BeginFrame();
  GatherFrame(scene);
  BoundItems(scene);
  const int sw = width;
  const int sh = height;
  ViewUniforms light_view;
  light_view.shadowMap = resources->NoShadow();
  PlanViews(light_view, sw, sh);
  ShadowPass(light_view);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, sw, sh);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  for (size_t i = 0; i < scene.baseCameras.size(); ++i) DrawCamera(*scene.baseCameras[i], i + 1, light_view, sw, sh);
  DrawUi(nullptr, sw, sh);
  InvalidateDepth();
  const PostChain::Traffic traffic = post->TakeTraffic();
  state.TargetTraffic(traffic.written, traffic.read);
  state.Uploaded(traffic.uploaded);
  resources->Collect(frame);
  lastCounters = state.TakeCounters();
}

bool GlesRenderer::Impl::ReplaceContext(void* window, bool withSurface) {
  // The window outlives the old surface; the objects of the lost context are
  // let go with no context current, so none of their names reaches the new one.
  std::optional<NativeWindowRef> keep;
  if (window != nullptr) keep.emplace(window);
  if (egl) egl->Release();
  DropGpuObjects();
  egl.reset();
  egl = window != nullptr ? EglContext::CreateForWindow(window) : EglContext::CreateHeadless(width, height);
  if (!egl) {
    Log::Error("Graphics: the OpenGL ES context was lost and a new one could not be made; frames are not drawn");
    return false;
  }
  if (!withSurface) egl->DropSurface();
  NoteSize();
  Log::Warning("Graphics: the OpenGL ES context was lost; a new one draws from here on");
  return true;
}

void GlesRenderer::RenderFrame() {
  Impl& m = *impl_;
  if (!m.egl || m.egl->Lost()) {
    const bool withSurface = m.egl && m.egl->HasSurface();
    if (!m.ReplaceContext(m.egl ? m.egl->Window() : nullptr, withSurface)) return;
  }
  if (!m.egl->HasSurface()) return;
  m.NoteSize();
  m.Draw();
  m.egl->SwapBuffers();
}

bool GlesRenderer::SetSurface(void* nativeWindow, int width, int height) {
  Impl& m = *impl_;
  m.width = std::max(1, width);
  m.height = std::max(1, height);
  if (m.egl && !m.egl->Lost()) {
    const bool ok = nativeWindow != nullptr ? m.egl->ReplaceWithWindow(nativeWindow)
                                            : m.egl->ReplaceWithHeadless(m.width, m.height);
    if (ok) {
      m.NoteSize();
      return true;
    }
    if (!m.egl->Lost()) {
      m.egl->DropSurface();
      return false;
    }
  }
  // The context went with the old surface: a new one for the new surface.
  return m.ReplaceContext(nativeWindow, true);
}

void GlesRenderer::Finish() { glFinish(); }

bool GlesRenderer::ReadBack(Image& out, Layout layout) {
  if (!impl_->egl || impl_->egl->Lost()) {
    Log::Error("Graphics: reading the frame back failed: the OpenGL ES context is lost");
    return false;
  }
  out.width = ScreenWidth();
  out.height = ScreenHeight();
  out.rgba.resize(out.ByteSize());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // The framebuffer's own order reads back as a plain copy; anything else is
  // converted pixel by pixel on this thread.
  const bool bgra = layout == Layout::Raw && impl_->ReadsBgra();
  glReadPixels(0, 0, out.width, out.height, bgra ? kGlBgra : GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
  if (glGetError() != GL_NO_ERROR) {
    Log::Error("Graphics: reading the frame back failed");
    return false;
  }
  out.rows = RowOrder::BottomFirst;  // GL rows start at the bottom
  out.channels = bgra ? ChannelOrder::Bgra : ChannelOrder::Rgba;
  if (layout == Layout::Usual) out.MakeTopFirstRgba();
  return true;
}

int GlesRenderer::ScreenWidth() const { return impl_->width; }

int GlesRenderer::ScreenHeight() const { return impl_->height; }

void GlesRenderer::DropSurface() {
  Impl& m = *impl_;
  if (!m.egl) return;
  m.NoteSize();
  m.egl->DropSurface();
}

bool GlesRenderer::HasSurface() const { return impl_->egl && impl_->egl->HasSurface(); }

bool GlesRenderer::RenderOffscreen(Image& out, Layout layout) {
  Impl& m = *impl_;
  if (!m.egl || m.egl->Lost()) {
    if (!m.ReplaceContext(nullptr, false)) return false;
  }
  // A pbuffer of the screen size for this one picture, then no surface again.
  if (!m.egl->ReplaceWithHeadless(m.width, m.height)) {
    if (!m.egl->Lost()) m.egl->DropSurface();
    return false;
  }
  m.Draw();
  const bool ok = ReadBack(out, layout);
  m.egl->DropSurface();
  return ok;
}

void GlesRenderer::LoseContext() {
  Impl& m = *impl_;
  if (m.egl) m.egl->LoseContext();
}

void GlesRenderer::ReleaseGpuObjects() {
  Impl& m = *impl_;
  if (!m.egl || m.egl->Lost()) return;  // gone with the context already
  m.DropGpuObjects();
}

FrameCounters GlesRenderer::LastFrameCounters() const { return impl_->lastCounters; }

size_t GlesRenderer::GpuBytes() const {
  const Impl& m = *impl_;
  if (!m.GpuReady()) return 0;
  const size_t shadow = m.shadowTex ? static_cast<size_t>(m.shadowSize) * m.shadowSize * kShadowTexelBytes : 0;
  return m.resources->GpuBytes() + m.post->GpuBytes() + m.views->GpuBytes() + shadow + m.shadowCache->GpuBytes();
}

}  // namespace engine::render::gles
