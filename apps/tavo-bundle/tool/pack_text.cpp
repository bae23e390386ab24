// Text entries: the entry's own text or a file's bytes.
#include "tool/packer_builders.h"

#include <string>
#include <utility>

#include "engine/assets/text_asset.h"
#include "tool/recipe_fields.h"

namespace content {

bool Packer::BuildText(const AssetSpec& desc, std::string& error) {
  std::string bytes;
  if (desc.fields.contains("text")) {
    if (!desc.fields["text"].is_string()) {
      error = "\"text\" must be a string";
      return false;
    }
    bytes = desc.fields["text"].get<std::string>();
  } else {
    const auto file = cache_.Bytes(desc.source);
    if (!file) {
      error = "'" + desc.source + "' " + file.Error();
      return false;
    }
    bytes.assign(file->begin(), file->end());
  }
  const std::string name = !desc.name.empty() ? desc.name : Stem(desc.source);
  if (name.empty()) {
    error = "needs a \"name\"";
    return false;
  }
  return Add(engine::TextAsset(name, std::move(bytes)), desc.compression, error);
}

}  // namespace content
