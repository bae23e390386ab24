#include "gltf/vrm_expressions.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "gltf/face_names.h"

namespace content::gltf {
namespace {

// A bind weight as a float, 0 for one that is not finite or not a weight.
float Weight(double v, double scale) {
  const double w = v / scale;
  return std::isfinite(w) && std::abs(w) <= 1.0e3 ? static_cast<float>(w) : 0.0f;
}

// Preset -> (bind: glTF mesh, morph target, weight 0..1), under VRM 1.0's
// preset names.
using Presets = std::map<std::string, std::vector<std::tuple<int, int, float>>>;

Presets ReadPresets(const tinygltf::Model& model) {
  Presets out;
  static const std::map<std::string, std::string> kVrm0 = {
      {"a", "aa"},           {"i", "ih"},           {"u", "ou"},           {"e", "ee"},
      {"o", "oh"},           {"blink", "blink"},    {"blink_l", "blinkLeft"}, {"blink_r", "blinkRight"},
      {"joy", "happy"},      {"lookup", "lookUp"},  {"lookdown", "lookDown"}, {"lookleft", "lookLeft"},
      {"lookright", "lookRight"}};
  if (const auto v0 = model.extensions.find("VRM"); v0 != model.extensions.end() && v0->second.Has("blendShapeMaster")) {
    const tinygltf::Value& groups = Member(Member(v0->second, "blendShapeMaster"), "blendShapeGroups");
    for (size_t g = 0; groups.IsArray() && g < groups.ArrayLen(); ++g) {
      const tinygltf::Value& group = Element(groups, g);
      if (!group.Has("presetName") || !Member(group, "presetName").IsString()) continue;
      const auto preset = kVrm0.find(Member(group, "presetName").Get<std::string>());
      if (preset == kVrm0.end()) continue;
      const tinygltf::Value& binds = Member(group, "binds");
      for (size_t b = 0; binds.IsArray() && b < binds.ArrayLen(); ++b) {
        const tinygltf::Value& bind = Element(binds, b);
        if (!Member(bind, "mesh").IsInt() || !Member(bind, "index").IsInt() || !Member(bind, "weight").IsNumber()) continue;
        out[preset->second].emplace_back(Member(bind, "mesh").GetNumberAsInt(), Member(bind, "index").GetNumberAsInt(),
                                         Weight(Member(bind, "weight").GetNumberAsDouble(), 100.0));
      }
    }
  }
  if (const auto v1 = model.extensions.find("VRMC_vrm"); v1 != model.extensions.end() && v1->second.Has("expressions")) {
    const tinygltf::Value& presets = Member(Member(v1->second, "expressions"), "preset");
    for (const std::string& name : presets.IsObject() ? presets.Keys() : std::vector<std::string>{}) {
      const tinygltf::Value& binds = Member(Member(presets, name), "morphTargetBinds");
      for (size_t b = 0; binds.IsArray() && b < binds.ArrayLen(); ++b) {
        const tinygltf::Value& bind = Element(binds, b);
        if (!Member(bind, "node").IsInt() || !Member(bind, "index").IsInt() || !Member(bind, "weight").IsNumber()) continue;
        const int node = Member(bind, "node").GetNumberAsInt();
        if (node < 0 || static_cast<size_t>(node) >= model.nodes.size()) continue;
        out[name].emplace_back(model.nodes[static_cast<size_t>(node)].mesh, Member(bind, "index").GetNumberAsInt(),
                               Weight(Member(bind, "weight").GetNumberAsDouble(), 1.0));
      }
    }
  }
  return out;
}

}  // namespace

std::vector<ExpressionShape> VrmExpressionShapes(const tinygltf::Model& model, std::string& summary) {
  summary.clear();
  const Presets presets = ReadPresets(model);
  const bool sides = presets.count("blinkLeft") != 0 && presets.count("blinkRight") != 0;
  // Expression -> (preset, share).
  std::vector<std::tuple<std::string, std::string, float>> plan = {
      {"jawOpen", "aa", 1.0f},
      {"mouthFunnel", "oh", 1.0f},
      {"mouthPucker", "ou", 1.0f},
      {"mouthStretch_L", "ee", 0.5f},
      {"mouthStretch_R", "ee", 0.5f},
      {"mouthUpperUp_L", "ih", 0.25f},
      {"mouthUpperUp_R", "ih", 0.25f},
      {"mouthLowerDown_L", "ih", 0.25f},
      {"mouthLowerDown_R", "ih", 0.25f},
      {"mouthSmile_L", "happy", 0.5f},
      {"mouthSmile_R", "happy", 0.5f},
      {"eyeLookUp_L", "lookUp", 0.5f},
      {"eyeLookUp_R", "lookUp", 0.5f},
      {"eyeLookDown_L", "lookDown", 0.5f},
      {"eyeLookDown_R", "lookDown", 0.5f},
      {"eyeLookOut_L", "lookLeft", 0.5f},
      {"eyeLookIn_R", "lookLeft", 0.5f},
      {"eyeLookIn_L", "lookRight", 0.5f},
      {"eyeLookOut_R", "lookRight", 0.5f},
  };
  if (sides) {
    plan.emplace_back("eyeBlink_L", "blinkLeft", 1.0f);
    plan.emplace_back("eyeBlink_R", "blinkRight", 1.0f);
  } else {
    plan.emplace_back("eyeBlink_L", "blink", 0.5f);
    plan.emplace_back("eyeBlink_R", "blink", 0.5f);
  }
  std::vector<ExpressionShape> out;
  std::map<std::string, std::vector<std::string>> mapped;  // preset -> expressions
  for (const auto& [expression, preset, share] : plan) {
    const auto it = presets.find(preset);
    if (it == presets.end()) continue;
    std::map<int, ExpressionShape> byMesh;
    for (const auto& [mesh, target, weight] : it->second) {
      if (mesh < 0 || weight == 0.0f) continue;
      ExpressionShape& s = byMesh[mesh];
      s.mesh = mesh;
      s.name = std::string(kFaceShapePrefix) + expression;
      s.targets.emplace_back(target, weight * share);
    }
    if (byMesh.empty()) continue;
    for (auto& [mesh, s] : byMesh) out.push_back(std::move(s));
    mapped[preset].push_back(expression);
  }
  for (const auto& [preset, expressions] : mapped) {
    summary += (summary.empty() ? "" : "; ") + preset + " ->";
    for (const std::string& e : expressions) summary += " " + e;
  }
  if (!summary.empty()) summary = "VRM expressions drive the face as: " + summary;
  return out;
}

namespace {

bool NonEmptyArray(const tinygltf::Value& v) { return v.IsArray() && v.ArrayLen() > 0; }

void Join(std::string& list, const std::string& item) { list += (list.empty() ? "" : ", ") + item; }

}  // namespace

std::string VrmExpressionsLeftOut(const tinygltf::Model& model) {
  static const std::set<std::string> kUsed = {"aa",     "ih",       "oh",       "ou",       "ee",       "happy",
                                              "blink",  "blinkLeft", "blinkRight", "lookUp", "lookDown",
                                              "lookLeft", "lookRight"};
  std::string unmatched, custom, materials;
  const auto expression = [&](const std::string& name, bool preset, bool textures, bool colors) {
    if (preset && !kUsed.contains(name) && name != "neutral") Join(unmatched, name);
    if (!preset) Join(custom, name);
    if (textures || colors) {
      Join(materials, name + " (" + (textures ? "texture transform" : "") + (textures && colors ? ", " : "") +
                          (colors ? "material colour" : "") + ")");
    }
  };
  if (const auto v0 = model.extensions.find("VRM"); v0 != model.extensions.end()) {
    static const std::map<std::string, std::string> kVrm0 = {
        {"a", "aa"},     {"i", "ih"},         {"u", "ou"},           {"e", "ee"},         {"o", "oh"},
        {"blink", "blink"}, {"blink_l", "blinkLeft"}, {"blink_r", "blinkRight"}, {"joy", "happy"},
        {"angry", "angry"}, {"sorrow", "sad"},  {"fun", "relaxed"},    {"neutral", "neutral"}, {"lookup", "lookUp"},
        {"lookdown", "lookDown"}, {"lookleft", "lookLeft"}, {"lookright", "lookRight"}};
    const tinygltf::Value& groups = Member(Member(v0->second, "blendShapeMaster"), "blendShapeGroups");
    for (int g = 0; groups.IsArray() && g < static_cast<int>(groups.ArrayLen()); ++g) {
      const tinygltf::Value& group = Element(groups, g);
      const tinygltf::Value& presetName = Member(group, "presetName");
      const auto preset = presetName.IsString() ? kVrm0.find(presetName.Get<std::string>()) : kVrm0.end();
      const tinygltf::Value& name = Member(group, "name");
      const std::string label = preset != kVrm0.end() ? preset->second : name.IsString() ? name.Get<std::string>() : "?";
      // VRM 0.x material values change texture offsets ("_MainTex_ST") or colours.
      bool textures = false, colors = false;
      const tinygltf::Value& values = Member(group, "materialValues");
      for (int v = 0; values.IsArray() && v < static_cast<int>(values.ArrayLen()); ++v) {
        const tinygltf::Value& property = Member(Element(values, v), "propertyName");
        const bool st = property.IsString() && property.Get<std::string>().size() > 3 &&
                        property.Get<std::string>().ends_with("_ST");
        (st ? textures : colors) = true;
      }
      expression(label, preset != kVrm0.end(), textures, colors);
    }
  }
  if (const auto v1 = model.extensions.find("VRMC_vrm"); v1 != model.extensions.end()) {
    const tinygltf::Value& expressions = Member(v1->second, "expressions");
    for (const char* kind : {"preset", "custom"}) {
      const tinygltf::Value& list = Member(expressions, kind);
      for (const std::string& name : list.IsObject() ? list.Keys() : std::vector<std::string>{}) {
        const tinygltf::Value& e = Member(list, name);
        expression(name, kind[0] == 'p', NonEmptyArray(Member(e, "textureTransformBinds")),
                   NonEmptyArray(Member(e, "materialColorBinds")));
      }
    }
  }
  std::string line;
  if (!unmatched.empty()) line += "presets without a face-driving counterpart: " + unmatched;
  if (!custom.empty()) line += (line.empty() ? "" : "; ") + std::string("custom expressions: ") + custom;
  if (!materials.empty()) {
    line += (line.empty() ? "" : "; ") +
            std::string("expressions that change materials (face driving sets blend shapes only; their blend "
                        "shapes, if any, are kept): ") +
            materials;
  }
  return line.empty() ? "" : "VRM expressions left out: " + line;
}

void AddExpressionShapes(engine::Mesh& mesh, int meshIndex, const std::vector<ExpressionShape>& shapes) {
  const size_t vertices = mesh.vertices.size();
  const size_t existing = mesh.blendShapes.size();
  for (const ExpressionShape& s : shapes) {
    if (s.mesh != meshIndex || mesh.GetBlendShapeIndex(s.name) >= 0) continue;
    engine::BlendShapeFrame sum;
    sum.weight = 100.0f;
    sum.deltaVertices.assign(vertices, engine::Vec3(0.0f));
    bool normals = false, tangents = false;
    for (const auto& [target, weight] : s.targets) {
      if (target < 0 || static_cast<size_t>(target) >= existing || mesh.blendShapes[static_cast<size_t>(target)].frames.empty()) {
        continue;
      }
      const engine::BlendShapeFrame& f = mesh.blendShapes[static_cast<size_t>(target)].frames.front();
      const float w = weight;  // clang 14 cannot capture a structured binding
      const auto add = [&](const std::vector<engine::Vec3>& from, std::vector<engine::Vec3>& to, bool& used) {
        if (from.size() != vertices) return;
        if (!used) to.assign(vertices, engine::Vec3(0.0f));
        used = true;
        for (size_t v = 0; v < vertices; ++v) to[v] += w * from[v];
      };
      bool positions = true;
      add(f.deltaVertices, sum.deltaVertices, positions);
      add(f.deltaNormals, sum.deltaNormals, normals);
      add(f.deltaTangents, sum.deltaTangents, tangents);
    }
    engine::BlendShape shape;
    shape.name = s.name;
    shape.frames.push_back(std::move(sum));
    mesh.blendShapes.push_back(std::move(shape));
  }
}

}  // namespace content::gltf
