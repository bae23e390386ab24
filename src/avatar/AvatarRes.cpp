#include "avatar/AvatarRes.h"

#include "engine/json/read.h"

namespace tavo {

bool ParseAvatarRes(std::string_view text, AvatarRes& out, std::string& error) {
  return engine::json::Read(text, out, error);
}

}  // namespace tavo
