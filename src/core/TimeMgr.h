// Counted repeating timers on top of the main loop's every-frame handlers.
#pragma once

#include <cstdint>
#include <vector>

#include "core/EventMgr.h"
#include "frame/Singleton.h"

namespace tavo {

struct TimeTickData {
  HandleEvent mCallHandler;  // called with the ticks left, an int64_t
  int64_t mTickNum = 0;
  float mTime = 0.0f;     // seconds gathered
  float mPerTime = 0.0f;  // the period in seconds
  int32_t mID = 0;
};

class TimeMgr : public Singleton<TimeMgr> {
 public:
  // Registers Update as an every-frame handler (once, however often it is called).
  void Init() override;
  // A timer firing `_tickNum` times (at least once), every `_perTime` seconds.
  // With `_immediatelyCallKey`, the callback runs at once with the tick count,
  // without using a tick. Returns the timer's id.
  int32_t Register(int64_t _tickNum, float _perTime, const HandleEvent& _callHandler,
                   bool _immediatelyCallKey);
  void UnRegister(int32_t _id);
  void Update(float _delta);

  static inline int32_t ID = 0;

  size_t TimerCount() const { return mTickDataList.size(); }

 private:
  std::vector<TimeTickData> mTickDataList;
};

}  // namespace tavo
