#include "engine/check.h"

#include <cstdlib>
#include <string>

namespace engine::detail {

void AssertFailed(const char* condition, std::string_view message, const char* file, int line) {
  std::string text = "assertion failed: ";
  text += condition;
  text += " (";
  text += message;
  text += ") at ";
  text += file;
  text += ":" + std::to_string(line);
  Log::Error(text);
  std::abort();
}

}  // namespace engine::detail
