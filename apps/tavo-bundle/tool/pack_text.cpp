// Text entries: the entry's own text or a file's bytes.
#include "tool/packer_builders.h"

#include <string>
#include <utility>

#include "engine/assets/text_asset.h"
#include "tool/recipe_fields.h"

namespace content {

engine::Status Packer::BuildText(const AssetSpec& desc) {
  std::string bytes;
  if (desc.fields.contains("text")) {
    if (!desc.fields["text"].is_string()) {
      return engine::Failure{"\"text\" must be a string"};
    }
    bytes = desc.fields["text"].get<std::string>();
  } else {
    const auto file = cache_.Bytes(desc.source);
    if (!file) {
      return engine::Failure{"'" + desc.source + "' " + file.Error()};
    }
    bytes.assign(file->begin(), file->end());
  }
  const std::string name = !desc.name.empty() ? desc.name : Stem(desc.source);
  if (name.empty()) {
    return engine::Failure{"needs a \"name\""};
  }
  return Add(engine::TextAsset(name, std::move(bytes)), desc.compression);
}

}  // namespace content
