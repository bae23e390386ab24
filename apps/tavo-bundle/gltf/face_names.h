// The ARKit expression set under its common spellings, and the names face
// driving looks for.
//
// ARKit heads come with "eyeBlinkLeft" (Apple), "eyeBlink_L" (Maya and most
// rigs), "EyeBlinkLeft" (Live Link), often with the mesh or blend-shape node
// as a prefix ("head.eyeBlinkLeft", "blendShape1.eyeBlink_L",
// "Face|EyeBlinkLeft", "Head_eyeBlinkLeft"). Face driving reads 51 of the 52
// shapes, each as "blendShape1." + its own spelling (eyeBlink_L, mouthSmile_R,
// jawOpen, ...); tongueOut is not driven and keeps its name.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace content::gltf {

// The prefix of every face-driving shape name.
inline constexpr std::string_view kFaceShapePrefix = "blendShape1.";

// The 51 expressions of the host's weight vector, in its order.
const std::array<std::string_view, 51>& FaceExpressionNames();

// The module's spelling of the ARKit expression `shape` names, in any of the
// spellings above ("eyeBlink_L" for "Head_EyeBlinkLeft"); "tongueOut" for the
// tongue; nothing for a name outside the set.
std::optional<std::string> ArkitExpression(std::string_view shape);

// The name face driving finds an expression shape under: "blendShape1." +
// the module's spelling for the 51 driven ones; nothing for any other shape
// (tongueOut and names outside the set keep theirs).
std::optional<std::string> FaceShapeName(std::string_view shape);

}  // namespace content::gltf
