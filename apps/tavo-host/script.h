// Script files of tavo-host: JSON Lines, one object a line, each with "frame"
// (1-based) and one action. Blank lines and lines starting with "#" are
// skipped; a line that cannot be read is reported on stderr with its number
// and skipped. "${content}" in any string becomes the content root.
#pragma once

#include <functional>
#include <istream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "host_context.h"

namespace tavo_host {

struct ScriptAction {
  int line = 0;
  int frame = 0;
  std::string name;
  nlohmann::json value;
};

// When an action runs relative to its frame.
enum class ActionTime {
  BeforeFrame,  // input and messages: just before frame N runs
  EndOfFrame,   // captures and dumps: when frame N has run
};

struct ActionKind {
  ActionTime when = ActionTime::BeforeFrame;
  std::function<void(const ScriptAction&, HostContext&)> run;
};

void RegisterAction(const std::string& name, ActionKind kind);

// The error line of an action that cannot run: "script line <n>: <what>".
std::string ScriptLine(int line, std::string_view what);
void ScriptError(const ScriptAction& a, std::string_view what);
const ActionKind* FindAction(const std::string& name);

// Reads a whole script. Unreadable lines and unknown actions are reported on
// stderr and left out. The result is ordered by frame, then by line.
std::vector<ScriptAction> ReadScript(std::istream& in, const std::string& contentRoot);

}  // namespace tavo_host
