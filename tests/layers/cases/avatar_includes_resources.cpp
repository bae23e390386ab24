// A file of the avatar layer including a layer below it: compiles.
#include "resources/ResourceMgr.h"

void AvatarRunsTheResourceLoader() { tavo::ResourceMgr::Instance().Update(); }
