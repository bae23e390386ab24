#pragma once

namespace tavo_host {
// Registers the dump members "bundles" and "resources": the records of the
// asset bundle manager and of the resource manager.
void RegisterResourceState();
}  // namespace tavo_host
