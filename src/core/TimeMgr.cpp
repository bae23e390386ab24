#include "core/TimeMgr.h"

#include "core/MainLoopScript.h"

namespace tavo {

void TimeMgr::Init() {
  MainLoopScript::AddUpdateHandler(EUpdatePriority::Realtime, UpdateHandler(this, &TimeMgr::Update));
}

int32_t TimeMgr::Register(int64_t _tickNum, float _perTime, const HandleEvent& _callHandler,
                          bool _immediatelyCallKey) {
  ++ID;
  TimeTickData data;
  data.mCallHandler = _callHandler;
  data.mTickNum = _tickNum < 2 ? 1 : _tickNum;
  data.mPerTime = _perTime;
  data.mID = ID;
  if (_immediatelyCallKey && _callHandler) _callHandler(std::any(data.mTickNum));
  mTickDataList.push_back(data);
  return data.mID;
}

void TimeMgr::UnRegister(int32_t _id) {
  if (_id <= 0) return;
  for (auto it = mTickDataList.begin(); it != mTickDataList.end(); ++it) {
    if (it->mID == _id) {
      mTickDataList.erase(it);
      return;
    }
  }
}

void TimeMgr::Update(float _delta) {
  for (size_t i = 0; i < mTickDataList.size();) {
    TimeTickData& t = mTickDataList[i];
    t.mTime += _delta;
    if (!(t.mTime > t.mPerTime)) {
      ++i;
      continue;
    }
    const bool last = t.mTickNum <= 1;
    t.mTime -= t.mPerTime;
    t.mTickNum -= 1;
    const TimeTickData fired = t;
    if (last) {
      mTickDataList.erase(mTickDataList.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
    if (fired.mCallHandler) fired.mCallHandler(std::any(fired.mTickNum));
  }
}

}  // namespace tavo
