// tavo-bundle: the content tool. Packs glTF 2.0, PNG / JPEG, GLSL and text
// sources into bundle files, writes the manifest bundle, lists and checks
// bundles (see tool/cli.h and docs/CONTENT_TOOL.md).
#include <iostream>
#include <string>
#include <vector>

#include "tool/cli.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return content::RunCli(args, std::cout, std::cerr);
}
