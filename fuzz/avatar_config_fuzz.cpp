// libFuzzer target for config.json: any bytes are read as an avatar's face
// shape, then turned into the bone triples and weight table the face shaping
// applies.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "avatar/AvatarShape.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tavo::fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const engine::Result<tavo::AvatarShape> parsed = tavo::ParseAvatarShape(text);
  if (!parsed) return 0;
  const tavo::AvatarShape& shape = *parsed;
  float sum = 0;
  for (const auto& triple : shape.joint_rotation.Triples()) sum += triple[0] + triple[1] + triple[2];
  for (const auto& triple : shape.joint_offset.Triples()) sum += triple[0] + triple[1] + triple[2];
  for (float w : shape.blend_shapes.Weights()) sum += w;
  volatile float keep = sum;
  (void)keep;
  return 0;
}
