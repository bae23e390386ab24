// The fuzz targets' dictionaries against the records their inputs are read
// into: every member name a reader looks up is a token of its target's
// dictionary, and the dictionaries of inputs made only of records hold no
// member name that no reader has (a renamed or dropped member fails here).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <tuple>

#include "avatar/AvatarRes.h"
#include "avatar/AvatarShape.h"
#include "frame/MessageClass.h"
#include "frame/MessageRecords.h"
#include "scenes/SceneRes.h"

namespace tavo {
namespace {

using Names = std::set<std::string>;

// The tokens of a libFuzzer dictionary: each line's quoted text, with \\, \"
// and \xNN read as the bytes they stand for; comment lines left out.
Names DictionaryTokens(const std::string& file) {
  std::ifstream in(file);
  EXPECT_TRUE(in) << "no dictionary " << file;
  Names tokens;
  std::string line;
  while (std::getline(in, line)) {
    const size_t open = line.find('"');
    const size_t close = line.rfind('"');
    if (line.empty() || line[0] == '#' || open == std::string::npos || close <= open) continue;
    std::string token;
    for (size_t i = open + 1; i < close; ++i) {
      if (line[i] == '\\' && i + 1 < close && line[i + 1] == 'x' && i + 3 < close) {
        token += static_cast<char>(std::strtol(line.substr(i + 2, 2).c_str(), nullptr, 16));
        i += 3;
      } else if (line[i] == '\\' && i + 1 < close) {
        token += line[++i];
      } else {
        token += line[i];
      }
    }
    tokens.insert(token);
  }
  return tokens;
}

// The member names of the records, each as the quoted JSON string a reader matches.
template <typename... Records>
Names QuotedMembers() {
  Names names;
  const auto add = [&](const auto& members) {
    std::apply([&](const auto&... member) { (names.insert('"' + std::string(member.name) + '"'), ...); }, members);
  };
  (add(Records::JsonMembers()), ...);
  return names;
}

// The tokens that are quoted names ("\"szName\""), the form member names take.
Names QuotedNames(const Names& tokens) {
  Names out;
  for (const std::string& t : tokens) {
    if (t.size() > 2 && t.front() == '"' && t.back() == '"' &&
        t.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_", 1) == t.size() - 1) {
      out.insert(t);
    }
  }
  return out;
}

struct DictionaryCase {
  const char* dictionary;
  Names members;
  // Whether every quoted name of the dictionary must be a member (inputs made
  // only of records); else values such as scene names may stand beside them.
  bool onlyMembers;
};

TEST(FuzzDictionaries, HoldEveryMemberTheirReadersLookUpAndNoStaleOne) {
  const DictionaryCase cases[] = {
      {"message.dict",
       QuotedMembers<MessageClass<int>, SceneOptions, tavo::LoadScene, LoadModle, CatchFaceData, PlayerInfo, RoomInfo,
                     PlayerSpeaking, JoinPose, AvatarInfo, ScreenShotInfo, SceneProfile>(),
       false},
      {"scene_json.dict", QuotedMembers<SceneRes>(), true},
      {"avatar_parts.dict", QuotedMembers<AvatarRes>(), true},
      {"avatar_config.dict", QuotedMembers<AvatarShape, Joint_Offset, Blend_Shapes>(), true},
  };
  for (const DictionaryCase& c : cases) {
    SCOPED_TRACE(c.dictionary);
    const Names tokens = DictionaryTokens(std::string(TAVO_FUZZ_DICT_DIR) + "/" + c.dictionary);
    for (const std::string& member : c.members) EXPECT_TRUE(tokens.count(member)) << "lacks " << member;
    if (!c.onlyMembers) continue;
    for (const std::string& name : QuotedNames(tokens)) EXPECT_TRUE(c.members.count(name)) << "stale " << name;
  }
}

TEST(FuzzDictionaries, GiveEveryJsonInputTheJsonTokens) {
  for (const char* dictionary : {"message.dict", "scene_json.dict", "avatar_parts.dict", "avatar_config.dict"}) {
    const Names tokens = DictionaryTokens(std::string(TAVO_FUZZ_DICT_DIR) + "/" + dictionary);
    for (const char* token : {"{", "}", "[", "]", ":", ",", "null", "true", "false", "\\u0000"}) {
      EXPECT_TRUE(tokens.count(token)) << dictionary << " lacks " << token;
    }
  }
}

}  // namespace
}  // namespace tavo
