// libFuzzer target for PNG decoding (libspng under the texture loader).
// Inputs that do not start with the PNG signature go to the JPEG target.
#include <cstring>

#include "image_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (size < 8 || std::memcmp(data, kSignature, 8) != 0) return 0;
  tavo::fuzz::DecodePicture(data, size);
  return 0;
}
