// The command line of tavo-bundle:
//
//   tavo-bundle pack RECIPE.json -o OUT     pack a recipe into the bundle file OUT
//   tavo-bundle manifest DIR -o OUT         write the manifest bundle of DIR's bundles
//   tavo-bundle list BUNDLE                 print the entries of a bundle
//   tavo-bundle verify BUNDLE               check every entry of a bundle
//
// Exit codes: 0 done; 1 the operation failed (unreadable or bad input, a
// bundle that fails a check); 2 unusable arguments. Listings go to `out`;
// errors, warnings and progress lines to `err`, each starting "tavo-bundle: ".
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace content {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace content
