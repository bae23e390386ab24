// The two single-avatar viewers stand their avatar on a scene anchor by sex
// and drive it the same way; what they share.
#pragma once

#include <cstdint>

#include "engine/game_object.h"

namespace tavo {

class CatchFace;

// Stands the model on "avaterfemale" when `sex` is 2, else on "avatermale",
// with zero local position and angles; an error line when the anchor is
// missing (the model stays where it is). Then adds a CatchFace (its own life
// seeded with the user's id) and a Player to it and starts the idle clip for
// `sex`; returns the face.
CatchFace* SetUpViewerModel(engine::GameObject* model, int32_t sex);

}  // namespace tavo
