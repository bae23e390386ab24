#include "engine/assets/material.h"

namespace engine {

Material::Material(std::shared_ptr<Shader> shader, std::string name)
    : Asset(std::move(name)), shader_(std::move(shader)) {}

void Material::SetFloat(std::string_view name, float value) { floats_.insert_or_assign(std::string(name), value); }

float Material::GetFloat(std::string_view name) const {
  auto it = floats_.find(name);
  return it == floats_.end() ? 0.0f : it->second;
}

bool Material::HasFloat(std::string_view name) const { return floats_.find(name) != floats_.end(); }

void Material::SetColor(std::string_view name, const Vec4& value) {
  colors_.insert_or_assign(std::string(name), value);
}

Vec4 Material::GetColor(std::string_view name) const {
  auto it = colors_.find(name);
  return it == colors_.end() ? Vec4(1.0f) : it->second;
}

bool Material::HasColor(std::string_view name) const { return colors_.find(name) != colors_.end(); }

void Material::SetTexture(std::string_view name, std::shared_ptr<Texture2D> texture) {
  textures_.insert_or_assign(std::string(name), std::move(texture));
}

std::shared_ptr<Texture2D> Material::GetTexture(std::string_view name) const {
  auto it = textures_.find(name);
  return it == textures_.end() ? nullptr : it->second;
}

bool Material::HasTexture(std::string_view name) const { return textures_.find(name) != textures_.end(); }

bool Material::HasProperty(std::string_view name) const {
  return HasFloat(name) || HasColor(name) || HasTexture(name);
}

void Material::EnableKeyword(std::string_view keyword) { keywords_.emplace(keyword); }

void Material::DisableKeyword(std::string_view keyword) {
  auto it = keywords_.find(keyword);
  if (it != keywords_.end()) keywords_.erase(it);
}

bool Material::IsKeywordEnabled(std::string_view keyword) const { return keywords_.find(keyword) != keywords_.end(); }

void Material::CopyPropertiesFromMaterial(const Material& other) {
  if (&other == this) return;
  floats_ = other.floats_;
  colors_ = other.colors_;
  textures_ = other.textures_;
  keywords_ = other.keywords_;
}

std::shared_ptr<Material> Material::Copy() const {
  auto m = std::make_shared<Material>(shader_, Name());
  m->CopyPropertiesFromMaterial(*this);
  return m;
}

}  // namespace engine
