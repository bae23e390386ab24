#include "core/FileNames.h"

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

std::string PlainFileNameProblem(std::string_view name) {
  std::string problem = Problem(name);
  if (problem.empty() && name.find('%') != std::string_view::npos) {
    problem = Problem(GlobalFunction::UrlDecode(name));
    if (!problem.empty()) problem += " once percent-decoded";
  }
  return problem;
}

}  // namespace tavo
