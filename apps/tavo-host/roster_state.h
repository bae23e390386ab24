#pragma once

namespace tavo_host {
// Registers the dump member "roster": the chat room's records.
void RegisterRosterState();
}  // namespace tavo_host
