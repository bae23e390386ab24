#include "tool/import_settings.h"

#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <map>

#include "gltf/conventions.h"

namespace content {
namespace {

using nlohmann::json;

// Degrees and metres beyond this are typing mistakes (and would not fit a float).
constexpr double kMaxValue = 1.0e6;

bool Axis(const std::string& name, engine::Vec3& out) {
  static const std::map<std::string, engine::Vec3> kAxes = {
      {"+X", {1, 0, 0}}, {"-X", {-1, 0, 0}}, {"+Y", {0, 1, 0}}, {"-Y", {0, -1, 0}}, {"+Z", {0, 0, 1}}, {"-Z", {0, 0, -1}}};
  const auto it = kAxes.find(name);
  if (it == kAxes.end()) return false;
  out = it->second;
  return true;
}

}  // namespace

engine::Result<engine::Quat> SourceTurn(const std::string& up, const std::string& forward,
                                        const engine::Vec3& eulerDegrees) {
  engine::Vec3 u, f;
  if (!Axis(up, u) || !Axis(forward, f)) {
    return engine::Failure{"\"up\" and \"forward\" must be one of \"+X\", \"-X\", \"+Y\", \"-Y\", \"+Z\", \"-Z\""};
  }
  if (glm::dot(u, f) != 0.0f) {
    return engine::Failure{"\"up\" (" + up + ") and \"forward\" (" + forward + ") must be perpendicular"};
  }
  // In glTF's right-handed axes, a model's left is up x forward; the turn
  // takes (left, up, forward) to (+X, +Y, +Z): its rows are those axes.
  const engine::Vec3 left = glm::cross(u, f);
  glm::mat3 m(1.0f);
  for (int c = 0; c < 3; ++c) {
    m[c][0] = left[c];
    m[c][1] = u[c];
    m[c][2] = f[c];
  }
  const engine::Vec3 r = glm::radians(eulerDegrees);
  const engine::Quat euler = glm::angleAxis(r.z, engine::Vec3(0, 0, 1)) * glm::angleAxis(r.y, engine::Vec3(0, 1, 0)) *
                             glm::angleAxis(r.x, engine::Vec3(1, 0, 0));
  const engine::Quat gltfTurn = glm::normalize(euler * glm::quat_cast(m));
  const float xyzw[4] = {gltfTurn.x, gltfTurn.y, gltfTurn.z, gltfTurn.w};
  const engine::Quat out = gltf::MirrorRotation(xyzw);
  // An exact identity keeps the import's "changes nothing" test exact.
  if (std::abs(std::abs(out.w) - 1.0f) < 1e-7f) return engine::Quat(1.0f, 0.0f, 0.0f, 0.0f);
  return out;
}

engine::Result<gltf::ImportOptions> ReadImportOptions(const json& fields, bool faceNamesByDefault) {
  gltf::ImportOptions out;
  if (fields.contains("scale")) {
    const json& s = fields["scale"];
    if (!s.is_number() || !std::isfinite(s.get<double>()) || !(s.get<double>() > 0.0) || s.get<double>() > 1.0e6) {
      return engine::Failure{"\"scale\" must be a number above 0 (metres per source unit)"};
    }
    out.scale = s.get<float>();
  }
  engine::Vec3 euler(0.0f);
  if (fields.contains("rotation")) {
    const json& r = fields["rotation"];
    bool ok = r.is_array() && r.size() == 3;
    for (size_t i = 0; ok && i < 3; ++i) {
      ok = r[i].is_number() && std::isfinite(r[i].get<double>()) && std::abs(r[i].get<double>()) <= kMaxValue;
      if (ok) euler[static_cast<int>(i)] = r[i].get<float>();
    }
    if (!ok) {
      return engine::Failure{"\"rotation\" must be [x, y, z] in degrees"};
    }
  }
  std::string up = "+Y";
  std::string forward = "+Z";
  for (const char* key : {"up", "forward"}) {
    if (!fields.contains(key)) continue;
    if (!fields[key].is_string()) {
      return engine::Failure{std::string("\"") + key + "\" must be an axis such as \"+Y\" or \"-Z\""};
    }
    (std::string(key) == "up" ? up : forward) = fields[key].get<std::string>();
  }
  const engine::Result<engine::Quat> turn = SourceTurn(up, forward, euler);
  if (!turn) return turn.ToStatus();
  out.rotation = *turn;
  if (fields.contains("offset")) {
    const json& o = fields["offset"];
    bool ok = o.is_array() && o.size() == 3;
    for (size_t i = 0; ok && i < 3; ++i) {
      ok = o[i].is_number() && std::isfinite(o[i].get<double>()) && std::abs(o[i].get<double>()) <= kMaxValue;
      // In glTF's axes, as the other keys: the engine's x is mirrored.
      if (ok) out.offset[static_cast<int>(i)] = (i == 0 ? -1.0f : 1.0f) * o[i].get<float>();
    }
    if (!ok) {
      return engine::Failure{"\"offset\" must be [x, y, z] in metres"};
    }
  }
  out.facingGiven = fields.contains("rotation") || fields.contains("up") || fields.contains("forward");
  out.faceNames = faceNamesByDefault;
  if (fields.contains("faceNames")) {
    if (!fields["faceNames"].is_boolean()) {
      return engine::Failure{"\"faceNames\" must be true or false"};
    }
    out.faceNames = fields["faceNames"].get<bool>();
  }
  return out;
}

}  // namespace content
