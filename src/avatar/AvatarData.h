// The resolved description of one avatar: where its base model, parts and
// material come from and where its textures lie. Every field may be empty.
#pragma once

#include <string>

namespace tavo {

struct AvatarData {
  // Resource name, bundle name and bundle folder of each part.
  std::string _baseModelName;
  std::string _baseModelABName;
  std::string _baseModelABFolderPath;
  std::string _hairName;
  std::string _hairABName;
  std::string _hairABFolderPath;
  std::string _clothName;
  std::string _clothABName;
  std::string _clothABFolderPath;
  std::string _glassesName;
  std::string _glassesABName;
  std::string _glassesABFolderPath;
  // The material put on the cloth part.
  std::string _materialName;
  std::string _materialABName;
  std::string _materialABFolderPath;
  // File paths (or file URLs) of the face and body texture images.
  std::string _faceTexturePath;
  std::string _bodyTexturePath;
  // The folder both lie in (their names come from its avatarParts.json).
  std::string _textureFolderPath;
};

}  // namespace tavo
