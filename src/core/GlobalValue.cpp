/*
 * Looks names up by a linear, case-sensitive search for the whole name: "chest01" is not found.
 */
#include "core/GlobalValue.h"

#include <algorithm>

namespace tavo::GlobalValue {

bool AvatarMeshCombineHideMap(std::string_view pieceName) {
  return std::find(AvatarMeshCombineHideNames.begin(), AvatarMeshCombineHideNames.end(), pieceName) !=
         AvatarMeshCombineHideNames.end();
}

}  // namespace tavo::GlobalValue
