#include <gtest/gtest.h>

#include "scenes/SceneRes.h"

namespace tavo {
namespace {

TEST(SceneRes, ReadsTheDescriptionMissingKeysKeepTheirDefaults) {
  const engine::Result<SceneRes> parsed = ParseSceneRes(
      R"({"num":3,"szName":"room_remote","szAnimationBundleName":"room_anim",)"
      R"("isLocal":false,"extra":[1,2]})");
  ASSERT_TRUE(parsed) << parsed.Error();
  const SceneRes& res = *parsed;
  EXPECT_EQ(res.num, 3);
  EXPECT_EQ(res.szName, "room_remote");
  EXPECT_EQ(res.szAnimationBundleName, "room_anim");
  EXPECT_FALSE(res.isLocal);
  EXPECT_EQ(res.szBundleName, "");

  const engine::Result<SceneRes> local = ParseSceneRes(R"({"isLocal":true,"szName":"chatroom_m_01_4"})");
  ASSERT_TRUE(local) << local.Error();
  EXPECT_TRUE(local->isLocal);
  EXPECT_EQ(local->szName, "chatroom_m_01_4");
}

TEST(SceneRes, RefusesTextThatIsNotADescription) {
  const char* bad[] = {"", "not json", "[1,2]", "\"text\"", R"({"isLocal":"yes"})", R"({"szName":7})",
                       R"({"szName":"a")"};
  for (const char* text : bad) {
    const engine::Result<SceneRes> parsed = ParseSceneRes(text);
    EXPECT_FALSE(parsed) << text;
    EXPECT_FALSE(parsed.Error().empty()) << text;
  }
}

TEST(SceneRes, ABundleNameIsOnePlainFileName) {
  const struct {
    const char* name;
    bool usable;
  } cases[] = {
      {"chatroom_m_01_4", true}, {"room anim.v2", true}, {"", true},
      {"../Android", false},     {"..", false},          {"a/b", false},
      {"a\\b", false},           {"/etc/passwd", false}, {"http://evil/x", false},
      {"c:room", false},         {"a\nb", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CheckBundleName(c.name).Ok(), c.usable) << c.name;
  }
}

}  // namespace
}  // namespace tavo
