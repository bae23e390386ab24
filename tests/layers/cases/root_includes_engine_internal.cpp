// The module's top layer including a header private to the engine: refused.
#include "engine/scene_internal.h"
