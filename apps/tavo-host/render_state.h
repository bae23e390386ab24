#pragma once

namespace tavo_host {
// Registers the dump member "gpu": what the last frame drawn asked of the GPU
// (glCalls, drawCalls, uniformCalls, uniformsSkipped, programBinds,
// programBindsSkipped, textureBinds, textureBindsSkipped, bytesUploaded,
// targetBytesWritten, targetBytesRead: the estimated render-target traffic);
// zeros with `--render none`.
void RegisterRenderState();
}  // namespace tavo_host
