#pragma once

namespace tavo_host {
// Registers the input actions "touch", "tap" and "drag". Positions are pixels
// of --size with the origin at the top-left corner, as a phone reports them
// (the module reads them bottom-up). One finger (id 0). A tap is down before
// frame N and up before N+1; a drag of k frames is down at "from" before
// frame N, moves in k equal steps before frames N+1 .. N+k and is up at "to"
// before N+k+1. Call before the module starts.
void RegisterInputActions();
}  // namespace tavo_host
