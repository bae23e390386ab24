#include "engine/assets/text_asset.h"

namespace engine {

TextAsset::TextAsset(std::string name, std::string bytes) : Asset(std::move(name)), bytes_(std::move(bytes)) {}

std::shared_ptr<TextAsset> TextAsset::Copy() const { return std::make_shared<TextAsset>(Name(), bytes_); }

}  // namespace engine
