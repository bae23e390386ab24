// The event bus: handlers registered per event type, fired at once, through a
// queue delivered on the next main-loop pass, or after a number of
// milliseconds. Main thread only.
#pragma once

#include <any>
#include <array>
#include <cstdint>
#include <vector>

#include "core/Delegate.h"

namespace tavo {

enum class EEventType : int32_t {
  CREATEPLAYER_LOADMODLE = 0,
  MESSAGETEXT = 1,
  LOADINGPROCESS = 2,
  FACECATCH = 3,
  CREATEPLAYERLOADDOWN = 4,
  CHATROOM_SPEAKINGPLAYER = 5,
  CHATROOM_MUTEPLAYER = 6,
  CHATROOM_OTHERPLAYER = 7,
  CHATROOM_CLICKPLAYER = 8,
  CHATROOM_CLICKPLAYERED = 9,
  CHATROOM_MOVETOPLAYER = 10,
  CHATROOM_MOVEBACK = 11,
  CHATROOM_UPDATEPLAYERINFO = 12,
  CHATROOM_CLOSESCENEFEATURE = 13,
  CHATROOM_POSEBEGIN = 14,
  CHATROOM_POSEEND = 15,
  Max = 16,
};

// A handler takes the event's parameter (an empty std::any when absent).
using HandleEvent = Delegate<void(std::any)>;

struct EventItem {
  std::vector<HandleEvent> m_Handle;  // a handler registered twice stands twice
};

struct EventPair {
  EEventType m_eType = EEventType::Max;
  std::any m_objParam;
  HandleEvent m_handle;  // called directly when set; otherwise the type is fired
};

struct TimeEventPair {
  std::any m_Param;
  HandleEvent m_Handle;
  int32_t m_iId = 0;
  float m_TimeMS = 0.0f;
};

// A general parameter record with four object slots.
struct CommonEventParam {
  std::any objParam1, objParam2, objParam3, objParam4;
};

class EventMgr {
 public:
  static EventMgr& Instance();

  void RegisterEvent(EEventType eType, const HandleEvent& handle);
  // Removes the last occurrence of an equal handler.
  void UnRegisterEvent(EEventType eType, const HandleEvent& handle);
  void FireEvent(EEventType eType, const std::any& obj = {});
  void PushEvent(EEventType eType, std::any obj = {});
  void PushEvent(const HandleEvent& handle, std::any obj = {});
  // Schedules a call after timeMS milliseconds; returns its id (0 for an absent handler).
  int32_t PushTimeEvent(const HandleEvent& handle, std::any obj, float timeMS, bool ClearSameEvent);
  void PopTimeEvent(const HandleEvent& handle);
  void PopTimeEvent(int32_t iId);
  EventItem& GetEventItem(EEventType eType);
  // The per-frame step, run by the main loop. Errors raised by handlers travel up.
  void Update();

  size_t PendingEventCount() const { return m_lstEvent.size(); }
  size_t PendingTimeEventCount() const { return m_listTimeEvent.size(); }

 private:
  EventMgr() = default;
  static inline EventMgr* m_Insance = nullptr;

  std::array<EventItem, static_cast<size_t>(EEventType::Max)> m_EventItemArray{};
  std::vector<EventPair> m_lstEvent;
  std::vector<TimeEventPair> m_listTimeEvent;
  int32_t m_iTimeEventId = 0;
};

}  // namespace tavo
