#include "engine/assets/animation_clip.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/mesh.h"
#include "engine/assets/skinned_mesh_renderer.h"
#include "engine/game_object.h"
#include "engine/transform.h"

namespace engine {
namespace {

// Index of the last key at or before `time` and the blend towards the next.
template <class Key>
std::pair<size_t, float> Locate(const std::vector<Key>& keys, float time, CurveInterpolation interpolation) {
  if (time <= keys.front().time) return {0, 0.0f};
  if (time >= keys.back().time) return {keys.size() - 1, 0.0f};
  auto it = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const Key& k) { return t < k.time; });
  const size_t i = static_cast<size_t>(it - keys.begin()) - 1;
  if (interpolation == CurveInterpolation::Step) return {i, 0.0f};
  const float span = keys[i + 1].time - keys[i].time;
  return {i, span > 0.0f ? (time - keys[i].time) / span : 0.0f};
}

Vec3 SampleVec3(const std::vector<Vec3Key>& keys, float time, CurveInterpolation interpolation) {
  const auto [i, t] = Locate(keys, time, interpolation);
  if (t == 0.0f) return keys[i].value;
  return glm::mix(keys[i].value, keys[i + 1].value, t);
}

Quat SampleQuat(const std::vector<QuatKey>& keys, float time, CurveInterpolation interpolation) {
  const auto [i, t] = Locate(keys, time, interpolation);
  if (t == 0.0f) return keys[i].value;
  return QuatSlerp(keys[i].value, keys[i + 1].value, t);
}

float SampleFloat(const std::vector<FloatKey>& keys, float time, CurveInterpolation interpolation) {
  const auto [i, t] = Locate(keys, time, interpolation);
  if (t == 0.0f) return keys[i].value;
  return keys[i].value + (keys[i + 1].value - keys[i].value) * t;
}

float ValueAt(const Vec3& v, int c) { return v[c]; }
float ValueAt(const Quat& q, int c) { return q[c]; }
float ValueAt(float f, int) { return f; }
int Components(const Vec3&) { return 3; }
int Components(const Quat&) { return 4; }
int Components(float) { return 1; }

template <class Key>
Status CheckKeys(const std::vector<Key>& keys, const std::string& path, const char* what, float length) {
  float last = -INFINITY;
  for (const Key& k : keys) {
    if (!std::isfinite(k.time) || k.time <= last) {
      return Failure{"curve '" + path + "' " + what + ": keys out of order"};
    }
    if (k.time > length) return Failure{"curve '" + path + "' " + what + ": key past the clip length"};
    last = k.time;
    for (int c = 0; c < Components(k.value); ++c) {
      if (!std::isfinite(ValueAt(k.value, c))) return Failure{"curve '" + path + "' " + what + ": value is not finite"};
    }
  }
  return {};
}

}  // namespace

AnimationClip::AnimationClip(std::string name) : Asset(std::move(name)) {}

float AnimationClip::WrapTime(float time) const {
  if (!(length > 0.0f)) return 0.0f;
  if (!loop) return std::clamp(time, 0.0f, length);
  float t = std::fmod(time, length);
  if (t < 0.0f) t += length;
  return t;
}

SampledPose AnimationClip::SampleCurve(const TransformCurve& curve, float time) {
  SampledPose pose;
  if (!curve.position.empty()) {
    pose.hasPosition = true;
    pose.position = SampleVec3(curve.position, time, curve.interpolation);
  }
  if (!curve.rotation.empty()) {
    pose.hasRotation = true;
    pose.rotation = SampleQuat(curve.rotation, time, curve.interpolation);
  }
  if (!curve.scale.empty()) {
    pose.hasScale = true;
    pose.scale = SampleVec3(curve.scale, time, curve.interpolation);
  }
  return pose;
}

float AnimationClip::SampleWeight(const BlendShapeCurve& curve, float time) {
  return curve.keys.empty() ? 0.0f : SampleFloat(curve.keys, time, curve.interpolation);
}

void AnimationClip::SampleAnimation(Transform& root, float time) const {
  const float t = WrapTime(time);
  for (const TransformCurve& curve : curves) {
    Transform* target = curve.path.empty() ? &root : root.Find(curve.path);
    if (target == nullptr) continue;
    const SampledPose pose = SampleCurve(curve, t);
    if (pose.hasPosition) target->localPosition = pose.position;
    if (pose.hasRotation) target->localRotation = pose.rotation;
    if (pose.hasScale) target->localScale = pose.scale;
  }
  for (const BlendShapeCurve& curve : blendShapeCurves) {
    Transform* target = curve.path.empty() ? &root : root.Find(curve.path);
    auto* renderer = target != nullptr ? target->gameObject()->GetComponent<SkinnedMeshRenderer>() : nullptr;
    if (renderer == nullptr || curve.keys.empty() || !renderer->sharedMesh()) continue;
    const int index = renderer->sharedMesh()->GetBlendShapeIndex(curve.blendShape);
    if (index >= 0) renderer->SetBlendShapeWeight(index, SampleWeight(curve, t));
  }
}

Status AnimationClip::Validate() const {
  if (!std::isfinite(length) || length < 0.0f) return Failure{"length is not a finite, non-negative number"};
  if (!std::isfinite(frameRate) || frameRate <= 0.0f) return Failure{"frame rate is not a positive number"};
  for (const TransformCurve& c : curves) {
    if (Status checked = CheckKeys(c.position, c.path, "position", length); !checked) return checked;
    if (Status checked = CheckKeys(c.rotation, c.path, "rotation", length); !checked) return checked;
    if (Status checked = CheckKeys(c.scale, c.path, "scale", length); !checked) return checked;
  }
  for (const BlendShapeCurve& c : blendShapeCurves) {
    if (c.blendShape.empty()) return Failure{"curve '" + c.path + "': a blend-shape curve without a shape name"};
    const std::string what = "blend shape '" + c.blendShape + "'";
    if (Status checked = CheckKeys(c.keys, c.path, what.c_str(), length); !checked) return checked;
  }
  return {};
}

std::shared_ptr<AnimationClip> AnimationClip::Copy() const {
  auto c = std::make_shared<AnimationClip>(Name());
  c->curves = curves;
  c->blendShapeCurves = blendShapeCurves;
  c->length = length;
  c->frameRate = frameRate;
  c->loop = loop;
  return c;
}

}  // namespace engine
