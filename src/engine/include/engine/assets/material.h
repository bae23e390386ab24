// Materials: a shader and named properties (floats, colours, textures) with
// shader keywords switched on or off.
//
// Property names are the shader's ("_BaseColor", "_BumpScale"); a material
// may hold properties its shader does not use. Textures and the shader are
// shared assets; copying a material copies the property tables, not them.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "engine/assets/asset.h"
#include "engine/assets/shader.h"
#include "engine/assets/texture2d.h"
#include "engine/math.h"

namespace engine {

class Material final : public Asset {
  ENGINE_ASSET(Material)

 public:
  // The texture and colour properties the "main" accessors stand for.
  static constexpr std::string_view kMainTexture = "_BaseMap";
  static constexpr std::string_view kMainColor = "_BaseColor";

  explicit Material(std::shared_ptr<Shader> shader = nullptr, std::string name = {});

  const std::shared_ptr<Shader>& shader() const { return shader_; }
  void SetShader(std::shared_ptr<Shader> shader) { shader_ = std::move(shader); }

  void SetFloat(std::string_view name, float value);
  // The value, or 0 when the material has no such float.
  float GetFloat(std::string_view name) const;
  bool HasFloat(std::string_view name) const;

  // Colours are RGBA, linear, 0..1 (HDR values may exceed 1).
  void SetColor(std::string_view name, const Vec4& value);
  // The value, or opaque white when the material has no such colour.
  Vec4 GetColor(std::string_view name) const;
  bool HasColor(std::string_view name) const;

  // A null texture is a property that is set to "none".
  void SetTexture(std::string_view name, std::shared_ptr<Texture2D> texture);
  std::shared_ptr<Texture2D> GetTexture(std::string_view name) const;
  bool HasTexture(std::string_view name) const;

  std::shared_ptr<Texture2D> mainTexture() const { return GetTexture(kMainTexture); }
  void SetMainTexture(std::shared_ptr<Texture2D> texture) { SetTexture(kMainTexture, std::move(texture)); }

  // True when the material has any property of this name.
  bool HasProperty(std::string_view name) const;

  void EnableKeyword(std::string_view keyword);
  void DisableKeyword(std::string_view keyword);
  void SetKeyword(std::string_view keyword, bool on) { on ? EnableKeyword(keyword) : DisableKeyword(keyword); }
  bool IsKeywordEnabled(std::string_view keyword) const;

  // Replaces every property and keyword of this material by `other`'s; the
  // shader and the name stay.
  void CopyPropertiesFromMaterial(const Material& other);

  const std::map<std::string, float, std::less<>>& Floats() const { return floats_; }
  const std::map<std::string, Vec4, std::less<>>& Colors() const { return colors_; }
  const std::map<std::string, std::shared_ptr<Texture2D>, std::less<>>& Textures() const { return textures_; }
  // The enabled keywords, sorted.
  const std::set<std::string, std::less<>>& Keywords() const { return keywords_; }

  std::shared_ptr<Material> Copy() const;
  std::shared_ptr<Asset> Clone() const override { return Copy(); }

 private:
  std::shared_ptr<Shader> shader_;
  std::map<std::string, float, std::less<>> floats_;
  std::map<std::string, Vec4, std::less<>> colors_;
  std::map<std::string, std::shared_ptr<Texture2D>, std::less<>> textures_;
  std::set<std::string, std::less<>> keywords_;
};

}  // namespace engine
