// The frame's policy, the same for every renderer (private to render): where
// each item lies, what each view draws (culled to its view volume, the
// transparent surfaces in blending order) and where the light's shadow view
// lies, from the items GatherFrame collected. A backend only uploads and draws.
#pragma once

#include <optional>
#include <vector>

#include "engine/math.h"
#include "render/frame_scene.h"

namespace engine::render {

// Fills each item's world box (RenderItem::bounds): its mesh's box moved by
// the blend-shape frames its weights use (each frame's delta box times its
// factor), then placed by the item's transform, or for a skinned item the
// union of that box placed by every bone (a vertex blended between bones
// lies between where each of them would put it). Never smaller than what is
// drawn; an item whose mesh cannot be drawn is left unbounded.
void BoundItems(FrameScene& scene);

// Whether the item is drawn as its mesh rests, placed by its transform
// alone: no bones and no blend-shape weights move its vertices from frame to
// frame. Its shadow changes only when its mesh or transform does (the shadow
// pass keeps such casters' depth from frame to frame).
bool HoldsStill(const RenderItem& item);

// The light's orthographic view-projection, fitted around everything that
// casts or receives a shadow (the items' world boxes), whether a camera sees
// it or not; nullopt when the light casts no shadows or nothing casts one.
// Where items hold still, the view is fitted to their box, grown to hold the
// moving items' box snapped outward to a sixteenth of the still box's
// largest side: moving items that stay inside that grown box (avatars on
// their seats) leave the view as it is from frame to frame.
std::optional<Mat4> FitShadowView(const FrameScene& scene);

// True when some of `box` may lie inside the view volume of `viewProj`
// (false only when the whole box is outside one of its six planes).
bool MayBeInView(const Bounds& box, const Mat4& viewProj);

// What one view draws: the bounded items whose box may be in view, in the
// gathered order (the opaque pass), and the same items farthest from the
// camera first, ties in the gathered order (the order transparent surfaces
// blend in). Items out of view are left out of both; they still cast
// shadows (the shadow pass draws every caster).
struct ViewDrawList {
  std::vector<const RenderItem*> inView;
  std::vector<const RenderItem*> backToFront;
};
void BuildViewDrawList(const FrameScene& scene, const Mat4& viewProj, const Vec3& cameraPos, ViewDrawList& out);

}  // namespace engine::render
