#include "gltf/animation_builder.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "gltf/accessors.h"
#include "gltf/conventions.h"
#include "gltf/mesh_builder.h"

namespace content::gltf {
namespace {

constexpr float kFrameRate = 30.0f;
// How far before the next key a held (STEP) value jumps, when a STEP channel
// has to be written as linear keys.
constexpr float kStepEpsilon = 1.0e-4f;
constexpr size_t kMaxSampledKeys = size_t{1} << 22;
// Most keys one clip may read, over all its channels (channels may share a
// sampler, so the file's size does not bound this).
constexpr uint64_t kMaxClipKeys = uint64_t{1} << 24;

enum class Kind { Translation, Rotation, Scale, Weights };

// One channel's keys, in the engine's space: values are 3 or 4 floats, or
// one weight (0..1) per morph target.
struct Keys {
  std::string interpolation;  // "LINEAR", "STEP" or "CUBICSPLINE"
  std::vector<float> times;
  std::vector<float> values;      // components a key
  std::vector<float> inTangents;  // CUBICSPLINE only
  std::vector<float> outTangents;
};

void Convert(Kind kind, float* v) {
  if (kind == Kind::Translation) {
    v[0] = -v[0];
  } else if (kind == Kind::Rotation) {
    v[1] = -v[1];
    v[2] = -v[2];
  }
}

engine::Status ReadKeys(const tinygltf::Model& model, const tinygltf::AnimationSampler& s, Kind kind, int comps,
                        Keys& k) {
  k.interpolation = s.interpolation.empty() ? "LINEAR" : s.interpolation;
  if (k.interpolation != "LINEAR" && k.interpolation != "STEP" && k.interpolation != "CUBICSPLINE") {
    return engine::Failure{"unknown interpolation \"" + k.interpolation + "\""};
  }
  if (engine::Status read = ReadFloats(model, s.input, 1, k.times); !read) return read;
  if (k.times.empty()) {
    return engine::Failure{"no keys"};
  }
  for (size_t i = 0; i < k.times.size(); ++i) {
    if (!std::isfinite(k.times[i]) || k.times[i] < 0.0f || (i > 0 && k.times[i] <= k.times[i - 1])) {
      return engine::Failure{"key times are not finite, non-negative and increasing"};
    }
  }
  std::vector<float> raw;
  // Weights are scalars in the file, `comps` of them a key.
  if (engine::Status read = ReadFloats(model, s.output, kind == Kind::Weights ? 1 : comps, raw); !read) return read;
  const size_t n = k.times.size();
  const bool cubic = k.interpolation == "CUBICSPLINE";
  if (raw.size() != n * size_t(comps) * (cubic ? 3 : 1)) {
    return engine::Failure{"output count does not match the key times"};
  }
  for (const float v : raw) {
    if (!std::isfinite(v)) {
      return engine::Failure{"a key value is not finite"};
    }
  }
  const auto take = [&](size_t element, std::vector<float>& dst) {
    float* v = &raw[element * size_t(comps)];
    Convert(kind, v);
    dst.insert(dst.end(), v, v + comps);
  };
  for (size_t i = 0; i < n; ++i) {
    if (cubic) {
      take(i * 3, k.inTangents);
      take(i * 3 + 1, k.values);
      take(i * 3 + 2, k.outTangents);
    } else {
      take(i, k.values);
    }
  }
  return {};
}

// Cubic Hermite spline of glTF, sampled into linear keys.
void SampleCubic(Keys& k, int comps) {
  Keys linear;
  linear.interpolation = "LINEAR";
  const size_t n = k.times.size();
  for (size_t i = 0; i < n; ++i) {
    const float t0 = k.times[i];
    linear.times.push_back(t0);
    linear.values.insert(linear.values.end(), &k.values[i * comps], &k.values[i * comps] + comps);
    if (i + 1 == n) break;
    const float dt = k.times[i + 1] - t0;
    const int steps = static_cast<int>(std::clamp(std::ceil(dt * kFrameRate), 1.0f, 1.0e6f));
    for (int s = 1; s < steps && linear.times.size() < kMaxSampledKeys; ++s) {
      const float u = static_cast<float>(s) / static_cast<float>(steps);
      const float u2 = u * u, u3 = u2 * u;
      const float h00 = 2 * u3 - 3 * u2 + 1, h10 = u3 - 2 * u2 + u, h01 = -2 * u3 + 3 * u2, h11 = u3 - u2;
      linear.times.push_back(t0 + u * dt);
      for (int c = 0; c < comps; ++c) {
        const size_t a = i * size_t(comps) + size_t(c), b = (i + 1) * size_t(comps) + size_t(c);
        linear.values.push_back(h00 * k.values[a] + h10 * dt * k.outTangents[a] + h01 * k.values[b] +
                                h11 * dt * k.inTangents[b]);
      }
    }
  }
  k = std::move(linear);
}

// STEP keys as linear keys: each value is held until just before the next key.
void StepToLinear(Keys& k, int comps) {
  Keys linear;
  linear.interpolation = "LINEAR";
  const size_t n = k.times.size();
  for (size_t i = 0; i < n; ++i) {
    const float* v = &k.values[i * size_t(comps)];
    linear.times.push_back(k.times[i]);
    linear.values.insert(linear.values.end(), v, v + comps);
    if (i + 1 < n) {
      const float hold = std::max(k.times[i + 1] - kStepEpsilon, (k.times[i] + k.times[i + 1]) * 0.5f);
      if (hold > k.times[i] && hold < k.times[i + 1]) {
        linear.times.push_back(hold);
        linear.values.insert(linear.values.end(), v, v + comps);
      }
    }
  }
  k = std::move(linear);
}

struct NodeChannels {
  std::map<Kind, Keys> keys;
};

// The weights channel of a node's mesh as one curve per morph target,
// weights scaled to the engine's 0..100.
void AddWeightCurves(const std::string& path, const std::vector<std::string>& names, Keys keys,
                     engine::AnimationClip& clip) {
  const size_t comps = names.size();
  const bool step = keys.interpolation == "STEP";
  if (keys.interpolation == "CUBICSPLINE") SampleCubic(keys, static_cast<int>(comps));
  for (size_t t = 0; t < comps; ++t) {
    engine::BlendShapeCurve curve;
    curve.path = path;
    curve.blendShape = names[t];
    curve.interpolation = step ? engine::CurveInterpolation::Step : engine::CurveInterpolation::Linear;
    curve.keys.reserve(keys.times.size());
    for (size_t i = 0; i < keys.times.size(); ++i) {
      curve.keys.push_back({keys.times[i], keys.values[i * comps + t] * 100.0f});
    }
    clip.blendShapeCurves.push_back(std::move(curve));
  }
}

}  // namespace

engine::Result<std::shared_ptr<engine::AnimationClip>> BuildClip(const tinygltf::Model& model, const SceneGraph& graph,
                                                                 int animation, int root,
                                                                 std::vector<std::string>& warnings) {
  if (animation < 0 || static_cast<size_t>(animation) >= model.animations.size()) {
    return engine::Failure{"animation " + std::to_string(animation) + " does not exist"};
  }
  const tinygltf::Animation& anim = model.animations[static_cast<size_t>(animation)];
  const std::string label = "animation " + std::to_string(animation) + " '" + anim.name + "'";
  std::map<int, NodeChannels> byNode;
  uint64_t keysRead = 0;
  struct WeightChannel {
    int node;
    std::vector<std::string> names;
    Keys keys;
  };
  std::vector<WeightChannel> weightCurves;
  size_t outside = 0;
  for (size_t c = 0; c < anim.channels.size(); ++c) {
    const tinygltf::AnimationChannel& ch = anim.channels[c];
    Kind kind;
    if (ch.target_path == "weights") {
      kind = Kind::Weights;
    } else if (ch.target_path == "translation") {
      kind = Kind::Translation;
    } else if (ch.target_path == "rotation") {
      kind = Kind::Rotation;
    } else if (ch.target_path == "scale") {
      kind = Kind::Scale;    } else {
      warnings.push_back(label + ": channel " + std::to_string(c) + " animates \"" + ch.target_path + "\"; left out");
      continue;
    }
    if (ch.target_node < 0 || static_cast<size_t>(ch.target_node) >= graph.nodes().size()) {
      return engine::Failure{label + ": channel " + std::to_string(c) + " targets no node"};
    }
    if (ch.sampler < 0 || static_cast<size_t>(ch.sampler) >= anim.samplers.size()) {
      return engine::Failure{label + ": channel " + std::to_string(c) + " has no sampler"};
    }
    if (root >= 0 && !graph.IsUnder(ch.target_node, root)) {
      ++outside;
      continue;
    }
    const tinygltf::AnimationSampler& sampler = anim.samplers[static_cast<size_t>(ch.sampler)];
    keysRead += static_cast<uint64_t>(std::max<int64_t>(0, AccessorCount(model, sampler.input)));
    if (keysRead > kMaxClipKeys) {
      return engine::Failure{label + ": more than " + std::to_string(kMaxClipKeys) + " keys"};
    }
    int comps = kind == Kind::Rotation ? 4 : 3;
    std::vector<std::string> shapeNames;
    if (kind == Kind::Weights) {
      const int mesh = model.nodes[static_cast<size_t>(ch.target_node)].mesh;
      const tinygltf::Mesh* m =
          mesh >= 0 && static_cast<size_t>(mesh) < model.meshes.size() ? &model.meshes[static_cast<size_t>(mesh)] : nullptr;
      const size_t targets = m != nullptr && !m->primitives.empty() ? m->primitives.front().targets.size() : 0;
      if (targets == 0) {
        warnings.push_back(label + ": channel " + std::to_string(c) + " animates the weights of a node without morph targets; left out");
        continue;
      }
      shapeNames = MorphNames(model, *m, targets);
      comps = static_cast<int>(targets);
    }
    Keys keys;
    if (engine::Status read = ReadKeys(model, sampler, kind, comps, keys); !read) {
      return engine::Failure{label + ": channel " + std::to_string(c) + ": " + read.Error()};
    }
    if (kind == Kind::Weights) {
      weightCurves.push_back({ch.target_node, std::move(shapeNames), std::move(keys)});
      continue;
    }
    if (keys.interpolation == "CUBICSPLINE") SampleCubic(keys, comps);
    byNode[ch.target_node].keys[kind] = std::move(keys);
  }
  if (outside > 0) {
    warnings.push_back(label + ": " + std::to_string(outside) +
                       " channel(s) of nodes outside the clip's root left out");
  }

  auto clip =
      std::make_shared<engine::AnimationClip>(anim.name.empty() ? "animation" + std::to_string(animation) : anim.name);
  clip->frameRate = kFrameRate;
  float length = 0.0f;
  for (auto& [node, channels] : byNode) {
    bool anyStep = false;
    bool allStep = true;
    for (const auto& entry : channels.keys) {
      if (entry.second.interpolation == "STEP") {
        anyStep = true;
      } else {
        allStep = false;
      }
    }
    engine::TransformCurve curve;
    curve.path = graph.RelativePath(root, node);
    curve.interpolation = anyStep && allStep ? engine::CurveInterpolation::Step : engine::CurveInterpolation::Linear;
    for (auto& [kind, keys] : channels.keys) {
      const int comps = kind == Kind::Rotation ? 4 : 3;
      if (keys.interpolation == "STEP" && curve.interpolation == engine::CurveInterpolation::Linear) {
        StepToLinear(keys, comps);
      }
      length = std::max(length, keys.times.back());
      for (size_t i = 0; i < keys.times.size(); ++i) {
        const float* v = &keys.values[i * size_t(comps)];
        if (kind == Kind::Rotation) {
          engine::Quat q(v[3], v[0], v[1], v[2]);
          const float len = glm::length(q);
          q = len > 0.0f ? q / len : engine::Quat(1.0f, 0.0f, 0.0f, 0.0f);
          curve.rotation.push_back({keys.times[i], q});
        } else {
          const engine::Vec3 value(v[0], v[1], v[2]);
          (kind == Kind::Translation ? curve.position : curve.scale).push_back({keys.times[i], value});
        }
      }
    }
    clip->curves.push_back(std::move(curve));
  }
  for (WeightChannel& w : weightCurves) {
    length = std::max(length, w.keys.times.back());
    AddWeightCurves(graph.RelativePath(root, w.node), w.names, std::move(w.keys), *clip);
  }
  clip->length = length;
  if (const engine::Status valid = clip->Validate(); !valid) return engine::Failure{label + ": " + valid.Error()};
  return clip;
}

}  // namespace content::gltf
