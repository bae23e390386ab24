// GPU copies of meshes and textures, and per-renderer GPU state, owned by the
// renderer (private to the OpenGL ES backend).
//
// Entries are keyed by the asset's instance id and hold a weak reference to
// it: an asset that was destroyed or let go is freed at the next Collect().
// A mesh or texture is uploaded on first use and again when it changed: a
// mesh's change count (Mesh::MarkModified) or its vertex or index count, a
// texture's pixels version or size. Once uploaded, a texture whose pixels can
// be read again (Texture2D::SetPixelSource) gives its CPU pixels back; it
// keeps its GPU copy, and they are read again, on a worker, only to upload
// it anew (white is drawn meanwhile). Main thread, with the context current.
#pragma once

#include <GLES3/gl3.h>

#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "engine/assets/mesh.h"
#include "engine/assets/texture2d.h"
#include "engine/render/blend_shapes.h"
#include "engine/ui/font.h"
#include "render/frame_scene.h"
#include "render/gles/gl_state.h"

namespace engine::render::gles {

struct GlMesh {
  GlVertexArray vao;
  // Positions and normals; a renderer with blend shapes streams its own.
  GlBuffer positions;
  GlBuffer normals;
  // Tangents, uv, joints and weights.
  GlBuffer rest;
  GlBuffer indices;
  int vertexCount = 0;
  std::vector<SubMeshDescriptor> subMeshes;
  bool skinned = false;
  // The mesh's blend shapes, as the frame step derived them (mesh_deform.h).
  std::shared_ptr<SparseBlendShapes> sparse;
  // GPU blend shapes: the frames used so far (each blend shape's frames from
  // frameBase[shape]; morphSlot[frame] its texture slot, or -1), packed by
  // vertex: morphs 2 texels a delta, morphRanges each vertex's run of deltas.
  std::vector<int> frameBase;
  std::vector<int> morphSlot;
  int morphSlots = 0;
  GlTexture morphs;
  GlTexture morphRanges;
  size_t morphBytes = 0;
  // Distinct for every upload: per-renderer state made for an older upload is remade.
  uint64_t generation = 0;
};

// What a renderer with blend shapes or bones keeps on the GPU.
struct GlRendererState {
  GlVertexArray vao;           // the mesh's rest buffer with this renderer's positions/normals
  GlBuffer positions;
  GlBuffer normals;            // empty: the mesh's own normals
  size_t streamedVertices = 0;
  // The version of the deformed vertices the buffers hold.
  uint64_t uploadedVersion = 0;
  // RGBA32F, a row a bone: 2 texels (rotation quaternion; translation and
  // scale) when every matrix is a rotation times one scale, else 3 (the top
  // three rows of each matrix).
  GlTexture bones;
  int boneCapacity = 0;
  int boneTexels = 0;
  std::vector<Mat4> uploadedSkin;  // what `bones` holds
  std::vector<Vec4> packedBones;   // the rows being sent
  uint64_t meshGeneration = 0;
  uint32_t lastFrame = 0;
  // The frame whose weights / bones were last applied (the shadow pass and
  // every camera of a frame share them).
  uint32_t morphFrame = 0;
  uint32_t bonesFrame = 0;
};

class GlResources {
 public:
  // Binds for uploads and forgets deleted textures through `state`.
  explicit GlResources(GlState& state);
  ~GlResources();
  GlResources(const GlResources&) = delete;
  GlResources& operator=(const GlResources&) = delete;

  // The GPU mesh, uploading it if needed; nullptr (error line once) for a
  // mesh that fails Mesh::Validate.
  GlMesh* Mesh(const std::shared_ptr<engine::Mesh>& mesh);
  // The GPU texture; the white texture for nullptr, for one without pixels
  // yet and for one whose pixels are being read again.
  GlTexture Texture(const std::shared_ptr<Texture2D>& texture);
  // The font's atlas as an R8 texture, re-uploaded when the atlas changed.
  GlTexture FontAtlas(const std::shared_ptr<ui::Font>& font);
  GlTexture White() const { return white_; }
  // (0.5, 0.5, 1): a flat tangent-space normal.
  GlTexture FlatNormal() const { return flat_normal_; }
  // A 1 x 1 depth texture that reads as "lit" when shadows are off.
  GlTexture NoShadow() const { return no_shadow_; }

  // The VAO to draw an item with blend-shape weights on the CPU path: the
  // mesh's own when it has no blend shapes, otherwise one with the renderer's
  // streamed positions and normals (deformed by the frame step once a frame;
  // uploaded only when they changed, and only the vertices that changed).
  GlVertexArray Vertices(const RenderItem& item, const GlMesh& mesh, uint32_t frame);
  // Most texture slots of GPU blend shapes (the factors the shader gets).
  static constexpr int kMorphSlots = 64;
  // Makes sure the delta textures of `mesh` hold every frame of `active`
  // (packed again, with the frames used before, when one is new). False when
  // that would take more than kMorphSlots frames: the caller draws with the
  // CPU path then.
  bool Morphs(GlMesh& mesh, std::span<const ActiveFrame> active);
  // Uploads the skinning matrices of `rendererId` and returns their texture.
  GlTexture Bones(int32_t rendererId, const std::vector<Mat4>& skin, uint32_t frame);

  // Frees what belongs to destroyed assets and to renderers not drawn in the
  // last few frames.
  void Collect(uint32_t frame);

  // The bytes of every buffer and texture held here (mip levels counted).
  size_t GpuBytes() const;

 private:
  struct MeshEntry {
    std::weak_ptr<engine::Mesh> asset;
    uint64_t modifications = 0;
    size_t vertexCount = 0;
    size_t indexCount = 0;
    bool invalid = false;
    GlMesh gl;
  };
  struct TextureEntry {
    std::weak_ptr<Texture2D> asset;
    uint64_t version = 0;
    int width = 0;
    int height = 0;
    GlTexture id;
  };
  struct FontEntry {
    std::weak_ptr<ui::Font> font;
    uint32_t version = 0;
    GlTexture id;
  };
  GlRendererState& State(int32_t rendererId);
  void DeleteTexture(GlTexture& texture);
  void FreeMesh(GlMesh& m);
  void FreeState(GlRendererState& s);

  GlState& state_;
  std::unordered_map<int32_t, MeshEntry> meshes_;
  std::unordered_map<int32_t, TextureEntry> textures_;
  std::unordered_map<const ui::Font*, FontEntry> fonts_;
  std::unordered_map<int32_t, GlRendererState> states_;
  GlTexture white_;
  GlTexture flat_normal_;
  GlTexture no_shadow_;
  uint64_t uploads_ = 0;
};

}  // namespace engine::render::gles
