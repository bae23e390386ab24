// A file of the avatar layer including the chat room above it: refused.
#include "chatroom/ChatRoomMgr.h"
