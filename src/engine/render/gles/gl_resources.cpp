#include "render/gles/gl_resources.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/log.h"
#include "render/gles/gl_program.h"

namespace engine::render::gles {
namespace {

// Renderers not drawn for this many frames give their GPU state back.
constexpr uint32_t kStateFrames = 3;

GLuint MakeTexture1x1(const uint8_t rgba[4]) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  return t;
}

// Area-weighted vertex normals, for meshes that come without any.
std::vector<Vec3> ComputeNormals(const engine::Mesh& m) {
  std::vector<Vec3> n(m.vertices.size(), Vec3(0.0f));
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
    v = len > 1e-12f ? v / len : Vec3(0.0f, 1.0f, 0.0f);
  }
  return n;
}

struct RestVertex {
  Vec4 tangent;
  Vec2 uv;
  Vec4 joints;
  Vec4 weights;
};

void BindRest(GLuint rest) {
  glBindBuffer(GL_ARRAY_BUFFER, rest);
  const auto stride = static_cast<GLsizei>(sizeof(RestVertex));
  glEnableVertexAttribArray(kAttrTangent);
  glVertexAttribPointer(kAttrTangent, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(RestVertex, tangent)));
  glEnableVertexAttribArray(kAttrUv);
  glVertexAttribPointer(kAttrUv, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(RestVertex, uv)));
  glEnableVertexAttribArray(kAttrJoints);
  glVertexAttribPointer(kAttrJoints, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(RestVertex, joints)));
  glEnableVertexAttribArray(kAttrWeights);
  glVertexAttribPointer(kAttrWeights, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(RestVertex, weights)));
}

void BindVec3(GLuint location, GLuint buffer) {
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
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

GlResources::GlResources() {
  const uint8_t white[4] = {255, 255, 255, 255};
  const uint8_t flat[4] = {128, 128, 255, 255};
  white_ = MakeTexture1x1(white);
  flat_normal_ = MakeTexture1x1(flat);
  glGenTextures(1, &no_shadow_);
  glBindTexture(GL_TEXTURE_2D, no_shadow_);
  const float far = 1.0f;
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT32F, 1, 1, 0, GL_DEPTH_COMPONENT, GL_FLOAT, &far);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
}

GlResources::~GlResources() {
  for (auto& [id, e] : meshes_) FreeMesh(e.gl);
  for (auto& [id, e] : textures_) glDeleteTextures(1, &e.id);
  for (auto& [p, e] : fonts_) glDeleteTextures(1, &e.id);
  for (auto& [id, s] : states_) FreeState(s);
  glDeleteTextures(1, &white_);
  glDeleteTextures(1, &flat_normal_);
  glDeleteTextures(1, &no_shadow_);
}

void GlResources::FreeMesh(GlMesh& m) {
  glDeleteVertexArrays(1, &m.vao);
  glDeleteTextures(1, &m.morphs);
  const GLuint b[] = {m.positions, m.normals, m.rest, m.indices};
  glDeleteBuffers(4, b);
  m = GlMesh{};
}

void GlResources::FreeState(GlRendererState& s) {
  glDeleteVertexArrays(1, &s.vao);
  const GLuint b[] = {s.positions, s.normals};
  glDeleteBuffers(2, b);
  glDeleteTextures(1, &s.bones);
  s.vao = s.positions = s.normals = s.bones = 0;
}

GlMesh* GlResources::Mesh(const std::shared_ptr<engine::Mesh>& mesh) {
  const engine::Mesh& m = *mesh;
  MeshEntry& e = meshes_[m.InstanceId()];
  const bool same = !e.asset.expired() && e.verticesData == m.vertices.data() &&
                    e.vertexCount == m.vertices.size() && e.indexCount == m.indices.size();
  if (same) return e.invalid ? nullptr : &e.gl;
  FreeMesh(e.gl);
  e.asset = mesh;
  e.verticesData = m.vertices.data();
  e.vertexCount = m.vertices.size();
  e.indexCount = m.indices.size();
  e.invalid = false;
  if (std::string why = m.Validate(); !why.empty() || m.vertices.empty()) {
    Log::Error("Mesh \"" + m.Name() + "\" not drawn: " + (why.empty() ? "no vertices" : why));
    e.invalid = true;
    return nullptr;
  }
  GlMesh& g = e.gl;
  g.generation = ++uploads_;
  g.vertexCount = m.VertexCount();
  for (int i = 0; i < m.SubMeshCount(); ++i) g.subMeshes.push_back(m.GetSubMesh(i));
  g.boundsMin = g.boundsMax = m.vertices[0];
  for (const Vec3& v : m.vertices) {
    g.boundsMin = glm::min(g.boundsMin, v);
    g.boundsMax = glm::max(g.boundsMax, v);
  }
  g.skinned = !m.boneWeights.empty() && !m.bindposes.empty();
  if (m.BlendShapeCount() > 0) {
    g.sparse = std::make_shared<SparseBlendShapes>(m);
    int slot = 0;
    for (const auto& shape : m.blendShapes) {
      g.frameSlots.push_back(slot);
      slot += static_cast<int>(shape.frames.size());
    }
  }

  std::vector<RestVertex> rest(m.vertices.size());
  for (size_t i = 0; i < rest.size(); ++i) {
    RestVertex& r = rest[i];
    r.tangent = m.tangents.empty() ? Vec4(1.0f, 0.0f, 0.0f, 1.0f) : m.tangents[i];
    r.uv = m.uv.empty() ? Vec2(0.0f) : m.uv[i];
    if (!m.boneWeights.empty()) {
      const BoneWeight& w = m.boneWeights[i];
      r.joints = Vec4(static_cast<float>(w.boneIndex[0]), static_cast<float>(w.boneIndex[1]),
                      static_cast<float>(w.boneIndex[2]), static_cast<float>(w.boneIndex[3]));
      r.weights = Vec4(w.weight[0], w.weight[1], w.weight[2], w.weight[3]);
    } else {
      r.joints = Vec4(0.0f);
      r.weights = Vec4(0.0f);
    }
  }
  const std::vector<Vec3> computed = m.normals.empty() ? ComputeNormals(m) : std::vector<Vec3>{};
  const std::vector<Vec3>& normals = m.normals.empty() ? computed : m.normals;

  glGenVertexArrays(1, &g.vao);
  GLuint b[4];
  glGenBuffers(4, b);
  g.positions = b[0];
  g.normals = b[1];
  g.rest = b[2];
  g.indices = b[3];
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.positions);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.vertices.size() * sizeof(Vec3)), m.vertices.data(),
               GL_STATIC_DRAW);
  BindVec3(kAttrPosition, g.positions);
  glBindBuffer(GL_ARRAY_BUFFER, g.normals);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(normals.size() * sizeof(Vec3)), normals.data(),
               GL_STATIC_DRAW);
  BindVec3(kAttrNormal, g.normals);
  glBindBuffer(GL_ARRAY_BUFFER, g.rest);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(rest.size() * sizeof(RestVertex)), rest.data(),
               GL_STATIC_DRAW);
  BindRest(g.rest);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.indices);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * sizeof(uint32_t)),
               m.indices.data(), GL_STATIC_DRAW);
  glBindVertexArray(0);
  return &g;
}

GLuint GlResources::Texture(const std::shared_ptr<Texture2D>& texture) {
  if (!texture || texture->Destroyed() || texture->width() <= 0) return white_;
  const Texture2D& t = *texture;
  TextureEntry& e = textures_[t.InstanceId()];
  if (!e.asset.expired() && e.id != 0 && e.version == t.PixelsVersion() && e.width == t.width() &&
      e.height == t.height()) {
    return e.id;
  }
  if (e.id == 0) glGenTextures(1, &e.id);
  e.asset = texture;
  e.version = t.PixelsVersion();
  e.width = t.width();
  e.height = t.height();
  glBindTexture(GL_TEXTURE_2D, e.id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Rows go up as stored: row 0 (the image's top) at t = 0, where uv v = 0 samples.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width(), t.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
               t.pixels().data());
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
  return e.id;
}

GLuint GlResources::FontAtlas(const std::shared_ptr<ui::Font>& font) {
  FontEntry& e = fonts_[font.get()];
  if (e.id != 0 && !e.font.expired() && e.version == font->AtlasVersion()) return e.id;
  if (e.id == 0) glGenTextures(1, &e.id);
  e.font = font;
  e.version = font->AtlasVersion();
  glBindTexture(GL_TEXTURE_2D, e.id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, ui::Font::kAtlasSize, ui::Font::kAtlasSize, 0, GL_RED, GL_UNSIGNED_BYTE,
               font->Atlas().data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return e.id;
}

GlRendererState& GlResources::State(int32_t rendererId) { return states_[rendererId]; }

GLuint GlResources::Vertices(int32_t rendererId, const GlMesh& mesh, const engine::Mesh& source, const std::vector<float>* weights, uint32_t frame) {
  if (!mesh.sparse || weights == nullptr) return mesh.vao;
  GlRendererState& s = State(rendererId);
  s.lastFrame = frame;
  if (s.vao == 0 || s.meshGeneration != mesh.generation) {
    glDeleteVertexArrays(1, &s.vao);
    const GLuint old[] = {s.positions, s.normals};
    glDeleteBuffers(2, old);
    s.meshGeneration = mesh.generation;
    s.morphFrame = 0;
    s.job.Invalidate();
    const auto n = static_cast<size_t>(mesh.vertexCount);
    s.cpuPositions.assign(n, Vec3(0.0f));
    s.cpuNormals.assign(source.normals.empty() ? 0 : n, Vec3(0.0f));
    glGenVertexArrays(1, &s.vao);
    GLuint b[2];
    glGenBuffers(2, b);
    s.positions = b[0];
    s.normals = b[1];
    glBindVertexArray(s.vao);
    glBindBuffer(GL_ARRAY_BUFFER, s.positions);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(n * sizeof(Vec3)), source.vertices.data(),
                 GL_DYNAMIC_DRAW);
    BindVec3(kAttrPosition, s.positions);
    if (s.cpuNormals.empty()) {
      BindVec3(kAttrNormal, mesh.normals);
    } else {
      glBindBuffer(GL_ARRAY_BUFFER, s.normals);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(n * sizeof(Vec3)), source.normals.data(),
                   GL_DYNAMIC_DRAW);
      BindVec3(kAttrNormal, s.normals);
    }
    BindRest(mesh.rest);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indices);
    glBindVertexArray(0);
  }
  if (s.morphFrame == frame) return s.vao;
  s.morphFrame = frame;
  const std::span<const Vec3> base_normals =
      s.cpuNormals.empty() ? std::span<const Vec3>() : std::span<const Vec3>(source.normals);
  if (s.job.Apply(*mesh.sparse, *weights, source.vertices, base_normals, s.cpuPositions, s.cpuNormals)) {
    glBindBuffer(GL_ARRAY_BUFFER, s.positions);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(s.cpuPositions.size() * sizeof(Vec3)),
                    s.cpuPositions.data());
    if (!s.cpuNormals.empty()) {
      glBindBuffer(GL_ARRAY_BUFFER, s.normals);
      glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(s.cpuNormals.size() * sizeof(Vec3)),
                      s.cpuNormals.data());
    }
  }
  return s.vao;
}

GLuint GlResources::Morphs(GlMesh& mesh, const engine::Mesh& source) {
  if (mesh.morphs != 0) return mesh.morphs;
  const size_t n = static_cast<size_t>(mesh.vertexCount);
  size_t frames = 0;
  for (const auto& s : source.blendShapes) frames += s.frames.size();
  const size_t texels = frames * n * 2;
  const size_t rows = (texels + 2047) / 2048;
  std::vector<Vec4> data(rows * 2048, Vec4(0.0f));
  mesh.morphBytes = data.size() * sizeof(Vec4);
  size_t slot = 0;
  for (const auto& s : source.blendShapes) {
    for (const auto& f : s.frames) {
      for (size_t v = 0; v < n; ++v) {
        const size_t i = (slot * n + v) * 2;
        if (f.deltaVertices.size() == n) data[i] = Vec4(f.deltaVertices[v], 0.0f);
        if (f.deltaNormals.size() == n) data[i + 1] = Vec4(f.deltaNormals[v], 0.0f);
      }
      ++slot;
    }
  }
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 2048, static_cast<GLsizei>(std::max<size_t>(rows, 1)), 0, GL_RGBA,
               GL_FLOAT, data.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  mesh.morphs = t;
  return t;
}

GLuint GlResources::Bones(int32_t rendererId, const std::vector<Mat4>& skin, uint32_t frame) {
  GlRendererState& s = State(rendererId);
  s.lastFrame = frame;
  if (s.bones != 0 && s.bonesFrame == frame && s.boneCapacity == static_cast<int>(skin.size())) return s.bones;
  s.bonesFrame = frame;
  const int n = static_cast<int>(skin.size());
  if (s.bones == 0) glGenTextures(1, &s.bones);
  glBindTexture(GL_TEXTURE_2D, s.bones);
  if (s.boneCapacity != n) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 4, n, 0, GL_RGBA, GL_FLOAT, skin.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    s.boneCapacity = n;
  } else {
    // glm matrices are column-major: each bone's row of 4 texels holds its columns.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 4, n, GL_RGBA, GL_FLOAT, skin.data());
  }
  return s.bones;
}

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
      glDeleteTextures(1, &it->second.id);
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = fonts_.begin(); it != fonts_.end();) {
    if (it->second.font.expired()) {
      glDeleteTextures(1, &it->second.id);
      it = fonts_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = states_.begin(); it != states_.end();) {
    if (frame - it->second.lastFrame > kStateFrames) {
      FreeState(it->second);
      it = states_.erase(it);
    } else {
      ++it;
    }
  }
}

size_t GlResources::GpuBytes() const {
  const auto withMips = [](size_t bytes, bool mips) { return mips ? bytes + bytes / 3 : bytes; };
  size_t total = 0;
  for (const auto& [id, e] : meshes_) {
    if (e.gl.vao == 0) continue;
    total += e.vertexCount * (2 * sizeof(Vec3) + sizeof(RestVertex)) + e.indexCount * sizeof(uint32_t) +
             e.gl.morphBytes;
  }
  for (const auto& [id, e] : textures_) {
    if (e.id == 0) continue;
    const auto t = e.asset.lock();
    total += withMips(static_cast<size_t>(e.width) * static_cast<size_t>(e.height) * 4, t && t->mipmaps);
  }
  for (const auto& [p, e] : fonts_) {
    if (e.id != 0) total += static_cast<size_t>(ui::Font::kAtlasSize) * ui::Font::kAtlasSize;
  }
  for (const auto& [id, st] : states_) {
    if (st.vao != 0) total += (st.cpuPositions.size() + st.cpuNormals.size()) * sizeof(Vec3);
    if (st.bones != 0) total += static_cast<size_t>(st.boneCapacity) * 4 * sizeof(Vec4);
  }
  return total;
}

}  // namespace engine::render::gles
