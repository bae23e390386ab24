// Payloads of clips, controllers and override controllers (see docs/BUNDLE_FORMAT.md).
#include "codec_parts.h"

namespace engine::bundle {
namespace {

void EncodeVec3Keys(ByteWriter& w, const std::vector<Vec3Key>& keys) {
  w.U32(static_cast<uint32_t>(keys.size()));
  for (const Vec3Key& k : keys) {
    w.F32(k.time);
    for (int i = 0; i < 3; ++i) w.F32(k.value[i]);
  }
}

void DecodeVec3Keys(ByteReader& r, std::vector<Vec3Key>& keys) {
  keys.resize(r.Count(16, "keys"));
  for (Vec3Key& k : keys) {
    k.time = r.F32();
    for (int i = 0; i < 3; ++i) k.value[i] = r.F32();
  }
}

void EncodeQuatKeys(ByteWriter& w, const std::vector<QuatKey>& keys) {
  w.U32(static_cast<uint32_t>(keys.size()));
  for (const QuatKey& k : keys) {
    w.F32(k.time);
    w.F32(k.value.x);
    w.F32(k.value.y);
    w.F32(k.value.z);
    w.F32(k.value.w);
  }
}

void DecodeQuatKeys(ByteReader& r, std::vector<QuatKey>& keys) {
  keys.resize(r.Count(20, "keys"));
  for (QuatKey& k : keys) {
    k.time = r.F32();
    k.value.x = r.F32();
    k.value.y = r.F32();
    k.value.z = r.F32();
    k.value.w = r.F32();
  }
}

Status NamedClip(const std::shared_ptr<AnimationClip>& clip, const std::string& owner) {
  if (clip && clip->Name().empty()) return Failure{"a clip of '" + owner + "' has no name to refer to it by"};
  return {};
}

}  // namespace

void EncodeClip(const AnimationClip& c, ByteWriter& w) {
  w.F32(c.length);
  w.F32(c.frameRate);
  w.U8(c.loop ? 1 : 0);
  w.U32(static_cast<uint32_t>(c.curves.size()));
  for (const TransformCurve& curve : c.curves) {
    w.String(curve.path);
    w.U8(static_cast<uint8_t>(curve.interpolation));
    EncodeVec3Keys(w, curve.position);
    EncodeQuatKeys(w, curve.rotation);
    EncodeVec3Keys(w, curve.scale);
  }
  // Blend-shape curves follow only when there are any: a clip without them
  // is laid out as before they existed.
  if (c.blendShapeCurves.empty()) return;
  w.U32(static_cast<uint32_t>(c.blendShapeCurves.size()));
  for (const BlendShapeCurve& curve : c.blendShapeCurves) {
    w.String(curve.path);
    w.String(curve.blendShape);
    w.U8(static_cast<uint8_t>(curve.interpolation));
    w.U32(static_cast<uint32_t>(curve.keys.size()));
    for (const FloatKey& k : curve.keys) {
      w.F32(k.time);
      w.F32(k.value);
    }
  }
}

std::shared_ptr<Asset> DecodeClip(std::string name, ByteReader& r) {
  auto c = std::make_shared<AnimationClip>(std::move(name));
  c->length = r.F32();
  c->frameRate = r.F32();
  const uint8_t loop = r.U8();
  if (loop > 1) r.Fail("clip loop flag out of range");
  c->loop = loop != 0;
  c->curves.resize(r.Count(17, "curves"));
  for (TransformCurve& curve : c->curves) {
    curve.path = r.String(kMaxKeyBytes);
    const uint8_t interpolation = r.U8();
    if (interpolation > 1) r.Fail("curve interpolation out of range");
    curve.interpolation = static_cast<CurveInterpolation>(interpolation);
    DecodeVec3Keys(r, curve.position);
    DecodeQuatKeys(r, curve.rotation);
    DecodeVec3Keys(r, curve.scale);
    if (!r.ok()) return nullptr;
  }
  if (r.ok() && !r.AtEnd()) {
    c->blendShapeCurves.resize(r.Count(13, "blend-shape curves"));
    for (BlendShapeCurve& curve : c->blendShapeCurves) {
      curve.path = r.String(kMaxKeyBytes);
      curve.blendShape = r.String(kMaxKeyBytes);
      const uint8_t interpolation = r.U8();
      if (interpolation > 1) r.Fail("curve interpolation out of range");
      curve.interpolation = static_cast<CurveInterpolation>(interpolation);
      curve.keys.resize(r.Count(8, "keys"));
      for (FloatKey& k : curve.keys) {
        k.time = r.F32();
        k.value = r.F32();
      }
      if (!r.ok()) return nullptr;
    }
  }
  if (!r.ok()) return nullptr;
  if (const engine::Status valid = c->Validate(); !valid) {
    r.Fail(valid.Error());
    return nullptr;
  }
  return c;
}

Status EncodeController(const AnimatorController& c, ByteWriter& w) {
  w.String(c.defaultState);
  w.U32(static_cast<uint32_t>(c.states.size()));
  for (const AnimatorState& s : c.states) {
    if (s.name.empty()) return Failure{"a state without a name"};
    if (Status named = NamedClip(s.clip, s.name); !named) return named;
    w.String(s.name);
    w.String(s.clip ? s.clip->Name() : std::string());
    w.F32(s.speed);
  }
  return {};
}

std::shared_ptr<Asset> DecodeController(std::string name, ByteReader& r, ReferenceResolver& resolver) {
  auto c = std::make_shared<AnimatorController>(std::move(name));
  c->defaultState = r.String(kMaxKeyBytes);
  c->states.resize(r.Count(12, "states"));
  for (AnimatorState& s : c->states) {
    s.name = r.String(kMaxKeyBytes);
    if (r.ok() && s.name.empty()) r.Fail("a state without a name");
    const std::string clip = r.String(kMaxKeyBytes);
    s.clip = ResolveAs<AnimationClip>(resolver, r, clip, c->Name());
    s.speed = r.F32();
    if (!r.ok()) return nullptr;
  }
  return r.ok() ? c : nullptr;
}

Status EncodeOverride(const AnimatorOverrideController& c, ByteWriter& w) {
  const auto& base = c.runtimeAnimatorController();
  if (base && base->Name().empty()) return Failure{"the base controller has no name to refer to it by"};
  w.String(base ? base->Name() : std::string());
  w.U32(static_cast<uint32_t>(c.Overrides().size()));
  for (const auto& [original, clip] : c.Overrides()) {
    if (Status named = NamedClip(clip, original); !named) return named;
    w.String(original);
    w.String(clip->Name());
  }
  return {};
}

std::shared_ptr<Asset> DecodeOverride(std::string name, ByteReader& r, ReferenceResolver& resolver) {
  auto c = std::make_shared<AnimatorOverrideController>(nullptr, std::move(name));
  const std::string base = r.String(kMaxKeyBytes);
  c->SetRuntimeAnimatorController(ResolveAs<AnimatorController>(resolver, r, base, c->Name()));
  const uint32_t n = r.Count(8, "overrides");
  for (uint32_t i = 0; i < n && r.ok(); ++i) {
    std::string original = r.String(kMaxKeyBytes);
    const std::string clip = r.String(kMaxKeyBytes);
    if (r.ok() && (original.empty() || clip.empty())) r.Fail("an override without a clip name");
    auto replacement = ResolveAs<AnimationClip>(resolver, r, clip, c->Name());
    // A replacement that is not there leaves the original clip playing.
    if (replacement) c->SetClip(original, std::move(replacement));
  }
  return r.ok() ? c : nullptr;
}

}  // namespace engine::bundle
