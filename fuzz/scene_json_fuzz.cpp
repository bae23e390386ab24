// libFuzzer target for scene.json: any bytes are read as a scene description,
// and the names it gives are checked as the scene switcher checks them before
// they become bundle and file names.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "scenes/SceneRes.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tavo::fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const engine::Result<tavo::SceneRes> parsed = tavo::ParseSceneRes(text);
  if (!parsed) return 0;
  const tavo::SceneRes& res = *parsed;
  for (const std::string* name : {&res.szName, &res.szBundleName, &res.szShaderBundleName,
                                  &res.szAnimationBundleName}) {
    // A name that passes is one plain file name.
    if (tavo::CheckBundleName(*name) && (name->find('/') != std::string::npos || *name == ".." ||
                            name->find('\0') != std::string::npos)) {
      __builtin_trap();
    }
  }
  return 0;
}
