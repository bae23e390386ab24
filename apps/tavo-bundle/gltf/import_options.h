// How a glTF document is fitted to the module's conventions while it is
// imported: a uniform scale and a turn (units and axes of the exporting tool),
// and the face-driving names for ARKit expression shapes.
//
// The scale and turn are baked into everything the import gives: node
// transforms (the turn on the root nodes, the scale on every translation),
// mesh vertices and morph deltas, bind poses and clip keys, so the runtime
// sees a model already in metres, +Y up and facing +Z. A VRM 0.x model faces
// -Z; unless told which way the model faces, its import turns it about +Y.
#pragma once

#include <string>

#include "engine/math.h"

namespace content::gltf {

struct ImportOptions {
  // Metres per source unit.
  float scale = 1.0f;
  // The turn in the engine's space, applied before the scale.
  engine::Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  // A shift in metres (engine space), after the turn and the scale.
  engine::Vec3 offset{0.0f};
  // True when the recipe said which way the model faces (or how to turn it):
  // the VRM 0.x turn is then left to it.
  bool facingGiven = false;
  // Recognised ARKit expression shapes take the face-driving names
  // ("blendShape1." + the module's spelling), in meshes and clips alike.
  bool faceNames = false;
  // A VRM model's humanoid bones take the module's skeleton names (Hips,
  // Spine, Spine1, Spine2, Neck, Head, LeftArm, ...; the hips' parent
  // "root"), which the seat and pose clips and face driving find.
  bool humanoidNames = false;

  // True when importing with these options changes nothing.
  bool Identity() const;
  // Tells option sets apart (a cache key).
  std::string Key() const;
};

}  // namespace content::gltf
