// The renderer in state dumps.
#include "render_state.h"

#include "dump.h"
#include "engine/render/graphics.h"

namespace tavo_host {

// The provider captures nothing and asks for the current renderer each time it runs, so it can be
// registered before a renderer exists and keeps no pointer to one that is later replaced.
void RegisterRenderState() {
  RegisterStateProvider("gpu", [] {
    const engine::render::Renderer* r = engine::render::Graphics::Current();
    // With no current renderer, empty counters take its place, so the object has the same keys
    // either way.
    const engine::render::FrameCounters c = r != nullptr ? r->LastFrameCounters() : engine::render::FrameCounters{};
    return nlohmann::json{{"glCalls", c.glCalls},
                          {"drawCalls", c.drawCalls},
                          {"uniformCalls", c.uniformCalls},
                          {"uniformsSkipped", c.uniformsSkipped},
                          {"programBinds", c.programBinds},
                          {"programBindsSkipped", c.programBindsSkipped},
                          {"textureBinds", c.textureBinds},
                          {"textureBindsSkipped", c.textureBindsSkipped},
                          {"bytesUploaded", c.bytesUploaded},
                          {"targetBytesWritten", c.targetBytesWritten},
                          {"targetBytesRead", c.targetBytesRead}};
  });
}

}  // namespace tavo_host
