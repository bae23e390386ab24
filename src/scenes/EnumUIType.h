// The kinds of panel the panel manager opens, one panel of each at a time.
#pragma once

#include <cstdint>

namespace tavo {

enum class EnumUIType : int32_t {
  LOADING = 1,  // the loading panel of a scene switch
  CREATEPLAYER = 2,  // the creator's confirm and cancel buttons
  CHATROOM = 3,  // the chat room's panel (mute button)
};

}  // namespace tavo
