// The recipe keys that fit a glTF source to the module's conventions
// (gltf/import_options.h): "scale", "rotation", "up", "forward", "offset"
// and "faceNames", on any asset built from a glTF file's nodes (mesh, template,
// scene, clip).
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "gltf/import_options.h"

namespace content {

// The keys above.
inline constexpr const char* kImportKeys[] = {"scale", "rotation", "up", "forward", "offset", "faceNames"};

// The import options an asset's fields ask for; false with the reason when a
// key is malformed. `faceNamesByDefault` is the default of "faceNames".
bool ReadImportOptions(const nlohmann::json& fields, bool faceNamesByDefault, gltf::ImportOptions& out,
                       std::string& error);

// The turn that brings a model whose up and forward are the given axes
// ("+Y", "-Z", ...), then turned by `eulerDegrees` (about x, then y, then z,
// in glTF's axes), to the module's +Y up and +Z forward, in the engine's
// space. False with the reason when an axis is not one of the six or the two
// are not perpendicular.
bool SourceTurn(const std::string& up, const std::string& forward, const engine::Vec3& eulerDegrees,
                engine::Quat& out, std::string& error);

}  // namespace content
