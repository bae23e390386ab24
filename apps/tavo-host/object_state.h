#pragma once

namespace tavo_host {
// Adds to each object of a dump, where it has them: "mesh" ({"name",
// "vertexCount", "blendShapeCount"}, from its skinned mesh renderer or mesh
// filter), "materials" (the renderer's material names), "blendShapes" (shape
// name -> weight, non-zero weights only) and "animatorState" (the state its
// animator plays, "" for none).
void RegisterObjectState();
}  // namespace tavo_host
