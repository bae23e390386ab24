#include "tool/avatar_checks.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>

#include "gltf/face_names.h"

namespace content {
namespace {

struct Range {
  float min;
  float max;
  // Height (y extent) for figures, the largest extent for small parts.
  bool height;
};

const std::map<std::string, Range>& Ranges() {
  static const std::map<std::string, Range> ranges = {
      {"base", {0.5f, 2.5f, true}},    {"cloth", {0.2f, 2.5f, true}},    {"head", {0.12f, 0.6f, true}},
      {"hair", {0.05f, 1.2f, false}}, {"glasses", {0.03f, 0.4f, false}},
  };
  return ranges;
}

std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", v);
  return text;
}

// The power of ten that brings `size` into `r`, nearest to the range's
// middle; else the exact factor to the middle.
float ScaleFactor(float size, const Range& r) {
  const double middle = std::sqrt(static_cast<double>(r.min) * r.max);
  double best = 0.0;
  for (int e = -4; e <= 4; ++e) {
    const double f = std::pow(10.0, e);
    const double s = size * f;
    if (s < r.min || s > r.max) continue;
    if (best == 0.0 || std::abs(std::log(s / middle)) < std::abs(std::log(size * best / middle))) best = f;
  }
  return static_cast<float>(best != 0.0 ? best : middle / size);
}

}  // namespace

KindCheck CheckKind(const std::string& kind, const gltf::ModelMeasure& m, float scale, const std::string& label) {
  KindCheck out;
  const auto range = Ranges().find(kind);
  if (range == Ranges().end()) return out;
  const Range& r = range->second;
  if (!m.hasGeometry) {
    out.warnings.push_back(label + " shows no mesh");
    return out;
  }
  const engine::Vec3 size = m.Size();
  const float extent = r.height ? size.y : std::max({size.x, size.y, size.z});
  if (r.height && kind != "head" && size.y < r.min && std::max(size.x, size.z) >= 2.0f * std::max(size.y, 1e-6f)) {
    out.warnings.push_back(label + " lies on its back (" + Number(size.y) + " m tall, " +
                           Number(std::max(size.x, size.z)) +
                           " m long): it was exported with another up axis; set \"up\": \"+Z\"");
  }
  if (!(extent >= r.min && extent <= r.max)) {
    out.scaleBy = extent > 0.0f ? ScaleFactor(extent, r) : 1.0f;
    out.warnings.push_back(label + " is " + Number(extent) + " m " + (r.height ? "tall" : "across") +
                           ", far from the module's " + Number(r.min) + " to " + Number(r.max) + " m: set \"scale\": " +
                           Number(scale * out.scaleBy) + " (metres per source unit)");
  }
  if (m.hasFacing) {
    // The angle from +Z, in glTF's sense of a turn about +Y (the engine's x
    // is glTF's -x).
    const double away = std::atan2(-m.facing.x, m.facing.z) * 180.0 / std::numbers::pi;
    if (std::abs(away) > 45.0) {
      double turn = -away;
      const double quarter = std::round(turn / 90.0) * 90.0;
      if (std::abs(turn - quarter) < 20.0) turn = quarter;
      if (turn <= -180.0) turn += 360.0;
      out.turnDegrees = static_cast<float>(turn);
      out.warnings.push_back(label + " faces " + Number(std::abs(away)) +
                             " degrees away from +Z, where the sample avatars face: add " + Number(turn) +
                             " to the y of \"rotation\" ([0, " + Number(turn) + ", 0] when it has none)");
    }
  }
  return out;
}

std::vector<FaceShapeCount> CountFaceShapes(const gltf::GltfImport& imp, const std::vector<int>& roots) {
  std::vector<FaceShapeCount> out;
  const gltf::SceneGraph& graph = imp.graph();
  for (size_t n = 0; n < graph.nodes().size(); ++n) {
    const tinygltf::Node& node = imp.model().nodes[n];
    if (node.mesh < 0) continue;
    bool inside = false;
    for (const int r : roots) inside = inside || graph.IsUnder(static_cast<int>(n), r);
    if (!inside) continue;
    const gltf::ImportedMesh* mesh = imp.FindMesh(node.mesh, node.skin < 0 ? -1 : node.skin);
    if (mesh == nullptr || !mesh->built.mesh) continue;
    FaceShapeCount c;
    c.mesh = mesh->name;
    c.node = graph.nodes()[n].name;
    c.nodeIndex = static_cast<int>(n);
    for (const std::string_view e : gltf::FaceExpressionNames()) {
      if (mesh->built.mesh->GetBlendShapeIndex(std::string(gltf::kFaceShapePrefix) + std::string(e)) >= 0) {
        ++c.found;
      } else {
        c.missing.emplace_back(e);
      }
    }
    if (c.found > 0) out.push_back(std::move(c));
  }
  return out;
}

std::vector<std::string> FaceShapeReport(const std::vector<FaceShapeCount>& counts, const std::string& label) {
  std::vector<std::string> out;
  if (counts.empty()) {
    out.push_back("warning: " + label +
                  ": no mesh has ARKit expression shapes (eyeBlinkLeft, jawOpen, ...); the face will not follow "
                  "tracking");
    return out;
  }
  for (const FaceShapeCount& c : counts) {
    std::string line = label + ": mesh '" + c.mesh + "' has " + std::to_string(c.found) +
                       " of the 51 face-driving expressions";
    if (!c.missing.empty()) {
      line = "warning: " + line + "; missing:";
      for (const std::string& m : c.missing) line += " " + m;
    }
    out.push_back(line);
    if (c.node != "head" && c.node != "SK_Head01") {
      out.push_back("warning: " + label + ": mesh '" + c.mesh + "' is on node '" + c.node +
                    "', but face driving finds the head on a node named \"head\" (or \"SK_Head01\")");
    }
  }
  return out;
}

}  // namespace content
