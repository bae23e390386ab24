// One resource record of the resource manager, shared by every requester of
// the name. Private to src/resources.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "resources/ResourceMgr.h"

namespace tavo {

struct ResourceObject {
  // A waiting callback with the ParamData given with it.
  struct Waiting {
    FinishLoadObjectHandler handler;
    std::optional<ParamData> paramData;
  };

  // The resource name, also its key.
  std::string _name;
  // Type code of the first request.
  int32_t _intType = 0;
  // The bundle that holds it and where that comes from (empty: the package).
  std::string _abName;
  std::string _abFolderPath;
  // Hand-outs not yet given back.
  int32_t _refCount = 0;
  // Waiting callbacks, in request order, each with its own ParamData.
  std::vector<Waiting> _actionList;
  // The resource taken out of the bundle (not for scene and bundle types).
  std::shared_ptr<engine::Asset> _res;
  // While the textures it was taken with decode on workers: the ticket they
  // are done with (engine::AssetBundle::TextureDecodesDone); the record
  // stays loading until then.
  uint64_t _textureTicket = 0;
  // Frames to wait before the waiting callbacks of a loaded record are served.
  int32_t _updateTimes = 0;
  // Request order, for starting waiting records in the order they came.
  uint64_t _order = 0;
};

inline const std::string& RecordKeyOf(const ResourceObject& record) { return record._name; }

}  // namespace tavo
