// The frame's policy, the same for every renderer (private to render): where
// the light's shadow view lies and in which order transparent surfaces blend,
// from the items GatherFrame collected. A backend only uploads and draws.
#pragma once

#include <optional>
#include <vector>

#include "engine/math.h"
#include "render/frame_scene.h"

namespace engine::render {

// The light's orthographic view-projection, fitted around everything that
// casts or receives a shadow (a skinned mesh bounded by its mesh-space box
// carried by every bone); nullopt when the light casts no shadows or nothing
// casts one.
std::optional<Mat4> FitShadowView(const FrameScene& scene);

// Every item, farthest from `cameraPos` first (ties keep the gathered order):
// the order transparent surfaces blend in.
void BackToFront(const FrameScene& scene, const Vec3& cameraPos, std::vector<const RenderItem*>& out);

}  // namespace engine::render
