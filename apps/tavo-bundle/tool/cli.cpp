#include "tool/cli.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <utility>

#include "tool/avatar_builder.h"
#include "tool/file_output.h"
#include "tool/listing.h"
#include "tool/manifest_builder.h"
#include "tool/packer.h"
#include "tool/recipe.h"

namespace content {
namespace {

constexpr const char* kUsage =
    "usage: tavo-bundle pack RECIPE.json -o OUT\n"
    "       tavo-bundle avatar MODEL.glb|.gltf|.vrm -o DIR [--name NAME] [--scale S]\n"
    "                          [--rotation X,Y,Z] [--up AXIS] [--forward AXIS]\n"
    "       tavo-bundle manifest DIR -o OUT\n"
    "       tavo-bundle list BUNDLE\n"
    "       tavo-bundle verify BUNDLE\n";

struct Args {
  std::string command;
  std::string input;
  std::string output;
  // avatar: --name, and the fitting keys as the recipe takes them.
  std::string name;
  nlohmann::json fit = nlohmann::json::object();
};

// An avatar option's value into `a`; false with the reason.
bool AvatarOption(const std::string& option, const std::string& value, Args& a, std::string& error) {
  if (option == "--name") {
    a.name = value;
    return !value.empty();
  }
  if (option == "--up" || option == "--forward") {
    a.fit[option.substr(2)] = value;
    return true;
  }
  std::vector<double> numbers;
  std::stringstream in(value);
  for (std::string part; std::getline(in, part, ',');) {
    char* end = nullptr;
    const double v = std::strtod(part.c_str(), &end);
    if (part.empty() || end == nullptr || *end != '\0') {
      error = option + " takes numbers, not '" + value + "'";
      return false;
    }
    numbers.push_back(v);
  }
  if (option == "--scale" && numbers.size() == 1) {
    a.fit["scale"] = numbers[0];
    return true;
  }
  if (option == "--rotation" && numbers.size() == 3) {
    a.fit["rotation"] = numbers;
    return true;
  }
  error = option == "--scale" ? "--scale takes one number" : "--rotation takes X,Y,Z in degrees";
  return false;
}

std::optional<Args> Parse(const std::vector<std::string>& args, std::string& error) {
  Args a;
  if (args.empty()) {
    error = "no command given";
    return std::nullopt;
  }
  a.command = args[0];
  const bool needsOutput = a.command == "pack" || a.command == "manifest" || a.command == "avatar";
  if (!needsOutput && a.command != "list" && a.command != "verify") {
    error = "unknown command '" + a.command + "'";
    return std::nullopt;
  }
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "-o" && needsOutput) {
      if (i + 1 >= args.size() || !a.output.empty()) {
        error = "-o needs one output path";
        return std::nullopt;
      }
      a.output = args[++i];
    } else if (a.command == "avatar" && (args[i] == "--name" || args[i] == "--scale" || args[i] == "--rotation" ||
                                         args[i] == "--up" || args[i] == "--forward")) {
      if (i + 1 >= args.size()) {
        error = args[i] + " needs a value";
        return std::nullopt;
      }
      if (!AvatarOption(args[i], args[i + 1], a, error)) {
        if (error.empty()) error = args[i] + " needs a value";
        return std::nullopt;
      }
      ++i;
    } else if (a.input.empty() && !args[i].empty() && args[i][0] != '-') {
      a.input = args[i];
    } else {
      error = "unexpected argument '" + args[i] + "'";
      return std::nullopt;
    }
  }
  if (a.input.empty() || (needsOutput && a.output.empty())) {
    error = needsOutput ? a.command + " needs an input and -o OUT" : a.command + " needs a bundle file";
    return std::nullopt;
  }
  return a;
}

}  // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string error;
  const auto a = Parse(args, error);
  if (!a) {
    err << "tavo-bundle: " << error << "\n" << kUsage;
    return kExitUsage;
  }
  const NoteFn note = [&err](const std::string& line) { err << "tavo-bundle: " << line << "\n" << std::flush; };
  const auto fail = [&](const std::string& what) {
    err << "tavo-bundle: error: " << what << "\n";
    return kExitFailed;
  };

  if (a->command == "list" || a->command == "verify") {
    const engine::Status looked = a->command == "list" ? ListBundle(a->input, out) : VerifyBundle(a->input, out);
    return looked ? kExitOk : fail(looked.Error());
  }

  if (a->command == "avatar") {
    AvatarRequest request;
    request.source = a->input;
    request.output = a->output;
    request.name = a->name;
    request.fit = a->fit;
    const engine::Status built = BuildAvatar(request, note);
    return built ? kExitOk : fail(built.Error());
  }

  std::optional<std::vector<uint8_t>> bytes;
  if (a->command == "pack") {
    const auto recipe = ReadRecipe(a->input);
    if (!recipe) return fail("recipe '" + a->input + "': " + recipe.Error());
    engine::Result<std::vector<uint8_t>> packed = PackRecipe(*recipe, note);
    if (!packed) return fail("recipe '" + a->input + "': " + packed.Error());
    bytes = std::move(packed).Value();
  } else {
    engine::Result<std::vector<uint8_t>> built =
        BuildManifestBundle(a->input, std::filesystem::path(a->output).filename().string(), note);
    if (!built) return fail(built.Error());
    bytes = std::move(built).Value();
  }
  if (bytes->size() >= kLargeInput) note("writing '" + a->output + "' (" + FormatSize(bytes->size()) + ")");
  if (const engine::Status written = WriteFile(a->output, *bytes); !written) return fail(written.Error());
  return kExitOk;
}

}  // namespace content
