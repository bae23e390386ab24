#include "engine/assets/decode_budget.h"

#include <algorithm>
#include <atomic>
#include <limits>

namespace engine {
namespace {

std::atomic<int64_t>& Held() {
  static std::atomic<int64_t> held{0};
  return held;
}

}  // namespace

DecodeBudget& CurrentDecodeBudget() {
  static DecodeBudget budget;
  return budget;
}

uint64_t DecodedTextureBytes() {
  const int64_t held = Held().load(std::memory_order_relaxed);
  return held > 0 ? static_cast<uint64_t>(held) : 0;
}

void CountDecodedTextureBytes(int64_t change) { Held().fetch_add(change, std::memory_order_relaxed); }

uint64_t DecodeBudgetRoom(const DecodeBudget& budget) {
  uint64_t room = std::numeric_limits<uint64_t>::max();
  if (budget.perTextureBytes != 0) room = budget.perTextureBytes;
  if (budget.totalBytes != 0) room = std::min(room, budget.totalBytes - std::min(DecodedTextureBytes(), budget.totalBytes));
  return room;
}

Status CheckDecodeBudget(std::string_view name, uint64_t bytes, const DecodeBudget& budget) {
  const std::string what = "texture '" + std::string(name) + "' decodes to " + std::to_string(bytes) + " bytes";
  if (budget.perTextureBytes != 0 && bytes > budget.perTextureBytes) {
    return Failure{what + ", over the budget of " + std::to_string(budget.perTextureBytes) + " bytes a texture"};
  }
  const uint64_t held = DecodedTextureBytes();
  if (budget.totalBytes != 0 && bytes > budget.totalBytes - std::min(held, budget.totalBytes)) {
    return Failure{what + ", with " + std::to_string(held) + " bytes of textures held: over the budget of " +
                   std::to_string(budget.totalBytes) + " bytes in all"};
  }
  return {};
}

}  // namespace engine
