#include "gltf/mesh_builder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "gltf/accessors.h"
#include "gltf/conventions.h"
#include "gltf/texture_transform.h"

namespace content::gltf {
namespace {

constexpr size_t kMaxJoints = 1u << 16;
constexpr size_t kMaxTargets = 1024;
constexpr size_t kMaxVertices = size_t{1} << 24;
// Most morph deltas (targets times vertices) one mesh may have.
constexpr size_t kMaxMorphDeltas = size_t{1} << 24;

// One primitive read from the document, still in glTF space.
struct PrimitiveData {
  size_t vertexCount = 0;
  std::vector<float> positions, normals, tangents, uv;
  std::vector<uint32_t> joints[2];
  std::vector<float> weights[2];
  std::vector<uint32_t> triangles;  // glTF winding
  struct Target {
    std::vector<float> positions, normals, tangents;
  };
  std::vector<Target> targets;
  int material = -1;
};

int Attribute(const std::map<std::string, int>& attributes, const char* name) {
  const auto it = attributes.find(name);
  return it == attributes.end() ? -1 : it->second;
}

// Reads an optional attribute; the reason only when it is there but unusable.
engine::Status ReadOptional(const tinygltf::Model& model, const std::map<std::string, int>& attributes,
                            const char* name, int components, size_t vertexCount, std::vector<float>& out) {
  const int index = Attribute(attributes, name);
  if (index < 0) return {};
  if (engine::Status read = ReadFloats(model, index, components, out); !read) {
    return engine::Failure{std::string(name) + ": " + read.Error()};
  }
  if (out.size() != vertexCount * size_t(components)) {
    return engine::Failure{std::string(name) + ": count differs from POSITION"};
  }
  return {};
}

engine::Status ReadJoints(const tinygltf::Model& model, const std::map<std::string, int>& attributes, const char* name,
                          size_t vertexCount, std::vector<uint32_t>& out) {
  const int index = Attribute(attributes, name);
  if (index < 0) return {};
  if (engine::Status read = ReadUnsigned(model, index, 4, out); !read) {
    return engine::Failure{std::string(name) + ": " + read.Error()};
  }
  if (out.size() != vertexCount * 4) {
    return engine::Failure{std::string(name) + ": count differs from POSITION"};
  }
  return {};
}

// Triangle lists (glTF winding) from a primitive's indices and mode.
engine::Status Triangulate(int mode, const std::vector<uint32_t>& indices, std::vector<uint32_t>& out) {
  out.clear();
  const size_t n = indices.size();
  switch (mode) {
    case TINYGLTF_MODE_TRIANGLES:
      if (n % 3 != 0) {
        return engine::Failure{"triangle list of " + std::to_string(n) + " indices"};
      }
      out = indices;
      return {};
    case TINYGLTF_MODE_TRIANGLE_STRIP:
      for (size_t i = 0; i + 2 < n; ++i) {
        const size_t odd = i % 2;
        out.insert(out.end(), {indices[i], indices[i + 1 + odd], indices[i + 2 - odd]});
      }
      return {};
    case TINYGLTF_MODE_TRIANGLE_FAN:
      for (size_t i = 0; i + 2 < n; ++i) out.insert(out.end(), {indices[i + 1], indices[i + 2], indices[0]});
      return {};
    default:
      return {};
  }
}

engine::Status ReadPrimitive(const tinygltf::Model& model, const tinygltf::Primitive& p, PrimitiveData& d) {
  const int position = Attribute(p.attributes, "POSITION");
  if (position < 0) {
    return engine::Failure{"no POSITION attribute"};
  }
  if (engine::Status read = ReadFloats(model, position, 3, d.positions); !read) {
    return engine::Failure{"POSITION: " + read.Error()};
  }
  d.vertexCount = d.positions.size() / 3;
  const size_t n = d.vertexCount;
  if (engine::Status read = ReadOptional(model, p.attributes, "NORMAL", 3, n, d.normals); !read) return read;
  if (engine::Status read = ReadOptional(model, p.attributes, "TANGENT", 4, n, d.tangents); !read) return read;
  if (engine::Status read = ReadOptional(model, p.attributes, "TEXCOORD_0", 2, n, d.uv); !read) return read;
  if (engine::Status read = ReadJoints(model, p.attributes, "JOINTS_0", n, d.joints[0]); !read) return read;
  if (engine::Status read = ReadJoints(model, p.attributes, "JOINTS_1", n, d.joints[1]); !read) return read;
  if (engine::Status read = ReadOptional(model, p.attributes, "WEIGHTS_0", 4, n, d.weights[0]); !read) return read;
  if (engine::Status read = ReadOptional(model, p.attributes, "WEIGHTS_1", 4, n, d.weights[1]); !read) return read;
  for (int set = 0; set < 2; ++set) {
    if (d.joints[set].empty() != d.weights[set].empty()) {
      return engine::Failure{"JOINTS_" + std::to_string(set) + " and WEIGHTS_" + std::to_string(set) + " come only together"};
    }
  }

  std::vector<uint32_t> indices;
  if (p.indices >= 0) {
    if (engine::Status read = ReadUnsigned(model, p.indices, 1, indices); !read) {
      return engine::Failure{"indices: " + read.Error()};
    }
  } else {
    indices.resize(n);
    for (size_t i = 0; i < n; ++i) indices[i] = static_cast<uint32_t>(i);
  }
  for (const uint32_t i : indices) {
    if (i >= n) {
      return engine::Failure{"index " + std::to_string(i) + " past " + std::to_string(n) + " vertices"};
    }
  }
  if (engine::Status triangulated = Triangulate(p.mode, indices, d.triangles); !triangulated) return triangulated;

  if (p.targets.size() > kMaxTargets || n * p.targets.size() > kMaxMorphDeltas) {
    return engine::Failure{std::to_string(p.targets.size()) + " morph targets of " + std::to_string(n) + " vertices"};
  }
  d.targets.resize(p.targets.size());
  for (size_t t = 0; t < p.targets.size(); ++t) {
    auto& target = d.targets[t];
    engine::Status read = ReadOptional(model, p.targets[t], "POSITION", 3, n, target.positions);
    if (read) read = ReadOptional(model, p.targets[t], "NORMAL", 3, n, target.normals);
    if (read) read = ReadOptional(model, p.targets[t], "TANGENT", 3, n, target.tangents);
    if (!read) return engine::Failure{"morph target " + std::to_string(t) + ": " + read.Error()};
  }
  d.material = p.material;
  return {};
}

// Smooth normals, area weighted, for a primitive without normals (glTF space).
std::vector<float> SmoothNormals(const PrimitiveData& d) {
  std::vector<glm::vec3> sum(d.vertexCount, glm::vec3(0.0f));
  const auto at = [&](uint32_t i) {
    return glm::vec3(d.positions[i * 3], d.positions[i * 3 + 1], d.positions[i * 3 + 2]);
  };
  for (size_t t = 0; t + 2 < d.triangles.size(); t += 3) {
    const uint32_t a = d.triangles[t], b = d.triangles[t + 1], c = d.triangles[t + 2];
    const glm::vec3 face = glm::cross(at(b) - at(a), at(c) - at(a));
    if (!std::isfinite(face.x) || !std::isfinite(face.y) || !std::isfinite(face.z)) continue;
    sum[a] += face;
    sum[b] += face;
    sum[c] += face;
  }
  std::vector<float> out(d.vertexCount * 3);
  for (size_t i = 0; i < d.vertexCount; ++i) {
    const float len = glm::length(sum[i]);
    const glm::vec3 n = len > 0.0f && std::isfinite(len) ? sum[i] / len : glm::vec3(0.0f, 1.0f, 0.0f);
    out[i * 3] = n.x;
    out[i * 3 + 1] = n.y;
    out[i * 3 + 2] = n.z;
  }
  return out;
}

// The four largest influences of vertex `v`, rescaled to sum to 1.
engine::Status Influences(const PrimitiveData& d, size_t v, size_t jointCount, engine::BoneWeight& out) {
  std::array<std::pair<float, uint32_t>, 8> all{};
  size_t used = 0;
  for (int set = 0; set < 2; ++set) {
    if (d.joints[set].empty()) continue;
    for (size_t k = 0; k < 4; ++k) {
      const float w = d.weights[set][v * 4 + k];
      if (!(w > 0.0f)) continue;
      const uint32_t j = d.joints[set][v * 4 + k];
      if (j >= jointCount) {
        return engine::Failure{"joint index " + std::to_string(j) + " past " + std::to_string(jointCount) + " joints"};
      }
      all[used++] = {w, j};
    }
  }
  std::stable_sort(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(used),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  used = std::min<size_t>(used, 4);
  float total = 0.0f;
  for (size_t k = 0; k < used; ++k) total += all[k].first;
  out = engine::BoneWeight{};
  if (!(total > 0.0f) || !std::isfinite(total)) return {};
  for (size_t k = 0; k < used; ++k) {
    out.boneIndex[k] = static_cast<int32_t>(all[k].second);
    out.weight[k] = all[k].first / total;
  }
  return {};
}

// A list of names from an `extras.targetNames` value; empty when it is not
// a list of `count` strings.
std::vector<std::string> TargetNames(const tinygltf::Value& extras, size_t count) {
  if (!extras.IsObject() || !extras.Has("targetNames")) return {};
  const tinygltf::Value& list = Member(extras, "targetNames");
  if (!list.IsArray() || list.ArrayLen() != count) return {};
  std::vector<std::string> names;
  for (size_t i = 0; i < count; ++i) {
    const tinygltf::Value& v = Element(list, i);
    if (!v.IsString()) return {};
    names.push_back(v.Get<std::string>());
  }
  return names;
}


void AppendMirrored(const std::vector<float>& xyz, size_t count, std::vector<engine::Vec3>& out) {
  for (size_t i = 0; i < count; ++i) out.push_back(MirrorPoint(&xyz[i * 3]));
}

}  // namespace

std::vector<std::string> MorphNames(const tinygltf::Model& model, const tinygltf::Mesh& mesh, size_t count) {
  if (count == 0) return {};
  std::vector<std::string> names = TargetNames(mesh.extras, count);
  if (names.empty() && !mesh.primitives.empty()) names = TargetNames(mesh.primitives.front().extras, count);
  if (names.empty() && !mesh.primitives.empty()) {
    for (size_t t = 0; t < count; ++t) {
      const int a = Attribute(mesh.primitives.front().targets[t], "POSITION");
      if (a < 0 || model.accessors[static_cast<size_t>(a)].name.empty()) {
        names.clear();
        break;
      }
      names.push_back(model.accessors[static_cast<size_t>(a)].name);
    }
  }
  for (size_t t = 0; t < names.size(); ++t) {
    if (names[t].empty()) names[t] = "shape" + std::to_string(t);
  }
  if (names.empty()) {
    for (size_t t = 0; t < count; ++t) names.push_back("shape" + std::to_string(t));
  }
  return names;
}

engine::Status BuildMesh(const tinygltf::Model& model, int meshIndex, int skinIndex, BuiltMesh& out,
                         std::vector<std::string>& warnings) {
  out = BuiltMesh{};
  if (meshIndex < 0 || static_cast<size_t>(meshIndex) >= model.meshes.size()) {
    return engine::Failure{"mesh " + std::to_string(meshIndex) + " does not exist"};
  }
  const tinygltf::Mesh& mesh = model.meshes[static_cast<size_t>(meshIndex)];
  const std::string label = "mesh " + std::to_string(meshIndex) + " '" + mesh.name + "'";
  const tinygltf::Skin* skin = nullptr;
  if (skinIndex >= 0) {
    if (static_cast<size_t>(skinIndex) >= model.skins.size()) {
      return engine::Failure{label + ": skin " + std::to_string(skinIndex) + " does not exist"};
    }
    skin = &model.skins[static_cast<size_t>(skinIndex)];
    if (skin->joints.empty() || skin->joints.size() > kMaxJoints) {
      return engine::Failure{label + ": skin " + std::to_string(skinIndex) + " has " + std::to_string(skin->joints.size()) + " joints"};
    }
  }

  std::vector<PrimitiveData> prims;
  size_t totalVertices = 0;
  for (size_t i = 0; i < mesh.primitives.size(); ++i) {
    const tinygltf::Primitive& p = mesh.primitives[i];
    if (p.mode != TINYGLTF_MODE_TRIANGLES && p.mode != TINYGLTF_MODE_TRIANGLE_STRIP &&
        p.mode != TINYGLTF_MODE_TRIANGLE_FAN) {
      warnings.push_back(label + ": primitive " + std::to_string(i) + " is not made of triangles; left out");
      continue;
    }
    PrimitiveData d;
    if (engine::Status read = ReadPrimitive(model, p, d); !read) {
      return engine::Failure{label + ": primitive " + std::to_string(i) + ": " + read.Error()};
    }
    if (!prims.empty() && d.targets.size() != prims.front().targets.size()) {
      return engine::Failure{label + ": primitives have different numbers of morph targets"};
    }
    totalVertices += d.vertexCount;
    if (totalVertices > kMaxVertices || totalVertices * d.targets.size() > kMaxMorphDeltas) {
      return engine::Failure{label + ": more than " + std::to_string(kMaxVertices) + " vertices or " +
              std::to_string(kMaxMorphDeltas) + " morph deltas"};
    }
    if (skin != nullptr && d.joints[0].empty()) {
      warnings.push_back(label + ": primitive " + std::to_string(i) + " has no skin weights");
    }
    prims.push_back(std::move(d));
  }
  if (prims.empty()) {
    return engine::Failure{label + ": no triangle primitives"};
  }

  auto m = std::make_shared<engine::Mesh>(mesh.name.empty() ? "mesh" + std::to_string(meshIndex) : mesh.name);
  const bool anyTangents = std::any_of(prims.begin(), prims.end(), [](const auto& d) { return !d.tangents.empty(); });
  const bool anyUv = std::any_of(prims.begin(), prims.end(), [](const auto& d) { return !d.uv.empty(); });
  const size_t targetCount = prims.front().targets.size();
  const auto anyTarget = [&](auto member) {
    return std::any_of(prims.begin(), prims.end(), [&](const PrimitiveData& d) {
      return std::any_of(d.targets.begin(), d.targets.end(), [&](const auto& t) { return !(t.*member).empty(); });
    });
  };
  const bool targetNormals = anyTarget(&PrimitiveData::Target::normals);
  const bool targetTangents = anyTarget(&PrimitiveData::Target::tangents);

  const std::vector<std::string> names = MorphNames(model, mesh, targetCount);
  std::vector<engine::BlendShape> shapes(targetCount);
  for (size_t t = 0; t < targetCount; ++t) {
    shapes[t].name = names[t];
    shapes[t].frames.resize(1);
  }

  m->vertices.reserve(totalVertices);
  for (const PrimitiveData& d : prims) {
    const size_t base = m->vertices.size();
    const size_t n = d.vertexCount;
    AppendMirrored(d.positions, n, m->vertices);
    AppendMirrored(d.normals.empty() ? SmoothNormals(d) : d.normals, n, m->normals);
    if (anyTangents) {
      for (size_t i = 0; i < n; ++i) {
        m->tangents.push_back(d.tangents.empty() ? engine::Vec4(0.0f) : MirrorTangent(&d.tangents[i * 4]));
      }
    }
    if (anyUv) {
      const std::optional<UvTransform> transform = BakedUvTransform(model, d.material);
      for (size_t i = 0; i < n; ++i) {
        const engine::Vec2 uv = d.uv.empty() ? engine::Vec2(0.0f) : engine::Vec2(d.uv[i * 2], d.uv[i * 2 + 1]);
        m->uv.push_back(transform && !d.uv.empty() ? transform->Apply(uv) : uv);
      }
    }
    if (skin != nullptr) {
      for (size_t i = 0; i < n; ++i) {
        engine::BoneWeight w;
        if (engine::Status weighed = Influences(d, i, skin->joints.size(), w); !weighed) {
          return engine::Failure{label + ": " + weighed.Error()};
        }
        m->boneWeights.push_back(w);
      }
    }
    for (size_t t = 0; t < targetCount; ++t) {
      engine::BlendShapeFrame& f = shapes[t].frames.front();
      const auto& target = d.targets[t];
      const auto append = [&](const std::vector<float>& src, bool wanted, std::vector<engine::Vec3>& dst) {
        if (!wanted) return;
        if (src.empty()) {
          dst.resize(dst.size() + n, engine::Vec3(0.0f));
        } else {
          AppendMirrored(src, n, dst);
        }
      };
      append(target.positions, true, f.deltaVertices);
      append(target.normals, targetNormals, f.deltaNormals);
      append(target.tangents, targetTangents, f.deltaTangents);
    }
    engine::SubMeshDescriptor sub;
    sub.indexStart = static_cast<uint32_t>(m->indices.size());
    sub.indexCount = static_cast<uint32_t>(d.triangles.size());
    for (size_t t = 0; t + 2 < d.triangles.size(); t += 3) {
      // Mirroring turns the faces over; swapping two corners turns them back.
      m->indices.push_back(static_cast<uint32_t>(base + d.triangles[t]));
      m->indices.push_back(static_cast<uint32_t>(base + d.triangles[t + 2]));
      m->indices.push_back(static_cast<uint32_t>(base + d.triangles[t + 1]));
    }
    m->subMeshes.push_back(sub);
    out.materials.push_back(d.material);
  }

  if (skin != nullptr) {
    m->bindposes.assign(skin->joints.size(), engine::Mat4(1.0f));
    if (skin->inverseBindMatrices >= 0) {
      std::vector<float> ibm;
      if (engine::Status read = ReadFloats(model, skin->inverseBindMatrices, 16, ibm); !read) {
        return engine::Failure{label + ": inverse bind matrices: " + read.Error()};
      }
      if (ibm.size() < skin->joints.size() * 16) {
        return engine::Failure{label + ": fewer inverse bind matrices than joints"};
      }
      for (size_t j = 0; j < skin->joints.size(); ++j) m->bindposes[j] = MirrorMatrix(&ibm[j * 16]);
    }
  }

  m->blendShapes = std::move(shapes);

  for (size_t t = 0; t < targetCount; ++t) {
    const double w = t < mesh.weights.size() ? mesh.weights[t] : 0.0;
    out.defaultWeights.push_back(std::isfinite(w) ? static_cast<float>(w * 100.0) : 0.0f);
  }
  if (const engine::Status valid = m->Validate(); !valid) {
    return engine::Failure{label + ": " + valid.Error()};
  }
  out.mesh = std::move(m);
  return {};
}

}  // namespace content::gltf
