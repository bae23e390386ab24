/*
 * Brings events to handlers by three routes: at once by type, through a queue, or after a
 * countdown. Update drains the queue first and ages the timers second, so a timer set by a queued
 * handler already loses this frame's time in the same pass. Handlers may change the lists they are
 * called from, so each call works from a copy.
 */
#include "core/EventMgr.h"

#include <cmath>

#include "engine/application.h"

namespace tavo {

EventMgr& EventMgr::Instance() {
  if (m_Insance == nullptr) m_Insance = new EventMgr();
  return *m_Insance;
}

EventItem& EventMgr::GetEventItem(EEventType eType) {
  // A negative value wraps to a huge index and fails the same bound check.
  const auto index = static_cast<size_t>(eType);
  // Max is a bound, not a type: it maps to no handlers.
  static EventItem none;
  if (index >= m_EventItemArray.size()) {
    none.m_Handle.clear();
    return none;
  }
  return m_EventItemArray[index];
}

void EventMgr::RegisterEvent(EEventType eType, const HandleEvent& handle) {
  if (static_cast<size_t>(eType) >= m_EventItemArray.size()) return;
  GetEventItem(eType).m_Handle.push_back(handle);
}

void EventMgr::UnRegisterEvent(EEventType eType, const HandleEvent& handle) {
  auto& list = GetEventItem(eType).m_Handle;
  // Goes from the back: of A, B, A the second A is removed.
  for (size_t i = list.size(); i > 0; --i) {
    if (list[i - 1] == handle) {
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i - 1));
      return;
    }
  }
}

void EventMgr::FireEvent(EEventType eType, const std::any& obj) {
  // Index by index over a copy: a handler may register or remove handlers.
  const std::vector<HandleEvent> handlers = GetEventItem(eType).m_Handle;
  // A handler removed during the pass is still called from the copy; one added waits for the next
  // firing.
  for (const HandleEvent& h : handlers) h(obj);
}

void EventMgr::PushEvent(EEventType eType, std::any obj) {
  m_lstEvent.push_back({eType, std::move(obj), {}});
}

void EventMgr::PushEvent(const HandleEvent& handle, std::any obj) {
  m_lstEvent.push_back({EEventType::Max, std::move(obj), handle});
}

int32_t EventMgr::PushTimeEvent(const HandleEvent& handle, std::any obj, float timeMS,
                                bool ClearSameEvent) {
  if (!handle) return 0;
  if (ClearSameEvent) PopTimeEvent(handle);
  ++m_iTimeEventId;
  m_listTimeEvent.push_back({std::move(obj), handle, m_iTimeEventId, timeMS});
  return m_iTimeEventId;
}

void EventMgr::PopTimeEvent(const HandleEvent& handle) {
  // Going backwards keeps the indexes still to be visited valid after an erase.
  for (size_t i = m_listTimeEvent.size(); i > 0; --i) {
    if (m_listTimeEvent[i - 1].m_Handle == handle) {
      m_listTimeEvent.erase(m_listTimeEvent.begin() + static_cast<std::ptrdiff_t>(i - 1));
    }
  }
}

void EventMgr::PopTimeEvent(int32_t iId) {
  for (auto it = m_listTimeEvent.begin(); it != m_listTimeEvent.end(); ++it) {
    if (it->m_iId == iId) {
      m_listTimeEvent.erase(it);
      return;
    }
  }
}

void EventMgr::Update() {
  // Entries pushed during the walk are delivered in the same step. Should a
  // handler raise an error, the queue is left as it is and walked again next time.
  for (size_t i = 0; i < m_lstEvent.size(); ++i) {
    const EventPair pair = m_lstEvent[i];
    if (pair.m_handle) {
      pair.m_handle(pair.m_objParam);
    } else {
      FireEvent(pair.m_eType, pair.m_objParam);
    }
  }
  m_lstEvent.clear();

  if (m_listTimeEvent.empty()) return;
  // Only whole milliseconds count: a frame of 0.0167 s takes off 16, so a 40 ms timer goes 24, 8,
  // -8 and fires on the third.
  const float elapsed_ms = std::trunc(engine::Application::DeltaTime() * 1000.0f);
  for (size_t i = 0; i < m_listTimeEvent.size();) {
    TimeEventPair& entry = m_listTimeEvent[i];
    entry.m_TimeMS -= elapsed_ms;
    if (entry.m_TimeMS <= 0.0f) {
      const TimeEventPair due = entry;
      // Erased before the call, so a handler that schedules itself again keeps its new entry.
      m_listTimeEvent.erase(m_listTimeEvent.begin() + static_cast<std::ptrdiff_t>(i));
      if (due.m_Handle) due.m_Handle(due.m_Param);
      continue;
    }
    ++i;
  }
}

}  // namespace tavo
