#include "frame/ClientLog.h"

#include "engine/guard.h"
#include "engine/log.h"

namespace tavo {

namespace {
constexpr std::string_view kLogPrefix = "Tavo: Log： ";
constexpr std::string_view kErrorPrefix = "Tavo: LogError： ";
}  // namespace

std::string FormatComposite(std::string_view format, const std::vector<std::string>& args) {
  std::string out;
  out.reserve(format.size() + 16);
  for (size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (c == '{' && i + 1 < format.size() && format[i + 1] == '{') {
      out += '{';
      ++i;
      continue;
    }
    if (c == '}' && i + 1 < format.size() && format[i + 1] == '}') {
      out += '}';
      ++i;
      continue;
    }
    if (c == '{') {
      const size_t close = format.find('}', i);
      if (close != std::string_view::npos && close > i + 1) {
        const std::string_view inside = format.substr(i + 1, close - i - 1);
        size_t index = 0;
        bool digits = true;
        for (char d : inside) {
          if (d < '0' || d > '9') {
            digits = false;
            break;
          }
          index = index * 10 + static_cast<size_t>(d - '0');
          if (index > args.size()) break;
        }
        if (digits && index < args.size()) {
          out += args[index];
          i = close;
          continue;
        }
      }
    }
    out += c;
  }
  return out;
}

void ClientLog::LogTag(std::string_view message) {
  std::string line(kLogPrefix);
  line += message;
  engine::Log::Info(line);
}

void ClientLog::LogErrorTag(std::string_view message) {
  std::string line(kErrorPrefix);
  line += message;
  engine::Log::Error(line);
}

void ClientLog::Log(std::optional<std::string_view> message) {
  if (!message || !m_EnableLog) return;
  LogTag(*message);
}

void ClientLog::Log(std::string_view format, const std::vector<std::string>& args) {
  if (!m_EnableLog) return;
  if (format.empty() || args.empty()) {
    LogTag(format);
    return;
  }
  LogTag(FormatComposite(format, args));
}

void ClientLog::LogWarning(std::optional<std::string_view> message) {
  if (!message) return;
  engine::GuardReport([&] { engine::Log::Warning(*message); }, [&](const char*) { engine::Log::Info(*message); });
}

void ClientLog::LogError(std::optional<std::string_view> message) {
  if (!message) return;
  LogErrorTag(*message);
}

void ClientError(std::string_view message) { ClientLog::Instance().LogErrorTag(message); }

}  // namespace tavo
