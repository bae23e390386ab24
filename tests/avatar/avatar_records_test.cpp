/*
 * Pins how avatar data from outside becomes values the program can use: a JSON record of resource
 * names, a JSON record of face-shape numbers, and a file name joined to its folder. Each call
 * under test returns a result that holds either the value or a non-empty error, so the tests check
 * the result before reading through it. Absent or short data is accepted and reads as empty
 * strings or zeros, while data of the wrong type is refused. The shape tests also pin the link
 * between a name's place in its table and the index of its value.
 */
#include <gtest/gtest.h>

#include <string>

#include "avatar/AvatarFolderFile.h"
#include "avatar/AvatarRes.h"
#include "avatar/AvatarShape.h"

namespace tavo {
namespace {

TEST(AvatarRes, ReadsTheNamedStringsAndLeavesTheRestEmpty) {
  // A null string reads as empty, just like a key that is absent, and the unknown key "extra" does
  // not make the parse fail.
  const engine::Result<AvatarRes> parsed =
      ParseAvatarRes(R"({"szHairName":"hair_01","szHairBundleName":"hair_ab","szGlassesName":null,"extra":5})");
  ASSERT_TRUE(parsed) << parsed.Error();
  const AvatarRes& res = *parsed;
  EXPECT_EQ(res.szHairName, "hair_01");
  EXPECT_EQ(res.szHairBundleName, "hair_ab");
  EXPECT_EQ(res.szGlassesName, "");
  EXPECT_EQ(res.szBoneName, "");
  EXPECT_EQ(res.szFaceTexture, "");
}

TEST(AvatarRes, RefusesTextThatIsNotTheRecord) {
  // The case table keeps only a pointer into this string, so it has to be declared before the
  // table and outlive the loop.
  const std::string deep = std::string(100, '[') + std::string(100, ']');
  struct Case {
    const char* text;
    const char* reason;
  } cases[] = {
      {"", ""},
      {"{\"szBoneName\":", ""},
      {"[\"szBoneName\"]", "expected an object"},
      {R"({"szBoneName":7})", "szBoneName"},
      {deep.c_str(), ""},
  };
  for (const Case& c : cases) {
    const engine::Result<AvatarRes> parsed = ParseAvatarRes(c.text);
    EXPECT_FALSE(parsed) << c.text;
    EXPECT_FALSE(parsed.Error().empty());
    // Searching for an empty reason succeeds at position 0 in whatever message comes back, so
    // those cases pin only that there is some message. The other two also pin its wording.
    EXPECT_NE(parsed.Error().find(c.reason), std::string::npos) << parsed.Error();
  }
}

TEST(AvatarShape, MissingArraysAndShortArraysReadAsZeros) {
  const engine::Result<AvatarShape> parsed = ParseAvatarShape(R"({
      "joint_offset": {"Neck": [1, 2, 3, 4], "eye_L": [0.5], "mouth_1_1": []},
      "blend_shapes": {"eye_2_1_stare": 0.25, "eyebrow_5_1_shorten": 1}
    })");
  ASSERT_TRUE(parsed) << parsed.Error();
  const AvatarShape& shape = *parsed;
  const auto offsets = shape.joint_offset.Triples();
  // Neck lists four numbers and the fourth is dropped. The single number of eye_L is padded to
  // (0.5, 0, 0), and the empty mouth_1_1 gives three zeros.
  EXPECT_EQ(offsets[0], (std::array<float, 3>{1, 2, 3}));
  EXPECT_EQ(offsets[5], (std::array<float, 3>{0.5f, 0, 0}));
  EXPECT_EQ(offsets[15], (std::array<float, 3>{0, 0, 0}));
  // The text has no joint_rotation key at all, and every triple still exists and is zero.
  for (const auto& t : shape.joint_rotation.Triples()) EXPECT_EQ(t, (std::array<float, 3>{0, 0, 0}));
  const auto weights = shape.blend_shapes.Weights();
  EXPECT_FLOAT_EQ(weights[0], 0.25f);
  EXPECT_FLOAT_EQ(weights[70], 1.0f);
  EXPECT_FLOAT_EQ(weights[35], 0.0f);
}

TEST(AvatarShape, TablesFollowTheFileOrder) {
  // Each weight and triple lands at its table index.
  std::string text = "{\"blend_shapes\":{";
  // Each value carries its own index, so a misplaced entry shows up as a wrong number: the name at
  // index 3 is written as 3.5. The fraction also keeps entry 0 apart from the zero that a missing
  // weight would give.
  for (size_t i = 0; i < kFaceShapeNames.size(); ++i) {
    text += (i ? ",\"" : "\"") + std::string(kFaceShapeNames[i]) + "\":" + std::to_string(i) + ".5";
  }
  text += "},\"joint_rotation\":{";
  for (size_t i = 0; i < kFaceBoneNames.size(); ++i) {
    text += (i ? ",\"" : "\"") + std::string(kFaceBoneNames[i]) + "\":[" + std::to_string(i) + ",0,0]";
  }
  text += "}}";
  const engine::Result<AvatarShape> parsed = ParseAvatarShape(text);
  ASSERT_TRUE(parsed) << parsed.Error();
  const AvatarShape& shape = *parsed;
  const auto weights = shape.blend_shapes.Weights();
  for (size_t i = 0; i < weights.size(); ++i) EXPECT_FLOAT_EQ(weights[i], static_cast<float>(i) + 0.5f) << i;
  const auto rotations = shape.joint_rotation.Triples();
  for (size_t i = 0; i < rotations.size(); ++i) EXPECT_FLOAT_EQ(rotations[i][0], static_cast<float>(i)) << i;
}

// The number 1e300 is well-formed JSON but beyond the range of a float, so it is refused too. An
// empty array is fine as the value of one bone, yet not in place of the whole joint table.
TEST(AvatarShape, RefusesWrongTypes) {
  const char* cases[] = {
      R"({"joint_offset": {"Neck": "1,2,3"}})",
      R"({"joint_offset": {"Neck": [1, "2", 3]}})",
      R"({"blend_shapes": {"eye_2_1_stare": "0.5"}})",
      R"({"blend_shapes": {"eye_2_1_stare": 1e300}})",
      R"({"joint_rotation": []})",
      "not json",
  };
  for (const char* c : cases) {
    const engine::Result<AvatarShape> parsed = ParseAvatarShape(c);
    EXPECT_FALSE(parsed) << c;
    EXPECT_FALSE(parsed.Error().empty()) << c;
  }
}

TEST(AvatarFolderFile, NamesMustStayInTheirFolder) {
  struct Case {
    const char* name;
    const char* joined;  // nullptr: refused
  } cases[] = {
      {"face.png", "/f/UAsset/face.png"},
      {"tex/face 1.png", "/f/UAsset/tex/face 1.png"},
      {"a..b.png", "/f/UAsset/a..b.png"},
      {"", ""},
      {"../face.png", nullptr},
      {"tex/../../face.png", nullptr},
      {"..\\face.png", nullptr},
      {"..", nullptr},
      {"/etc/passwd", nullptr},
      {"\\\\server\\share\\x.png", nullptr},
      {"C:\\x.png", nullptr},
      {"file:///etc/passwd", nullptr},
      {"http://example.com/x.png", nullptr},
      {"%2e%2e/face.png", nullptr},
      {"%2Fetc%2Fpasswd", nullptr},
  };
  // Two dots count as a step upwards only when they are a whole path part, so "a..b.png" passes.
  // An empty name gives an empty path, not the bare folder. Percent-encoded dots and slashes are
  // refused like the plain ones.
  for (const Case& c : cases) {
    const engine::Result<std::string> joined = JoinAvatarFolderFile("/f/UAsset/", c.name);
    if (c.joined == nullptr) {
      EXPECT_FALSE(joined) << c.name;
      EXPECT_FALSE(joined.Error().empty()) << c.name;
    } else {
      ASSERT_TRUE(joined) << c.name << ": " << joined.Error();
      EXPECT_EQ(*joined, c.joined);
    }
  }
}

}  // namespace
}  // namespace tavo
