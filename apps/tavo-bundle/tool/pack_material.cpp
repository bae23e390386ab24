// Material entries, and the materials and textures a template brings along:
// from a glTF material or from a shader alone, with the entry's overrides.
#include "tool/packer_builders.h"

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/assets/shader.h"
#include "engine/assets/texture2d.h"
#include "tool/recipe_fields.h"

namespace content {

using engine::bundle::Compression;
using nlohmann::json;

engine::Result<std::string> Packer::TextureFor(const std::string& source, const gltf::GltfImport& imp, int image,
                                               Compression compression) {
  const SourceIndex key{source, image};
  if (const auto it = texture_names_.find(key); it != texture_names_.end()) return it->second;
  if (const auto it = textures_added_.find(key); it != textures_added_.end()) return it->second;
  const std::string name = imp.ImageName(image);
  const engine::Result<std::shared_ptr<engine::Texture2D>> texture = imp.Texture(image, name);
  if (!texture) {
    std::string why = texture.Error();
    // No KTX2 decoder ships here (nor in Debian 12): say how to get a
    // picture the module can use.
    if (imp.IsCompressedImage(image)) {
      why += "; left out: convert it to PNG or JPEG and point the glTF image at that file, or export the model "
             "with PNG textures (for example `basisu -unpack " +
             name + ".ktx2` writes PNGs; `convert " + name + "_unpacked_rgba_*.png " + name +
             ".png` with Debian's imagemagick keeps one)";
    } else {
      why += "; left out";
    }
    cache_.Note("warning: " + std::filesystem::path(source).filename().string() + ": " + why);
    textures_added_.emplace(key, "");
    return std::string();
  }
  if (engine::Status added = Add(**texture, compression); !added) return added;
  textures_added_.emplace(key, name);
  return name;
}

engine::Result<std::shared_ptr<engine::Material>> Packer::MaterialFromGltf(const std::string& source,
                                                                           const gltf::GltfImport& imp, int index,
                                                                           const std::string& shader,
                                                                           const std::string& name,
                                                                           Compression compression) {
  auto m = std::make_shared<engine::Material>(std::make_shared<engine::Shader>(shader), name);
  if (index < 0) {
    m->SetColor("_BaseColor", engine::Vec4(1.0f));
    m->SetFloat("_Metallic", 1.0f);
    m->SetFloat("_Smoothness", 0.0f);
    return m;
  }
  const gltf::MaterialDescription& d = imp.Material(index);
  for (const auto& [k, v] : d.floats) m->SetFloat(k, v);
  for (const auto& [k, v] : d.colors) m->SetColor(k, v);
  for (const auto& k : d.keywords) m->EnableKeyword(k);
  for (const auto& [property, image] : d.textures) {
    const engine::Result<std::string> texture = TextureFor(source, imp, image, compression);
    if (!texture) return texture.ToStatus();
    if (!texture->empty()) m->SetTexture(property, std::make_shared<engine::Texture2D>(*texture));
  }
  return m;
}

engine::Status Packer::ApplyOverrides(const json& f, engine::Material& m) {
  for (const char* key : {"floats", "colors", "textures"}) {
    if (f.contains(key) && !f[key].is_object()) {
      return engine::Failure{std::string("\"") + key + "\" must be an object"};
    }
  }
  const json floats = f.value("floats", json::object());
  for (const auto& [k, v] : floats.items()) {
    if (!v.is_number() || !std::isfinite(v.get<double>())) {
      return engine::Failure{"float \"" + k + "\" must be a number"};
    }
    m.SetFloat(k, v.get<float>());
  }
  const json colors = f.value("colors", json::object());
  for (const auto& [k, v] : colors.items()) {
    if (!v.is_array() || v.size() < 3 || v.size() > 4) {
      return engine::Failure{"colour \"" + k + "\" must be [r, g, b] or [r, g, b, a]"};
    }
    engine::Vec4 c(1.0f);
    for (size_t i = 0; i < v.size(); ++i) {
      if (!v[i].is_number() || !std::isfinite(v[i].get<double>())) {
        return engine::Failure{"colour \"" + k + "\" must hold numbers"};
      }
      c[static_cast<int>(i)] = v[i].get<float>();
    }
    m.SetColor(k, c);
  }
  const json textures = f.value("textures", json::object());
  for (const auto& [k, v] : textures.items()) {
    if (v.is_null()) {
      m.SetTexture(k, nullptr);
    } else if (v.is_string() && !v.get<std::string>().empty()) {
      m.SetTexture(k, std::make_shared<engine::Texture2D>(v.get<std::string>()));
    } else {
      return engine::Failure{"texture \"" + k + "\" must name a texture entry, or be null"};
    }
  }
  if (f.contains("keywords")) {
    const json& k = f["keywords"];
    if (k.is_array()) {
      for (const json& word : k) {
        if (!word.is_string() || word.get<std::string>().empty()) {
          return engine::Failure{"\"keywords\" must list keyword names"};
        }
        m.EnableKeyword(word.get<std::string>());
      }
    } else if (k.is_object()) {
      for (const auto& [word, on] : k.items()) {
        if (!on.is_boolean()) {
          return engine::Failure{"keyword \"" + word + "\" must be true or false"};
        }
        m.SetKeyword(word, on.get<bool>());
      }
    } else {
      return engine::Failure{"\"keywords\" must be a list or an object of flags"};
    }
  }
  return {};
}

engine::Status Packer::BuildMaterial(const AssetSpec& desc) {
  const json& f = desc.fields;
  std::string shader;
  if (engine::Status read = ReadString(f, "shader", shader); !read) return read;
  std::shared_ptr<engine::Material> m;
  if (f.contains("material")) {
    if (desc.source.empty()) {
      return engine::Failure{"\"material\" needs a glTF \"source\""};
    }
    const engine::Result<const gltf::GltfImport*> imp = Gltf(desc.source, nullptr);
    if (!imp) return imp.ToStatus();
    const engine::Result<int> index = PickMaterial(**imp, f);
    if (!index) return index.ToStatus();
    engine::Result<std::shared_ptr<engine::Material>> made = MaterialFromGltf(
        desc.source, **imp, *index, shader, material_names_.at({desc.source, *index}), desc.compression);
    if (!made) return made.ToStatus();
    m = std::move(*made);
    if (!desc.name.empty()) m->SetName(desc.name);
    materials_added_.insert({desc.source, *index});
  } else {
    if (desc.name.empty()) {
      return engine::Failure{"needs a \"name\""};
    }
    m = std::make_shared<engine::Material>(std::make_shared<engine::Shader>(shader), desc.name);
  }
  if (engine::Status applied = ApplyOverrides(f, *m); !applied) return applied;
  return Add(*m, desc.compression);
}

}  // namespace content
