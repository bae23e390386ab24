// What a tavo-host run knows while it runs a script: its options and where
// actions write their files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "avatar/FaceLifeSettings.h"

namespace tavo_host {

struct HostOptions {
  std::filesystem::path content;  // absolute app package root
  std::string script;             // file path, "-" for stdin, empty for none
  int frames = 60;                // frames run after the script's last line
  std::filesystem::path out;      // where relative action paths land
  int width = 720;
  int height = 1280;
  bool render = true;             // --render gl (default) or none
  // --blend-shapes cpu or gpu; unset: the renderer decides (BlendShapeMode::Auto).
  std::optional<bool> gpuBlendShapes;
  bool realtime = false;
  bool logInfo = false;
  std::string logFile;
  std::string cacheFolder;  // --cache: the download cache's folder (empty: none)
  uint64_t cacheMaxBytes = uint64_t{256} << 20;  // --cache-max-bytes
  // --texture-budget PER,TOTAL (MiB; 0: no bound)
  uint64_t texturePerMiB = 64;
  uint64_t textureTotalMiB = 1024;
  // The living faces: --no-smoothing, --no-tracking-lost, --no-idle-life,
  // --no-speaking-mouth, --no-face-life (all four), --tracking-timeout MS.
  tavo::FaceLifeSettings faceLife;
};

struct HostContext {
  HostOptions options;
  bool quitRequested = false;

  // An action's path: absolute as given, else relative to --out.
  std::filesystem::path Resolve(const std::string& path) const {
    std::filesystem::path p(path);
    return p.is_absolute() ? p : options.out / p;
  }
};

}  // namespace tavo_host
