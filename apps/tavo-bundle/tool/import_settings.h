// The recipe keys that fit a glTF source to the module's conventions
// (gltf/import_options.h): "scale", "rotation", "up", "forward", "offset"
// and "faceNames", on any asset built from a glTF file's nodes (mesh, template,
// scene, clip).
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "engine/status.h"
#include "gltf/import_options.h"

namespace content {

// The keys above.
inline constexpr const char* kImportKeys[] = {"scale", "rotation", "up", "forward", "offset", "faceNames"};

// The import options an asset's fields ask for, or the reason when a key is
// malformed. `faceNamesByDefault` is the default of "faceNames".
engine::Result<gltf::ImportOptions> ReadImportOptions(const nlohmann::json& fields, bool faceNamesByDefault);

// The turn that brings a model whose up and forward are the given axes
// ("+Y", "-Z", ...), then turned by `eulerDegrees` (about x, then y, then z,
// in glTF's axes), to the module's +Y up and +Z forward, in the engine's
// space; the reason when an axis is not one of the six or the two are not
// perpendicular.
engine::Result<engine::Quat> SourceTurn(const std::string& up, const std::string& forward,
                                        const engine::Vec3& eulerDegrees);

}  // namespace content
