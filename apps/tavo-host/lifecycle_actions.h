// The app's lifecycle in scripts: "surface", "context_lost", "pause", "trim".
#pragma once

namespace tavo_host {

void RegisterLifecycleActions();

}  // namespace tavo_host
