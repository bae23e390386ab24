// The per-type halves of asset_codec.cpp.
#pragma once

#include <memory>
#include <string>

#include "asset_codec.h"
#include "binary_io.h"
#include "engine/assets/animation_clip.h"
#include "engine/assets/animator_controller.h"
#include "engine/assets/material.h"
#include "engine/assets/mesh.h"
#include "engine/assets/template.h"
#include "engine/assets/text_asset.h"

namespace engine::bundle {

// Longest property, path, state or bundle name inside a payload.
inline constexpr uint32_t kMaxKeyBytes = 4096;

void EncodeMesh(const Mesh& m, ByteWriter& w);
std::shared_ptr<Asset> DecodeMesh(std::string name, ByteReader& r);

// Material, shader, texture, text.
Status EncodeMaterial(const Material& m, ByteWriter& w);
std::shared_ptr<Asset> DecodeMaterial(std::string name, ByteReader& r, ReferenceResolver& resolver);
void EncodeShader(const Shader& s, ByteWriter& w);
std::shared_ptr<Asset> DecodeShader(std::string name, ByteReader& r);
void EncodeTexture(const Texture2D& t, ByteWriter& w);
std::shared_ptr<Asset> DecodeTexture(std::string name, ByteReader& r);

// Clips, controllers, override controllers.
void EncodeClip(const AnimationClip& c, ByteWriter& w);
std::shared_ptr<Asset> DecodeClip(std::string name, ByteReader& r);
Status EncodeController(const AnimatorController& c, ByteWriter& w);
std::shared_ptr<Asset> DecodeController(std::string name, ByteReader& r, ReferenceResolver& resolver);
Status EncodeOverride(const AnimatorOverrideController& c, ByteWriter& w);
std::shared_ptr<Asset> DecodeOverride(std::string name, ByteReader& r, ReferenceResolver& resolver);

Status EncodeTemplate(const Template& t, ByteWriter& w);
std::shared_ptr<Asset> DecodeTemplate(std::string name, AssetType type, ByteReader& r, ReferenceResolver& resolver);

void EncodeManifest(const Manifest& m, ByteWriter& w);
std::shared_ptr<Asset> DecodeManifest(std::string name, ByteReader& r);

// Resolves a reference of a payload. A missing asset is nullptr (the resolver
// has said so); an entry that failed marks the reader failed.
template <class T>
std::shared_ptr<T> ResolveAs(ReferenceResolver& resolver, ByteReader& r, const std::string& name,
                             std::string_view referrer) {
  if (name.empty() || !r.ok()) return nullptr;
  ReferenceResolver::Result res = resolver.Resolve(name, T::kType, referrer);
  if (res.failed) {
    r.Fail("referenced " + std::string(AssetTypeName(T::kType)) + " '" + name + "' failed to load");
    return nullptr;
  }
  return AssetCast<T>(res.asset);
}

}  // namespace engine::bundle
