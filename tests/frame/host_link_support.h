// Shared by the host-link tests: a scene holding the message handler on its
// object "AppMessageHandler", the desktop transport in place of the host's
// Java side recording every call, and a listener on the events the dispatch
// fires.
#pragma once

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "core/EventMgr.h"
#include "engine/game_object.h"
#include "engine/java/interop.h"
#include "frame/ClientLog.h"
#include "frame/DesktopTransport.h"
#include "root/AppMessageHandler.h"
#include "support/module_test.h"

namespace tavo::test {

// What the dispatch fired, as "load:<url>", "load:[a,b]", "load:-" (no
// parameter) and "close".
struct EventLog {
  std::vector<std::string> got;
  void OnLoad(std::any p) {
    if (!p.has_value()) {
      got.push_back("load:-");
    } else if (const auto* url = std::any_cast<std::string>(&p)) {
      got.push_back("load:" + *url);
    } else {
      std::string list;
      for (const auto& u : std::any_cast<const std::vector<std::string>&>(p)) list += (list.empty() ? "" : ",") + u;
      got.push_back("load:[" + list + "]");
    }
  }
  void OnClose(std::any) { got.push_back("close"); }
};

class HostLinkTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    ClientLog::Instance();  // made on the main thread, before any host thread reads it
    transport = DesktopTransport::Install();
    transport->SetRecorder([this](const HostCall& c) { calls.push_back(c); });
    EventMgr::Instance().RegisterEvent(EEventType::CREATEPLAYER_LOADMODLE, onLoad);
    EventMgr::Instance().RegisterEvent(EEventType::CHATROOM_CLOSESCENEFEATURE, onClose);
    handler = engine::GameObject::Create("AppMessageHandler")->AddComponent<AppMessageHandler>();
  }
  void TearDown() override {
    EventMgr::Instance().UnRegisterEvent(EEventType::CREATEPLAYER_LOADMODLE, onLoad);
    EventMgr::Instance().UnRegisterEvent(EEventType::CHATROOM_CLOSESCENEFEATURE, onClose);
    ModuleTest::TearDown();
    engine::java::SetBackend(nullptr);
  }
  // Error lines of the host link (message handler, send-message facility)
  // written while the test ran; other services may log their own.
  std::vector<std::string> Errors() const {
    std::vector<std::string> out;
    for (const auto& l : log.lines) {
      if (l.rfind("E ", 0) != 0) continue;
      if (l.find("AppMessageHandler") != std::string::npos || l.find("SendMessage") != std::string::npos) {
        out.push_back(l);
      }
    }
    return out;
  }
  std::vector<std::string> Sent() const {
    std::vector<std::string> out;
    for (const auto& c : calls) {
      if (c.kind == HostCall::Kind::Sent) out.push_back(c.text);
    }
    return out;
  }
  std::vector<std::string> Called() const {
    std::vector<std::string> out;
    for (const auto& c : calls) {
      if (c.kind == HostCall::Kind::Call) out.push_back(c.text);
    }
    return out;
  }

  LogCapture log;
  EventLog events;
  HandleEvent onLoad{&events, &EventLog::OnLoad};
  HandleEvent onClose{&events, &EventLog::OnClose};
  std::shared_ptr<DesktopTransport> transport;
  std::vector<HostCall> calls;
  AppMessageHandler* handler = nullptr;
};

}  // namespace tavo::test
