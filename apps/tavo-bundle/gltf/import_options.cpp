#include "gltf/import_options.h"

#include <cstdio>

namespace content::gltf {

bool ImportOptions::Identity() const {
  return scale == 1.0f && rotation == engine::Quat(1.0f, 0.0f, 0.0f, 0.0f) && offset == engine::Vec3(0.0f);
}

std::string ImportOptions::Key() const {
  char text[240];
  std::snprintf(text, sizeof text, "%.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %d %d %d", static_cast<double>(scale),
                static_cast<double>(rotation.w), static_cast<double>(rotation.x), static_cast<double>(rotation.y),
                static_cast<double>(rotation.z), static_cast<double>(offset.x), static_cast<double>(offset.y),
                static_cast<double>(offset.z), facingGiven ? 1 : 0, faceNames ? 1 : 0,
                humanoidNames ? 1 : 0);
  return text;
}

}  // namespace content::gltf
