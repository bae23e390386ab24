// A file of the core layer including the resource loaders above it: refused.
#include "resources/AssetBundleManager.h"
