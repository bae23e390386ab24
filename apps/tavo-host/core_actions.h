#pragma once

namespace tavo_host {
// Registers "dump" and "quit".
void RegisterCoreActions();
}  // namespace tavo_host
