// The module's log service: informational lines with the prefix
// "Tavo: Log： ", errors with "Tavo: LogError： ", warnings with no prefix.
// Informational output is off unless m_EnableLog is set (a debug option).
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/Singleton.h"

namespace tavo {

class ClientLog : public Singleton<ClientLog> {
 public:
  std::string m_LogFilePath;
  bool m_EnableLog = false;

  // Informational line, only while logging is enabled. An absent message
  // (std::nullopt) writes nothing.
  void Log(std::optional<std::string_view> message);
  // Formatted informational line in the composite "{0}" style; with an empty
  // format or no arguments the format is written unchanged.
  void Log(std::string_view format, const std::vector<std::string>& args);
  void LogWarning(std::optional<std::string_view> message);
  void LogError(std::optional<std::string_view> message);
  void LogTag(std::string_view message);
  void LogErrorTag(std::string_view message);
  bool CanOutputLog() const { return m_EnableLog; }
  // Kept for callers; no log file is written.
  void InitLogPath() {}
  void LogToFile(std::string_view) {}
};

// The client log's error line ("Tavo: LogError： " and `message`), as the
// channel of the engine's checks (engine/check.h).
void ClientError(std::string_view message);

// Composite formatting: "{0}", "{1}" ... replaced by the arguments; "{{" and
// "}}" stand for single braces; a placeholder without an argument stays as it is.
std::string FormatComposite(std::string_view format, const std::vector<std::string>& args);

}  // namespace tavo
