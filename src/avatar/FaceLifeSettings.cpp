/*
 * Holds the one settings object behind Settings() and replaces it as a whole, except for an
 * invalid timeout.
 */
#include "avatar/FaceLifeSettings.h"

#include <cmath>
#include <string>

#include "frame/ClientLog.h"

namespace tavo::FaceLife {
namespace {

FaceLifeSettings& Current() {
  static FaceLifeSettings s;
  return s;
}

}  // namespace

const FaceLifeSettings& Settings() { return Current(); }

void SetSettings(const FaceLifeSettings& settings) {
  // Taken before the assignment overwrites it: with 0.25 in force, a new 0 or NaN leaves 0.25,
  // while the other fields still change.
  const float keptTimeout = Current().trackingTimeout;
  Current() = settings;
  if (!std::isfinite(settings.trackingTimeout) || settings.trackingTimeout <= 0.0f) {
    ClientLog::Instance().LogError("FaceLife: the tracking timeout must be above 0 seconds; " +
                                   std::to_string(keptTimeout) + " s stays");
    Current().trackingTimeout = keptTimeout;
  }
}

}  // namespace tavo::FaceLife
