#include "tool/cli.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <utility>

#include "engine/status.h"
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

// An avatar option's value into `a`; the reason when it does not fit.
engine::Status AvatarOption(const std::string& option, const std::string& value, Args& a) {
  if (option == "--name") {
    if (value.empty()) return engine::Failure{option + " needs a value"};
    a.name = value;
    return {};
  }
  if (option == "--up" || option == "--forward") {
    a.fit[option.substr(2)] = value;
    return {};
  }
  std::vector<double> numbers;
  std::stringstream in(value);
  for (std::string part; std::getline(in, part, ',');) {
    char* end = nullptr;
    const double v = std::strtod(part.c_str(), &end);
    if (part.empty() || end == nullptr || *end != '\0') {
      return engine::Failure{option + " takes numbers, not '" + value + "'"};
    }
    numbers.push_back(v);
  }
  if (option == "--scale" && numbers.size() == 1) {
    a.fit["scale"] = numbers[0];
    return {};
  }
  if (option == "--rotation" && numbers.size() == 3) {
    a.fit["rotation"] = numbers;
    return {};
  }
  return engine::Failure{option == "--scale" ? "--scale takes one number" : "--rotation takes X,Y,Z in degrees"};
}

engine::Result<Args> Parse(const std::vector<std::string>& args) {
  Args a;
  if (args.empty()) return engine::Failure{"no command given"};
  a.command = args[0];
  const bool needsOutput = a.command == "pack" || a.command == "manifest" || a.command == "avatar";
  if (!needsOutput && a.command != "list" && a.command != "verify") {
    return engine::Failure{"unknown command '" + a.command + "'"};
  }
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "-o" && needsOutput) {
      if (i + 1 >= args.size() || !a.output.empty()) return engine::Failure{"-o needs one output path"};
      a.output = args[++i];
    } else if (a.command == "avatar" && (args[i] == "--name" || args[i] == "--scale" || args[i] == "--rotation" ||
                                         args[i] == "--up" || args[i] == "--forward")) {
      if (i + 1 >= args.size()) return engine::Failure{args[i] + " needs a value"};
      if (engine::Status taken = AvatarOption(args[i], args[i + 1], a); !taken) return taken;
      ++i;
    } else if (a.input.empty() && !args[i].empty() && args[i][0] != '-') {
      a.input = args[i];
    } else {
      return engine::Failure{"unexpected argument '" + args[i] + "'"};
    }
  }
  if (a.input.empty() || (needsOutput && a.output.empty())) {
    return engine::Failure{needsOutput ? a.command + " needs an input and -o OUT" : a.command + " needs a bundle file"};
  }
  return a;
}

}  // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const engine::Result<Args> a = Parse(args);
  if (!a) {
    err << "tavo-bundle: " << a.Error() << "\n" << kUsage;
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
