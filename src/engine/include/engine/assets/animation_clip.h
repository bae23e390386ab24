// Animation clips: key-framed position, rotation and scale curves of the
// transforms below an animated object, found by child path, and weight curves
// of the blend shapes of the skinned mesh renderers there, found by name.
//
// Times are seconds from the start of the clip. Keys of a curve are in
// strictly increasing time; between keys values are interpolated linearly
// (rotations by the shortest spherical path) or held (Step). Before the first
// key the first value holds, after the last key the last one.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/math.h"
#include "engine/status.h"

namespace engine {

class Transform;

enum class CurveInterpolation : uint8_t { Linear = 0, Step = 1 };

struct Vec3Key {
  float time = 0.0f;
  Vec3 value{0.0f};
  friend bool operator==(const Vec3Key&, const Vec3Key&) = default;
};
struct QuatKey {
  float time = 0.0f;
  Quat value{1.0f, 0.0f, 0.0f, 0.0f};
  friend bool operator==(const QuatKey&, const QuatKey&) = default;
};

// The curves of one transform. `path` is the chain of child names from the
// animated object, joined by "/" ("" is the animated object itself). An empty
// key list leaves that part of the transform alone.
struct TransformCurve {
  std::string path;
  CurveInterpolation interpolation = CurveInterpolation::Linear;
  std::vector<Vec3Key> position;
  std::vector<QuatKey> rotation;
  std::vector<Vec3Key> scale;
  friend bool operator==(const TransformCurve&, const TransformCurve&) = default;
};

struct FloatKey {
  float time = 0.0f;
  float value = 0.0f;
  friend bool operator==(const FloatKey&, const FloatKey&) = default;
};

// The weight (0..100, as SkinnedMeshRenderer takes it) of the blend shape
// named `blendShape` on the skinned mesh renderer of the object at `path`.
// Found by name, so that one clip plays on every mesh that has the shape.
struct BlendShapeCurve {
  std::string path;
  std::string blendShape;
  CurveInterpolation interpolation = CurveInterpolation::Linear;
  std::vector<FloatKey> keys;
  friend bool operator==(const BlendShapeCurve&, const BlendShapeCurve&) = default;
};

// The local pose a curve gives at one time; a part is absent when the curve
// has no keys for it.
struct SampledPose {
  bool hasPosition = false;
  bool hasRotation = false;
  bool hasScale = false;
  Vec3 position{0.0f};
  Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  Vec3 scale{1.0f};
};

class AnimationClip final : public Asset {
  ENGINE_ASSET(AnimationClip)

 public:
  explicit AnimationClip(std::string name = {});

  std::vector<TransformCurve> curves;
  std::vector<BlendShapeCurve> blendShapeCurves;
  // Seconds; at least the time of the last key.
  float length = 0.0f;
  float frameRate = 30.0f;
  // Looping clips wrap their time around `length`; others hold the last pose.
  bool loop = true;

  // The time inside the clip that a playing time maps to (wrapped or clamped).
  float WrapTime(float time) const;
  // The pose of curve `curve` at clip time `time` (no wrapping).
  static SampledPose SampleCurve(const TransformCurve& curve, float time);
  // The weight of a blend-shape curve at clip time `time` (no wrapping); 0
  // for a curve without keys.
  static float SampleWeight(const BlendShapeCurve& curve, float time);
  // Poses every transform under `root` that a curve names at playing time
  // `time`, and sets the blend-shape weights the clip has curves for; curves
  // whose path, renderer or shape is not found are skipped.
  void SampleAnimation(Transform& root, float time) const;

  // Fine when the clip is consistent; otherwise fails with the first rule it breaks
  // (keys out of order, a time or value that is not finite, a length shorter
  // than the last key).
  Status Validate() const;

  std::shared_ptr<AnimationClip> Copy() const;
  std::shared_ptr<Asset> Clone() const override { return Copy(); }
};

}  // namespace engine
