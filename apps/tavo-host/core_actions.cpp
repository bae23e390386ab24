// The script actions every run has: "dump" and "quit".
#include "core_actions.h"

#include "dump.h"
#include "script.h"
#include "engine/application.h"
#include "engine/log.h"

namespace tavo_host {

void RegisterCoreActions() {
  RegisterAction("dump", {ActionTime::EndOfFrame, [](const ScriptAction& a, HostContext& host) {
                            if (!a.value.is_string()) return ScriptError(a, "\"dump\" needs a file path");
                            WriteDump(host.Resolve(a.value.get<std::string>()), a.frame);
                          }});
  RegisterAction("quit", {ActionTime::EndOfFrame, [](const ScriptAction& a, HostContext& host) {
                            if (a.value == true) host.quitRequested = true;
                          }});
}

}  // namespace tavo_host
