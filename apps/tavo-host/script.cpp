/*
 * Turns script text into a list of actions ordered by frame, using a registry that maps action
 * names to their kinds. ReadScript drops a line whose action is not registered, so registration
 * has to come before reading. Lines it rejects are reported straight to stderr, while actions that
 * fail later go through the engine log with the same line number.
 */
#include "script.h"

#include <algorithm>
#include <iostream>
#include <map>

#include "engine/log.h"

namespace tavo_host {
namespace {

// Built on first use, so registering works even during static initialisation. Map nodes stay put,
// so pointers from FindAction survive later insertions.
std::map<std::string, ActionKind>& Actions() {
  static std::map<std::string, ActionKind> actions;
  return actions;
}

void Substitute(nlohmann::json& v, const std::string& root) {
  if (v.is_string()) {
    std::string s = v.get<std::string>();
    const std::string key = "${content}";
    // The search resumes after the inserted root, so a root that itself contains the key cannot
    // loop forever.
    for (size_t pos = s.find(key); pos != std::string::npos; pos = s.find(key, pos + root.size())) {
      s.replace(pos, key.size(), root);
    }
    v = s;
  } else if (v.is_array() || v.is_object()) {
    for (auto& item : v) Substitute(item, root);
  }
}

void Report(int line, const std::string& what) {
  std::cerr << "E script line " << line << ": " << what << "\n";
}

}  // namespace

void RegisterAction(const std::string& name, ActionKind kind) { Actions()[name] = std::move(kind); }

const ActionKind* FindAction(const std::string& name) {
  auto it = Actions().find(name);
  return it == Actions().end() ? nullptr : &it->second;
}

std::vector<ScriptAction> ReadScript(std::istream& in, const std::string& contentRoot) {
  std::vector<ScriptAction> out;
  std::string text;
  int line = 0;
  while (std::getline(in, text)) {
    ++line;
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos || text[first] == '#') continue;
    // The false argument makes bad JSON come back as a discarded value instead of an exception.
    nlohmann::json obj = nlohmann::json::parse(text, nullptr, false);
    if (obj.is_discarded() || !obj.is_object()) {
      Report(line, "not a JSON object");
      continue;
    }
    auto frame = obj.find("frame");
    // The range is checked as long long, before the cast to int below could cut the value.
    if (frame == obj.end() || !frame->is_number_integer() || frame->get<long long>() < 1 ||
        frame->get<long long>() > 100000000) {
      Report(line, "\"frame\" must be a whole number from 1");
      continue;
    }
    std::vector<std::string> names;
    for (auto it = obj.begin(); it != obj.end(); ++it) {
      if (it.key() != "frame") names.push_back(it.key());
    }
    if (names.size() != 1) {
      Report(line, "needs exactly one action besides \"frame\"");
      continue;
    }
    if (FindAction(names[0]) == nullptr) {
      Report(line, "action \"" + names[0] + "\" is not supported");
      continue;
    }
    ScriptAction action;
    action.line = line;
    action.frame = static_cast<int>(frame->get<long long>());
    action.name = names[0];
    action.value = obj[names[0]];
    Substitute(action.value, contentRoot);
    out.push_back(std::move(action));
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const ScriptAction& a, const ScriptAction& b) { return a.frame < b.frame; });
  return out;
}

std::string ScriptLine(int line, std::string_view what) {
  std::string text = "script line " + std::to_string(line) + ": ";
  text += what;
  return text;
}

void ScriptError(const ScriptAction& a, std::string_view what) { engine::Log::Error(ScriptLine(a.line, what)); }

}  // namespace tavo_host
