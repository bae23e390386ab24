// The parameter record passed with load callbacks. A caller fills what it
// needs; the callback reads it back unchanged.
#pragma once

#include <cstdint>
#include <string>

namespace tavo {

struct ParamData {
  int32_t iParam = 0;
  int32_t iParam2 = 0;
  float fParam = 0.0f;
  float fParam2 = 0.0f;
  bool bParam = false;
  bool bParam2 = false;
  bool bParam3 = false;
  bool bParam4 = false;
  std::string sParam;
};

}  // namespace tavo
