// State dumps of tavo-host: {"frame", "state", "scenes"}.
//
// "state" is filled by providers, one per member ("sceneProcess", "bundles",
// ...), registered by the parts of the host that know them; "scenes" lists
// each loaded scene and the keep-across-loads one with every object, depth
// first. Object describers add members such as "mesh" to an object's entry.
#pragma once

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace engine {
class GameObject;
}

namespace tavo_host {

using StateProvider = std::function<nlohmann::json()>;
using ObjectDescriber = std::function<void(const engine::GameObject&, nlohmann::json&)>;

void RegisterStateProvider(const std::string& member, StateProvider provider);
void RegisterObjectDescriber(ObjectDescriber describer);

nlohmann::json BuildDump(int frame);
// Writes the dump; false (and an error line) when the file cannot be written.
bool WriteDump(const std::filesystem::path& path, int frame);

}  // namespace tavo_host
