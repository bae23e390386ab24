/*
 * Keeps the GPU copies of meshes, textures, font atlases and per-renderer data in step with the
 * engine's assets. A draw asks for what it needs; each request compares a cached entry with its
 * source and uploads when they differ. Entries hold weak references, so the cache does not keep
 * assets alive, and Collect() frees what has gone or has not been used lately. Blend shapes go one
 * of two ways: Morphs() stores their deltas in textures, while Vertices() streams vertices
 * deformed on the CPU. Binds of textures and vertex arrays and the byte counts go through the
 * shared GlState, which has to outlive this object.
 */
#include "render/gles/gl_resources.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "engine/log.h"
#include "render/gles/gl_program.h"
#include "render/gles/gl_program_cache.h"
#include "render/mesh_deform.h"

namespace engine::render::gles {
namespace {

// Renderers not drawn for this many frames give their GPU state back.
constexpr uint32_t kStateFrames = 3;

// The filter must be set: GL's default minification filter wants mipmaps, and a texture with a
// single level would count as incomplete and not sample its colour.
GlTexture MakeTexture1x1(GlState& state, const uint8_t rgba[4]) {
  GlTexture t;
  glGenTextures(1, t.Out());
  state.BindForUpload(t);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  return t;
}

// Area-weighted vertex normals, for meshes that come without any.
std::vector<Vec3> ComputeNormals(const engine::Mesh& m) {
  std::vector<Vec3> n(m.vertices.size(), Vec3(0.0f));
  // The cross product is twice as long as the triangle's area, so adding it without normalising
  // gives the area weighting. The bound i + 2 skips an incomplete last triangle and does not wrap
  // on an empty list.
  for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    const uint32_t a = m.indices[i];
    const uint32_t b = m.indices[i + 1];
    const uint32_t c = m.indices[i + 2];
    // Clockwise front faces in a left-handed space: (b - a) x (c - a) points out.
    const Vec3 f = glm::cross(m.vertices[b] - m.vertices[a], m.vertices[c] - m.vertices[a]);
    n[a] += f;
    n[b] += f;
    n[c] += f;
  }
  for (auto& v : n) {
    const float len = glm::length(v);
    // A vertex used by no triangle, or only by ones without area, has no direction to normalise
    // and gets straight up.
    v = len > 1e-12f ? v / len : Vec3(0.0f, 1.0f, 0.0f);
  }
  return n;
}

// 40 bytes a vertex: bone indices as 16-bit integers and weights as 16-bit
// fractions, which the shader reads as floats (within 1.6e-5 of the
// weight).
struct RestVertex {
  Vec4 tangent;
  Vec2 uv;
  uint16_t joints[4];
  uint16_t weights[4];
};
// 16 + 8 + 8 + 8 bytes without padding; a Vec4 aligned to 16 bytes would make it 48 and break the
// size GpuBytes() and the comment above rely on.
static_assert(sizeof(RestVertex) == 40);

// Clamped first so that the result fits 16 bits: 1.0 gives 65535, 0.5 gives 32768, and -0.2 gives
// 0. The four weights of a vertex are rounded one by one, so their sum can be slightly off 65535.
uint16_t WeightFraction(float w) {
  return static_cast<uint16_t>(std::lround(std::clamp(w, 0.0f, 1.0f) * 65535.0f));
}

// A skin matrix whose upper 3 x 3 is a rotation times one positive scale
// (within float rounding) goes as a rotation and a translation with its
// scale: 2 texels instead of the 3 of its top three rows.
constexpr float kSimilarityTolerance = 1e-5f;

// Tests for three columns of equal length at right angles. Tolerances grow with the scale: at s =
// 2 lengths may differ by 2e-5 and dot products, which grow with its square, by 4e-5. The last
// test rejects mirrored matrices: diag(-1, 1, 1) passes the others, but no quaternion can express
// it.
bool IsSimilarity(const Mat4& m) {
  const Vec3 c0(m[0]);
  const Vec3 c1(m[1]);
  const Vec3 c2(m[2]);
  const float s = glm::length(c0);
  // Written as a negated comparison so that NaN is refused too.
  if (!(s > 1e-12f)) return false;
  const float tol = kSimilarityTolerance * s;
  return std::abs(glm::length(c1) - s) <= tol && std::abs(glm::length(c2) - s) <= tol &&
         std::abs(glm::dot(c0, c1)) <= tol * s && std::abs(glm::dot(c0, c2)) <= tol * s &&
         std::abs(glm::dot(c1, c2)) <= tol * s && glm::dot(glm::cross(c0, c1), c2) > 0.0f;
}

// Valid only for a matrix that passed IsSimilarity(), which also rules out dividing by a zero
// scale. The first texel is the quaternion as x, y, z, w; the second is the translation with the
// scale in w.
void PackRigid(const Mat4& m, Vec4* out) {
  const float s = (glm::length(Vec3(m[0])) + glm::length(Vec3(m[1])) + glm::length(Vec3(m[2]))) / 3.0f;
  const Quat q = glm::normalize(glm::quat_cast(glm::mat3(m) / s));
  out[0] = Vec4(q.x, q.y, q.z, q.w);
  out[1] = Vec4(Vec3(m[3]), s);
}

// Skin matrices are affine: the top three rows of the matrix, one texel each
// (glm is column-major: m[column][row]).
void PackAffine(const Mat4& m, Vec4* out) {
  for (int r = 0; r < 3; ++r) out[r] = Vec4(m[0][r], m[1][r], m[2][r], m[3][r]);
}

void BindBuffer(GLenum target, GlBuffer buffer) { glBindBuffer(target, buffer.Id()); }

// Records the attributes in the vertex array bound at the time, together with the buffer bound
// here. Joints are not normalised and reach the shader as floats such as 7.0; weights are
// normalised, so 65535 arrives as 1.0.
void BindRest(GlBuffer rest) {
  BindBuffer(GL_ARRAY_BUFFER, rest);
  const auto stride = static_cast<GLsizei>(sizeof(RestVertex));
  glEnableVertexAttribArray(kAttrTangent);
  glVertexAttribPointer(kAttrTangent, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(RestVertex, tangent)));
  glEnableVertexAttribArray(kAttrUv);
  glVertexAttribPointer(kAttrUv, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(RestVertex, uv)));
  glEnableVertexAttribArray(kAttrJoints);
  glVertexAttribPointer(kAttrJoints, 4, GL_UNSIGNED_SHORT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(RestVertex, joints)));
  glEnableVertexAttribArray(kAttrWeights);
  glVertexAttribPointer(kAttrWeights, 4, GL_UNSIGNED_SHORT, GL_TRUE, stride,
                        reinterpret_cast<const void*>(offsetof(RestVertex, weights)));
}

void BindVec3(GLuint location, GlBuffer buffer) {
  BindBuffer(GL_ARRAY_BUFFER, buffer);
  glEnableVertexAttribArray(location);
  glVertexAttribPointer(location, 3, GL_FLOAT, GL_FALSE, sizeof(Vec3), nullptr);
}

GLint WrapOf(TextureWrapMode w) {
  switch (w) {
    case TextureWrapMode::Clamp: return GL_CLAMP_TO_EDGE;
    case TextureWrapMode::Mirror: return GL_MIRRORED_REPEAT;
    default: return GL_REPEAT;
  }
}

}  // namespace

GlResources::GlResources(GlState& state) : state_(state) {
  const uint8_t white[4] = {255, 255, 255, 255};
  const uint8_t flat[4] = {128, 128, 255, 255};
  white_ = MakeTexture1x1(state_, white);
  flat_normal_ = MakeTexture1x1(state_, flat);
  // Stands in for a shadow map: its one texel has depth 1, and with GL_LEQUAL a comparison passes
  // for reference depths up to 1, which means unshadowed.
  glGenTextures(1, no_shadow_.Out());
  state_.BindForUpload(no_shadow_);
  const float far = 1.0f;
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT32F, 1, 1, 0, GL_DEPTH_COMPONENT, GL_FLOAT, &far);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
}

GlResources::~GlResources() {
  for (auto& [id, e] : meshes_) FreeMesh(e.gl);
  for (auto& [id, e] : textures_) DeleteTexture(e.id);
  for (auto& [p, e] : fonts_) DeleteTexture(e.id);
  for (auto& [id, s] : states_) FreeState(s);
  DeleteTexture(white_);
  DeleteTexture(flat_normal_);
  DeleteTexture(no_shadow_);
}

void GlResources::DeleteTexture(GlTexture& texture) {
  if (!texture) return;
  // GL may hand a deleted name out again, so the state has to drop it first; otherwise a new
  // texture could pass for one that is already bound.
  state_.ForgetTexture(texture);
  Delete(texture);
}

void GlResources::FreeMesh(GlMesh& m) {
  state_.ForgetVertexArray(m.vao);
  Delete(m.vao);
  DeleteTexture(m.morphs);
  DeleteTexture(m.morphRanges);
  for (GlBuffer* b : {&m.positions, &m.normals, &m.rest, &m.indices}) Delete(*b);
  // Mesh() appends to subMeshes and frameBase, so a reused entry has to start out empty.
  m = GlMesh{};
}

// Leaves the other fields of the state as they are; its callers either erase the entry or are the
// destructor.
void GlResources::FreeState(GlRendererState& s) {
  state_.ForgetVertexArray(s.vao);
  Delete(s.vao);
  Delete(s.positions);
  Delete(s.normals);
  DeleteTexture(s.bones);
}

// Returns the uploaded mesh, or nullptr for one that cannot be drawn. A new entry holds no asset
// and so counts as expired, which sends it through the upload below.
GlMesh* GlResources::Mesh(const std::shared_ptr<engine::Mesh>& mesh) {
  const engine::Mesh& m = *mesh;
  MeshEntry& e = meshes_[m.InstanceId()];
  const bool same = !e.asset.expired() && e.modifications == m.Modifications() &&
                    e.vertexCount == m.vertices.size() && e.indexCount == m.indices.size();
  // A refused mesh is remembered, so its error is logged once and not at each draw until the mesh
  // changes.
  if (same) return e.invalid ? nullptr : &e.gl;
  FreeMesh(e.gl);
  e.asset = mesh;
  e.modifications = m.Modifications();
  e.vertexCount = m.vertices.size();
  e.indexCount = m.indices.size();
  e.invalid = false;
  if (const Status valid = m.Validate(); !valid || m.vertices.empty()) {
    Log::Error("Mesh \"" + m.Name() + "\" not drawn: " + (valid ? "no vertices" : valid.Error()));
    e.invalid = true;
    return nullptr;
  }
  GlMesh& g = e.gl;
  // Tells Vertices() that the buffers were made anew, since its per-renderer vertex arrays refer
  // to them.
  g.generation = ++uploads_;
  g.vertexCount = m.VertexCount();
  for (int i = 0; i < m.SubMeshCount(); ++i) g.subMeshes.push_back(m.GetSubMesh(i));
  g.skinned = !m.boneWeights.empty() && !m.bindposes.empty();
  const MeshShape* shape = MeshDeform::Shape(mesh);
  if (shape != nullptr && shape->sparse) {
    g.sparse = shape->sparse;
    // Numbers the frames of all shapes in one row: shapes with 2, 1 and 3 frames get bases 0, 2
    // and 3, and morphSlot gets 6 entries. A slot of -1 means the frame is not in the textures
    // yet.
    int frames = 0;
    for (const auto& shape : g.sparse->Shapes()) {
      g.frameBase.push_back(frames);
      frames += static_cast<int>(shape.frames.size());
    }
    g.morphSlot.assign(static_cast<size_t>(frames), -1);
  }

  // Attributes the mesh lacks are filled with defaults, so the buffer has one layout for all
  // meshes and BindRest() needs no variants.
  std::vector<RestVertex> rest(m.vertices.size());
  for (size_t i = 0; i < rest.size(); ++i) {
    RestVertex& r = rest[i];
    r.tangent = m.tangents.empty() ? Vec4(1.0f, 0.0f, 0.0f, 1.0f) : m.tangents[i];
    r.uv = m.uv.empty() ? Vec2(0.0f) : m.uv[i];
    if (!m.boneWeights.empty()) {
      const BoneWeight& w = m.boneWeights[i];
      // An unused index (weight 0) may be any number: bone 0 stands in.
      for (int k = 0; k < 4; ++k) {
        const bool used = w.weight[k] != 0.0f;
        r.joints[k] = used ? static_cast<uint16_t>(std::clamp(w.boneIndex[k], 0, 65535)) : uint16_t{0};
        r.weights[k] = WeightFraction(w.weight[k]);
      }
    } else {
      std::fill(std::begin(r.joints), std::end(r.joints), uint16_t{0});
      std::fill(std::begin(r.weights), std::end(r.weights), uint16_t{0});
    }
  }
  const std::vector<Vec3> computed = m.normals.empty() ? ComputeNormals(m) : std::vector<Vec3>{};
  const std::vector<Vec3>& normals = m.normals.empty() ? computed : m.normals;

  glGenVertexArrays(1, g.vao.Out());
  for (GlBuffer* b : {&g.positions, &g.normals, &g.rest, &g.indices}) glGenBuffers(1, b->Out());
  // Bound before the buffers because the element buffer binding belongs to the vertex array, as do
  // the attribute pointers set below.
  state_.BindVertexArray(g.vao);
  BindBuffer(GL_ARRAY_BUFFER, g.positions);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.vertices.size() * sizeof(Vec3)), m.vertices.data(),
               GL_STATIC_DRAW);
  BindVec3(kAttrPosition, g.positions);
  BindBuffer(GL_ARRAY_BUFFER, g.normals);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(normals.size() * sizeof(Vec3)), normals.data(),
               GL_STATIC_DRAW);
  BindVec3(kAttrNormal, g.normals);
  BindBuffer(GL_ARRAY_BUFFER, g.rest);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(rest.size() * sizeof(RestVertex)), rest.data(),
               GL_STATIC_DRAW);
  BindRest(g.rest);
  BindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.indices);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * sizeof(uint32_t)),
               m.indices.data(), GL_STATIC_DRAW);
  // Unbound so that a later element buffer bind does not replace the one recorded here.
  state_.BindVertexArray({});
  state_.Uploaded(m.vertices.size() * sizeof(Vec3) + normals.size() * sizeof(Vec3) +
                  rest.size() * sizeof(RestVertex) + m.indices.size() * sizeof(uint32_t));
  return &g;
}

// Returns the texture to draw with now, which is the white one while there is nothing to upload.
// An entry left without an asset by that early return is dropped by Collect() and made again at
// the next request.
GlTexture GlResources::Texture(const std::shared_ptr<Texture2D>& texture) {
  if (!texture || texture->Destroyed() || texture->width() <= 0) return white_;
  const Texture2D& t = *texture;
  TextureEntry& e = textures_[t.InstanceId()];
  if (!e.asset.expired() && e.id && e.version == t.PixelsVersion() && e.width == t.width() &&
      e.height == t.height()) {
    return e.id;
  }
  // Pixels given back after an upload are read again on a worker for a new
  // one (a lost context, GPU objects freed in the background); until they
  // are back the texture draws as white, as one still decoding does.
  if (!Texture2D::RequestPixels(texture)) return white_;
  if (!e.id) glGenTextures(1, e.id.Out());
  e.asset = texture;
  e.version = t.PixelsVersion();
  e.width = t.width();
  e.height = t.height();
  state_.BindForUpload(e.id);
  state_.Uploaded(t.pixels().size());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Rows go up as stored: row 0 (the image's top) at t = 0, where uv v = 0 samples.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width(), t.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
               t.pixels().data());
  // The minification filter depends on two settings. With mipmaps, Point takes the nearest texel
  // of the nearest level, Trilinear blends two levels, and the remaining mode filters within one
  // level. Without mipmaps Trilinear acts as plain linear. Filter and wrap modes are applied as
  // part of an upload.
  const bool point = t.filterMode == FilterMode::Point;
  GLint min = point ? GL_NEAREST : GL_LINEAR;
  if (t.mipmaps) {
    glGenerateMipmap(GL_TEXTURE_2D);
    min = point ? GL_NEAREST_MIPMAP_NEAREST
                : (t.filterMode == FilterMode::Trilinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST);
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, point ? GL_NEAREST : GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, WrapOf(t.wrapMode));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, WrapOf(t.wrapMode));
  // Pixels that can be read again (from their bundle file) are not kept on
  // the CPU beside the GPU copy.
  texture->ReleasePixels();
  return e.id;
}

// Entries are keyed by the font's address, which a new font may reuse after the old one is gone;
// the weak reference tells the two apart. The atlas size is the same for each font, so the texture
// itself can be kept.
GlTexture GlResources::FontAtlas(const std::shared_ptr<ui::Font>& font) {
  FontEntry& e = fonts_[font.get()];
  if (e.id && !e.font.expired() && e.version == font->AtlasVersion()) return e.id;
  // A new texture, or one made for another font at this address, gets every
  // row in use; one that follows this font gets the rows changed since. The
  // texture's other rows are never sampled: no glyph lies there.
  const bool fresh = !e.id || e.font.expired();
  if (!e.id) {
    glGenTextures(1, e.id.Out());
    state_.BindForUpload(e.id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, ui::Font::kAtlasSize, ui::Font::kAtlasSize, 0, GL_RED, GL_UNSIGNED_BYTE,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  } else {
    state_.BindForUpload(e.id);
  }
  // Has to be read before e.version is overwritten. The end is exclusive: for {40, 56}, 16 rows go
  // up, starting 40 * kAtlasSize bytes into the atlas.
  const auto [first, end] = fresh ? std::pair<int, int>{0, font->AtlasRows()} : font->AtlasRowsChangedSince(e.version);
  e.font = font;
  e.version = font->AtlasVersion();
  if (end > first) {
    const size_t bytes = static_cast<size_t>(end - first) * ui::Font::kAtlasSize;
    state_.Uploaded(bytes);
    // Texels are one byte and rows have no padding; GL's default alignment of 4 would expect
    // padding whenever the row length is not a multiple of 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, first, ui::Font::kAtlasSize, end - first, GL_RED, GL_UNSIGNED_BYTE,
                    font->Atlas().data() + static_cast<size_t>(first) * ui::Font::kAtlasSize);
  }
  return e.id;
}

// Creates the entry on first use. Callers stamp lastFrame right away, because Collect() judges by
// it.
GlRendererState& GlResources::State(int32_t rendererId) { return states_[rendererId]; }

// Chooses the vertex array for a draw: the mesh's own when there is nothing to deform, otherwise
// one that belongs to the renderer and streams the deformed positions and, if there are any,
// normals.
GlVertexArray GlResources::Vertices(const RenderItem& item, const GlMesh& mesh, uint32_t frame) {
  if (!mesh.sparse || item.weights == nullptr) return mesh.vao;
  GlRendererState& s = State(item.renderer->InstanceId());
  s.lastFrame = frame;
  // Further draws of the same renderer in this frame reuse what the first one uploaded.
  if (s.vao && s.meshGeneration == mesh.generation && s.morphFrame == frame) return s.vao;
  DeformedVertices* d = MeshDeform::Deformed(*item.renderer, item.mesh, *item.weights);
  if (d == nullptr) return mesh.vao;
  const size_t n = d->positions.size();
  const bool own_normals = !d->normals.empty();
  // The array is rebuilt when something recorded in it no longer holds: the mesh's shared buffers
  // were replaced, the vertex count changed, or normals moved between the renderer's own buffer
  // and the mesh's.
  if (!s.vao || s.meshGeneration != mesh.generation || s.streamedVertices != n ||
      static_cast<bool>(s.normals) != own_normals) {
    state_.ForgetVertexArray(s.vao);
    Delete(s.vao);
    Delete(s.positions);
    Delete(s.normals);
    s.meshGeneration = mesh.generation;
    s.streamedVertices = n;
    glGenVertexArrays(1, s.vao.Out());
    glGenBuffers(1, s.positions.Out());
    state_.BindVertexArray(s.vao);
    BindBuffer(GL_ARRAY_BUFFER, s.positions);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(n * sizeof(Vec3)), d->positions.data(), GL_DYNAMIC_DRAW);
    BindVec3(kAttrPosition, s.positions);
    if (own_normals) {
      glGenBuffers(1, s.normals.Out());
      BindBuffer(GL_ARRAY_BUFFER, s.normals);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(n * sizeof(Vec3)), d->normals.data(), GL_DYNAMIC_DRAW);
      BindVec3(kAttrNormal, s.normals);
    } else {
      // Undeformed normals, the rest stream and the indices are shared with the mesh, so the
      // renderer pays only for what differs.
      BindVec3(kAttrNormal, mesh.normals);
    }
    BindRest(mesh.rest);
    BindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indices);
    state_.BindVertexArray({});
    state_.Uploaded(n * sizeof(Vec3) * (own_normals ? 2 : 1));
    // The buffers were just filled in full, so the version is noted and the pending range is taken
    // and dropped. The version test below then returns without a second upload.
    s.uploadedVersion = d->version;
    d->TakeChanged();
  }
  s.morphFrame = frame;
  if (s.uploadedVersion == d->version) return s.vao;
  s.uploadedVersion = d->version;
  // Only the vertices the deformation changed since the last upload can differ.
  const auto [first, end] = d->TakeChanged();
  // With 12-byte positions, a range from 100 to 130 starts at byte 1200 and sends 360 bytes.
  const auto offset = static_cast<GLintptr>(first * sizeof(Vec3));
  const auto bytes = static_cast<GLsizeiptr>((end - first) * sizeof(Vec3));
  if (bytes > 0) {
    // No vertex array needs to be bound for this: GL_ARRAY_BUFFER is not part of its state.
    BindBuffer(GL_ARRAY_BUFFER, s.positions);
    glBufferSubData(GL_ARRAY_BUFFER, offset, bytes, d->positions.data() + first);
    state_.Uploaded(static_cast<uint64_t>(bytes));
    if (own_normals) {
      BindBuffer(GL_ARRAY_BUFFER, s.normals);
      glBufferSubData(GL_ARRAY_BUFFER, offset, bytes, d->normals.data() + first);
      state_.Uploaded(static_cast<uint64_t>(bytes));
    }
  }
  return s.vao;
}

// Makes the mesh's delta textures cover the active frames. A frame gets a slot when it is first
// active and keeps it until the mesh is uploaded again. When a slot is added, both textures are
// rebuilt with the frames that have one, including those not active now.
bool GlResources::Morphs(GlMesh& mesh, std::span<const ActiveFrame> active) {
  if (!mesh.sparse) return false;
  if (active.empty()) return true;  // nothing to add: drawn from the mesh's own vertices
  bool fresh = false;
  int slots = mesh.morphSlots;
  for (const ActiveFrame& a : active) {
    // The frame's number across all shapes: frame 1 of a shape whose base is 2 is number 3.
    const auto f = static_cast<size_t>(mesh.frameBase[static_cast<size_t>(a.shape)] + a.frame);
    if (mesh.morphSlot[f] >= 0) continue;
    if (slots == kMorphSlots) return false;
    mesh.morphSlot[f] = slots++;
    fresh = true;
  }
  if (!fresh && mesh.morphs) return true;
  mesh.morphSlots = slots;
  // Every delta of the frames in use, grouped by vertex (a counting sort).
  struct Delta {
    Vec4 position;  // w: the frame's texture slot
    Vec4 normal;
  };
  const auto n = static_cast<size_t>(mesh.vertexCount);
  // Two integers per vertex: where its deltas begin and how many there are. Counts of 2, 0 and 1
  // give starts 0, 2 and 2, and a total of 3.
  std::vector<int32_t> runs(2 * n, 0);
  const auto& shapes = mesh.sparse->Shapes();
  // Runs twice, first to count and then to place. Both passes have to visit the same deltas, or
  // the second would write outside the runs the first one laid out.
  auto eachDelta = [&](auto&& use) {
    for (size_t s = 0; s < shapes.size(); ++s) {
      for (size_t k = 0; k < shapes[s].frames.size(); ++k) {
        const int slot = mesh.morphSlot[static_cast<size_t>(mesh.frameBase[s]) + k];
        if (slot < 0) continue;
        const BlendShapeFrame& f = shapes[s].frames[k];
        const size_t count = f.vertexIndices.size();
        for (size_t d = 0; d < count; ++d) {
          // A frame may lack positions or normals; a list whose length does not match the indices
          // counts as zeros.
          const Vec3 p = f.deltaVertices.size() == count ? f.deltaVertices[d] : Vec3(0.0f);
          const Vec3 q = f.deltaNormals.size() == count ? f.deltaNormals[d] : Vec3(0.0f);
          use(f.vertexIndices[d], Delta{Vec4(p, static_cast<float>(slot)), Vec4(q, 0.0f)});
        }
      }
    }
  };
  eachDelta([&](uint32_t v, const Delta&) { ++runs[2 * v + 1]; });
  int32_t first = 0;
  for (size_t v = 0; v < n; ++v) {
    runs[2 * v] = first;
    first += runs[2 * v + 1];
  }
  const auto total = static_cast<size_t>(first);
  std::vector<Delta> deltas(std::max<size_t>(total, 1) + 2048);
  std::vector<int32_t> placed(n, 0);
  eachDelta([&](uint32_t v, const Delta& d) {
    // placed counts how many deltas of the vertex are stored already, so the first one goes to the
    // start of its run and the next right behind it.
    deltas[static_cast<size_t>(runs[2 * v] + placed[v]++)] = d;
  });
  const auto upload = [&](GlTexture& texture, GLint format, GLenum layout, GLenum type, size_t texels,
                          const void* data, size_t texelBytes) {
    // Rounds up to whole rows of 2048 texels, so texel 3000 lies in row 1 at column 952. At least
    // one row is made, even without any deltas.
    const size_t rows = std::max<size_t>((texels + 2047) / 2048, 1);
    if (!texture) glGenTextures(1, texture.Out());
    state_.BindForUpload(texture);
    glTexImage2D(GL_TEXTURE_2D, 0, format, 2048, static_cast<GLsizei>(rows), 0, layout, type, data);
    // Integer textures cannot be filtered, and 32-bit float ones not without an extension, so
    // anything but GL_NEAREST would leave them incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    state_.Uploaded(rows * 2048 * texelBytes);
    mesh.morphBytes += rows * 2048 * texelBytes;
  };
  // Reset here because upload() adds to it for each of the two textures.
  mesh.morphBytes = 0;
  // glTexImage2D reads full rows, so the vectors must reach the end of the last one. For 3000
  // vertices that is 2 rows or 8192 integers, and this makes 12288.
  runs.resize(((2 * n + 4095) / 4096) * 4096 + 4096, 0);
  upload(mesh.morphRanges, GL_RG32I, GL_RG_INTEGER, GL_INT, n, runs.data(), 2 * sizeof(int32_t));
  // A delta is two texels, so a row holds 1024 of them. With 1500 deltas the upload reads 2 rows
  // or 2048 deltas, and 3072 are there; with none, the extra 1024 fill the single row.
  deltas.resize(((2 * total + 2047) / 2048) * 1024 + 1024);
  upload(mesh.morphs, GL_RGBA32F, GL_RGBA, GL_FLOAT, 2 * total, deltas.data(), sizeof(Vec4));
  return true;
}

// Returns the renderer's bone texture, one row per bone. Within a frame the first pose counts: a
// later call with the same number of bones gets the texture back without a comparison.
GlTexture GlResources::Bones(int32_t rendererId, const std::vector<Mat4>& skin, uint32_t frame) {
  GlRendererState& s = State(rendererId);
  s.lastFrame = frame;
  if (s.bones && s.bonesFrame == frame && s.boneCapacity == static_cast<int>(skin.size())) return s.bones;
  s.bonesFrame = frame;
  // A pose that did not move since the last upload is there already.
  if (s.bones && s.boneCapacity == static_cast<int>(skin.size()) && s.uploadedSkin == skin) return s.bones;
  const int n = static_cast<int>(skin.size());
  // The layout holds for the whole texture, so one bone that is not a similarity puts all of them
  // at 3 texels.
  const int texels = std::all_of(skin.begin(), skin.end(), IsSimilarity) ? 2 : 3;
  const bool sameLayout = s.bones && s.boneCapacity == n && s.boneTexels == texels;
  // Only the bones from the first to the last that moved are sent again.
  size_t first = 0;
  size_t end = skin.size();
  // With 60 bones of which 12 and 20 moved, first becomes 12 and end 21, so 9 rows are sent. The
  // range is not empty here, since an unchanged pose has returned above. Under a new layout it
  // stays at all bones, which the full upload needs.
  if (sameLayout) {
    while (first < end && skin[first] == s.uploadedSkin[first]) ++first;
    while (end > first && skin[end - 1] == s.uploadedSkin[end - 1]) --end;
  }
  // Replaced only after the comparison above, which needs the previous pose.
  s.uploadedSkin = skin;
  const auto stride = static_cast<size_t>(texels);
  s.packedBones.resize(stride * (end - first));
  for (size_t b = first; b < end; ++b) {
    Vec4* out = &s.packedBones[stride * (b - first)];
    if (texels == 2) {
      PackRigid(skin[b], out);
    } else {
      PackAffine(skin[b], out);
    }
  }
  if (!s.bones) glGenTextures(1, s.bones.Out());
  // On the unit the draw that asked for them samples them.
  state_.BindForUpload(s.bones, kUnitBones);
  state_.Uploaded(s.packedBones.size() * sizeof(Vec4));
  if (!sameLayout) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, texels, n, 0, GL_RGBA, GL_FLOAT, s.packedBones.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    s.boneCapacity = n;
    s.boneTexels = texels;
  } else {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, static_cast<GLint>(first), texels, static_cast<GLsizei>(end - first),
                    GL_RGBA, GL_FLOAT, s.packedBones.data());
  }
  return s.bones;
}

// Frees entries whose asset is gone, and the state of renderers that were not drawn lately. A
// texture or mesh counts as gone once it is destroyed, even if something still holds a reference
// to it.
void GlResources::Collect(uint32_t frame) {
  for (auto it = meshes_.begin(); it != meshes_.end();) {
    auto a = it->second.asset.lock();
    if (!a || a->Destroyed()) {
      FreeMesh(it->second.gl);
      it = meshes_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = textures_.begin(); it != textures_.end();) {
    auto a = it->second.asset.lock();
    if (!a || a->Destroyed()) {
      DeleteTexture(it->second.id);
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = fonts_.begin(); it != fonts_.end();) {
    if (it->second.font.expired()) {
      DeleteTexture(it->second.id);
      it = fonts_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = states_.begin(); it != states_.end();) {
    // A state last used in frame 10 is kept in frame 13 and freed in frame 14. The unsigned
    // difference stays right when the counter wraps, but frame must not lie behind lastFrame, or
    // the result would be huge and free the state.
    if (frame - it->second.lastFrame > kStateFrames) {
      FreeState(it->second);
      it = states_.erase(it);
    } else {
      ++it;
    }
  }
}

// An estimate from the recorded sizes, without asking GL; the one-texel defaults are left out.
// Buffers a renderer shares with its mesh are counted with the mesh alone.
size_t GlResources::GpuBytes() const {
  // The smaller levels add about a third: 1024 x 1024 texels of 4 bytes are 4194304 bytes, and
  // 5592405 with mipmaps.
  const auto withMips = [](size_t bytes, bool mips) { return mips ? bytes + bytes / 3 : bytes; };
  size_t total = 0;
  for (const auto& [id, e] : meshes_) {
    if (!e.gl.vao) continue;
    total += e.vertexCount * (2 * sizeof(Vec3) + sizeof(RestVertex)) + e.indexCount * sizeof(uint32_t) +
             e.gl.morphBytes;
  }
  for (const auto& [id, e] : textures_) {
    if (!e.id) continue;
    const auto t = e.asset.lock();
    total += withMips(static_cast<size_t>(e.width) * static_cast<size_t>(e.height) * 4, t && t->mipmaps);
  }
  for (const auto& [p, e] : fonts_) {
    if (e.id) total += static_cast<size_t>(ui::Font::kAtlasSize) * ui::Font::kAtlasSize;
  }
  for (const auto& [id, st] : states_) {
    if (st.vao) total += st.streamedVertices * sizeof(Vec3) * (st.normals ? 2 : 1);
    if (st.bones) total += static_cast<size_t>(st.boneCapacity) * static_cast<size_t>(st.boneTexels) * sizeof(Vec4);
  }
  return total;
}

}  // namespace engine::render::gles
