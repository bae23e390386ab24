// The module clock, the surface and memory in state dumps.
#pragma once

namespace tavo_host {

void RegisterLifecycleState();

}  // namespace tavo_host
