// The engine log: info, warning and error lines handed to one sink.
//
// The sink may be called from any thread (workers log too); calls are
// serialised. The default sink writes "I ", "W " or "E " and the line to
// stderr; on Android it writes the line to the system log (liblog, tag "Tavo",
// priority info, warn or error by level).
#pragma once

#include <functional>
#include <string_view>

namespace engine {

enum class LogLevel { Info, Warning, Error };

using LogSink = std::function<void(LogLevel, std::string_view)>;

namespace Log {
void Info(std::string_view line);
void Warning(std::string_view line);
void Error(std::string_view line);
void Write(LogLevel level, std::string_view line);
// Replaces the sink; an empty function restores the default one. Returns the old sink.
LogSink SetSink(LogSink sink);
// The default sink's rendering of a line: prefix plus the text with newlines as "\n".
std::string FormatLine(LogLevel level, std::string_view line);
}  // namespace Log

}  // namespace engine
