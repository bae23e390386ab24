#include "avatar/FaceValues.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "avatar/CatchFace.h"

namespace tavo {
namespace {

void Name(std::string& out, const std::string& what, float value) {
  char number[32];
  std::snprintf(number, sizeof number, "%g", static_cast<double>(value));
  if (!out.empty()) out += ", ";
  out += what + " = " + number;
}

}  // namespace

bool UsableFaceAngle(float radians) { return std::isfinite(radians) && std::abs(radians) <= kMaxFaceAngle; }

bool UsableFaceWeight(float weight) { return std::isfinite(weight * 100.0f); }

std::string UnusableFaceValues(const CatchFaceData& record) {
  std::string out;
  const size_t angles = std::min<size_t>(record.eulerAngles.size(), 3);
  for (size_t a = 0; a < angles; ++a) {
    if (!UsableFaceAngle(record.eulerAngles[a])) Name(out, "eulerAngles[" + std::to_string(a) + "]", record.eulerAngles[a]);
  }
  const size_t weights = std::min(record.blendShapes.size(), CatchFace::kWeightCount);
  for (size_t i = 0; i < weights; ++i) {
    if (!UsableFaceWeight(record.blendShapes[i])) {
      Name(out, "blendShapes[" + std::to_string(i) + "] " + std::string(CatchFace::m_bsNameAll[i]), record.blendShapes[i]);
    }
  }
  return out;
}

}  // namespace tavo
