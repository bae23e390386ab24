/*
 * Passes log lines to one process-wide sink, or to the platform's default output while none is
 * set. Info, Warning and Error all go through Write, which holds the mutex during the output, so
 * lines from different threads do not mix and SetSink waits for a running sink call to end.
 */
#include "engine/log.h"

#include <cstdio>
#include <mutex>
#include <string>

#ifdef __ANDROID__
#include <android/log.h>
#endif

namespace engine::Log {
namespace {

// Recursive because a sink is called with the lock held and may log itself on the same thread.
std::recursive_mutex& SinkMutex() {
  static std::recursive_mutex m;
  return m;
}

LogSink& CurrentSink() {
  static LogSink sink;
  return sink;
}

// Without a sink: the system log on Android (tag "Tavo", the level as its
// priority), stderr elsewhere.
void WriteDefault(LogLevel level, std::string_view line) {
#ifdef __ANDROID__
  const int priority = level == LogLevel::Info      ? ANDROID_LOG_INFO
                       : level == LogLevel::Warning ? ANDROID_LOG_WARN
                                                    : ANDROID_LOG_ERROR;
  // The call needs a terminated string, which a view need not be.
  __android_log_write(priority, "Tavo", std::string(line).c_str());
#else
  std::string text = FormatLine(level, line);
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), stderr);
#endif
}

}  // namespace

std::string FormatLine(LogLevel level, std::string_view line) {
  std::string out;
  // Room for the two-character prefix and the newline that WriteDefault appends.
  out.reserve(line.size() + 3);
  out += level == LogLevel::Info ? "I " : level == LogLevel::Warning ? "W " : "E ";
  for (char c : line) {
    if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

void Write(LogLevel level, std::string_view line) {
  std::lock_guard<std::recursive_mutex> lock(SinkMutex());
  if (CurrentSink()) {
    CurrentSink()(level, line);
    return;
  }
  WriteDefault(level, line);
}

void Info(std::string_view line) { Write(LogLevel::Info, line); }
void Warning(std::string_view line) { Write(LogLevel::Warning, line); }
void Error(std::string_view line) { Write(LogLevel::Error, line); }

// Returns the previous sink so that the caller can restore it; an empty sink brings back the
// default output.
LogSink SetSink(LogSink sink) {
  std::lock_guard<std::recursive_mutex> lock(SinkMutex());
  LogSink old = std::move(CurrentSink());
  CurrentSink() = std::move(sink);
  return old;
}

}  // namespace engine::Log
