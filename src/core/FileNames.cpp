/*
 * Refuses names that could lead out of their folder. Problem judges the raw spelling first and the
 * decoded one second, and its empty text means the name passed.
 */
#include "core/FileNames.h"

#include <string>
#include <utility>

#include "core/GlobalFunction.h"

namespace tavo {
namespace {

std::string Problem(std::string_view name) {
  if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos) {
    return "it holds a path separator";
  }
  if (name.find("..") != std::string_view::npos) return "it holds \"..\"";
  if (name.find(':') != std::string_view::npos) return "it holds a scheme (\":\")";
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return "it holds a control character";
  }
  return {};
}

}  // namespace

engine::Status CheckPlainFileName(std::string_view name) {
  if (std::string problem = Problem(name); !problem.empty()) return engine::Failure{std::move(problem)};
  // Decoding can bring out what the raw test missed: "%2e%2e" passes above but becomes ".." and
  // fails here.
  if (name.find('%') != std::string_view::npos) {
    if (std::string problem = Problem(GlobalFunction::UrlDecode(name)); !problem.empty()) {
      return engine::Failure{problem + " once percent-decoded"};
    }
  }
  return {};
}

}  // namespace tavo
