#include "tool/cli.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

#include "tool/listing.h"
#include "tool/manifest_builder.h"
#include "tool/packer.h"
#include "tool/recipe.h"

namespace content {
namespace {

constexpr const char* kUsage =
    "usage: tavo-bundle pack RECIPE.json -o OUT\n"
    "       tavo-bundle manifest DIR -o OUT\n"
    "       tavo-bundle list BUNDLE\n"
    "       tavo-bundle verify BUNDLE\n";

struct Args {
  std::string command;
  std::string input;
  std::string output;
};

std::optional<Args> Parse(const std::vector<std::string>& args, std::string& error) {
  Args a;
  if (args.empty()) {
    error = "no command given";
    return std::nullopt;
  }
  a.command = args[0];
  const bool needsOutput = a.command == "pack" || a.command == "manifest";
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

// Writes `bytes` to `path` through a temporary file renamed into place, so a
// failed run never leaves half a bundle behind.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out || !out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())) ||
        !out.flush()) {
      error = "'" + path + "' cannot be written";
      std::remove(temp.c_str());
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::remove(temp.c_str());
    error = "'" + path + "' cannot be written: " + ec.message();
    return false;
  }
  return true;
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

  if (a->command == "list") return ListBundle(a->input, out, error) ? kExitOk : fail(error);
  if (a->command == "verify") return VerifyBundle(a->input, out, error) ? kExitOk : fail(error);

  std::optional<std::vector<uint8_t>> bytes;
  if (a->command == "pack") {
    const auto recipe = ReadRecipe(a->input, error);
    if (!recipe) return fail("recipe '" + a->input + "': " + error);
    bytes = PackRecipe(*recipe, note, error);
    if (!bytes) return fail("recipe '" + a->input + "': " + error);
  } else {
    bytes = BuildManifestBundle(a->input, std::filesystem::path(a->output).filename().string(), note, error);
    if (!bytes) return fail(error);
  }
  if (bytes->size() >= kLargeInput) note("writing '" + a->output + "' (" + FormatSize(bytes->size()) + ")");
  if (!WriteFile(a->output, *bytes, error)) return fail(error);
  return kExitOk;
}

}  // namespace content
