#pragma once

namespace tavo_host {
// Puts the desktop transport in place of the host's Java side and registers
// the script actions "send" and "face". Every text the module sends is printed
// on stdout as {"frame":N,"sent":"<text>"}, every other call on the host's
// messenger class as {"frame":N,"call":"<method>"}. Call before the module starts.
void RegisterLinkActions();
}  // namespace tavo_host
