/*
 * Fills an AvatarRes from JSON text through its JsonMembers list, or passes on the reader's
 * failure.
 */
#include "avatar/AvatarRes.h"

#include "engine/json/read.h"

namespace tavo {

engine::Result<AvatarRes> ParseAvatarRes(std::string_view text) {
  AvatarRes out;
  if (engine::Status read = engine::json::Read(text, out); !read) return read;
  return out;
}

}  // namespace tavo
