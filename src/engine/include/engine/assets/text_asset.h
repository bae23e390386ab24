// Text assets: bytes held as they were packed (usually UTF-8 text or JSON).
#pragma once

#include <memory>
#include <string>

#include "engine/assets/asset.h"

namespace engine {

class TextAsset final : public Asset {
  ENGINE_ASSET(TextAsset)

 public:
  explicit TextAsset(std::string name = {}, std::string bytes = {});

  // The content as stored; any bytes, no terminator added.
  const std::string& text() const { return bytes_; }
  const std::string& bytes() const { return bytes_; }
  void SetText(std::string bytes) { bytes_ = std::move(bytes); }

  std::shared_ptr<TextAsset> Copy() const;
  std::shared_ptr<Asset> Clone() const override { return Copy(); }

 private:
  std::string bytes_;
};

}  // namespace engine
