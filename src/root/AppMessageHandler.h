// The host message handler, on the first scene's object "AppMessageHandler".
//
// The host hands it whole message texts (AppToTavo, any thread); they are
// queued under a lock and, once per frame on the main thread, handled in
// arrival order: each is read as the envelope {"messageType", "content"} and
// dispatched to the manager that acts on it. A message that cannot be read
// (longer than kMaxMessageBytes, nested deeper than the JSON depth limit, not
// a JSON object, no numeric messageType, a record member of the wrong type,
// an array over the JSON length limit, a missing record) is refused alone, with an error line that names its
// type code where known and what was wrong; the rest of the batch goes on.
// A type code the module does not know is ignored without a line.
//
// Live face data does not pass through the queue: the face-driving callback
// registered with the host runs on the host's thread and routes each frame at
// once.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/json/document.h"
#include "engine/shared_slot.h"
#include "frame/MessageRecords.h"

namespace tavo {

class MessageContent;

class AppMessageHandler final : public engine::Component {
  ENGINE_COMPONENT(AppMessageHandler)

 public:
  // A message text longer than this is refused unread, with an error line
  // (the largest real message, a full roster, is a few kilobytes).
  static constexpr size_t kMaxMessageBytes = size_t{1} << 20;

  // Called by the host through the engine's send-message facility, on any
  // thread: queues the text and returns.
  void AppToTavo(std::string_view msg);
  // Empties the queue.
  void Clear();
  // Dispatches one message; `content` is the text of the envelope's content
  // (a record's JSON). Main thread.
  void HandleMessage(int32_t type, std::string_view content);

  // The face-driving callback: one frame of live face data, on the host's
  // thread. Stores it as m_CatchFaceData and hands it to the face router.
  static void AavtarFaceDrivingData(const std::string& uid, std::vector<float> eulerAngles,
                                    std::vector<float> blendShapes);
  static void AavtarFaceDrivingData(const std::string& uid, const AVATARFaceDrivingData& data);

  // The last face-driving record (replaced, never changed, per frame).
  static engine::SharedSlot<CatchFaceData> m_CatchFaceData;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // Number of texts queued and not yet taken (tests, diagnostics).
  size_t QueuedCount();

 private:
  // Takes the queue and handles each text in order.
  void Drain();
  void HandleText(const std::string& text);
  void Dispatch(int32_t type, const MessageContent& content);

  std::mutex m_MessageListLock;  // guards m_MessageList and nothing else
  std::vector<std::string> m_MessageList;
  std::vector<std::string> m_MessageCurrent;  // the batch being handled (main thread)
  engine::json::Document m_EnvelopeDoc;       // main thread
  engine::json::Document m_ContentDoc;        // a content given as a string (main thread)
};

}  // namespace tavo
