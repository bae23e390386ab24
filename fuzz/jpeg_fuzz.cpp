// libFuzzer target for JPEG decoding (libjpeg-turbo under the texture loader).
// Inputs that do not start with a JPEG marker go to the PNG target.
#include "image_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF) return 0;
  tavo::fuzz::DecodePicture(data, size);
  return 0;
}
