// The input limits of the host link and the content readers: each is
// accepted at the limit and refused one step past it, with an error line that
// says which limit, and nothing else of the batch is lost.
#include <gtest/gtest.h>

#include <string>

#include "avatar/AvatarRes.h"
#include "avatar/AvatarShape.h"
#include "engine/json/read.h"
#include "frame/MessageRecords.h"
#include "frame/host_link_support.h"
#include "scenes/SceneRes.h"

namespace tavo {
namespace {

using Limits = test::HostLinkTest;

// A 1001 message whose text is exactly `size` bytes long.
constexpr std::string_view kHead = R"({"messageType":1001,"content":{"url":")";
constexpr std::string_view kTail = R"("}})";
std::string LoadModleOfSize(size_t size) {
  return std::string(kHead) + std::string(size - kHead.size() - kTail.size(), 'u') + std::string(kTail);
}

std::string Nested(int depth, const std::string& inner) {
  return std::string(static_cast<size_t>(depth), '[') + inner + std::string(static_cast<size_t>(depth), ']');
}

std::string Ids(size_t count) {
  std::string list;
  for (size_t i = 0; i < count; ++i) list += (i ? ",\"u" : "\"u") + std::to_string(i) + "\"";
  return "[" + list + "]";
}

TEST_F(Limits, MessageSizeIsCheckedBeforeReading) {
  handler->AppToTavo(LoadModleOfSize(AppMessageHandler::kMaxMessageBytes));
  handler->AppToTavo(LoadModleOfSize(AppMessageHandler::kMaxMessageBytes + 1));
  handler->AppToTavo(R"({"messageType":1006})");
  RunFrames(1);
  ASSERT_EQ(events.got.size(), 2u) << "the message at the limit and the one after the refusal";
  const size_t urlBytes = AppMessageHandler::kMaxMessageBytes - kHead.size() - kTail.size();
  EXPECT_EQ(events.got[0], "load:" + std::string(urlBytes, 'u'));
  EXPECT_EQ(events.got[1], "close");
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_NE(Errors()[0].find("a text of 1048577 bytes, over the limit of 1048576"), std::string::npos) << Errors()[0];
}

TEST_F(Limits, NestingDepthOfEnvelopesAndContentTexts) {
  const int limit = engine::json::kDefaultMaxDepth;
  // The envelope object is one level, "content" another: 62 more fit.
  handler->AppToTavo(R"({"messageType":1001,"content":{"url":"a","deep":)" + Nested(limit - 2, "0") + "}}");
  handler->AppToTavo(R"({"messageType":1001,"content":{"url":"b","deep":)" + Nested(limit - 1, "0") + "}}");
  // A content given as a string is parsed on its own, with the same limit.
  handler->AppToTavo(R"({"messageType":1001,"content":"{\"url\":\"c\",\"deep\":)" + Nested(limit, "0") + "}\"}");
  RunFrames(1);
  EXPECT_EQ(events.got, (std::vector<std::string>{"load:a"}));
  ASSERT_EQ(Errors().size(), 2u) << ::testing::PrintToString(Errors());
  for (const std::string& e : Errors()) EXPECT_NE(e.find("nested deeper than 64 levels"), std::string::npos) << e;
}

TEST_F(Limits, ArrayLengthOfRecords) {
  handler->AppToTavo(R"({"messageType":1008,"content":{"userIDs":)" + Ids(engine::json::kMaxArrayLength) + "}}");
  handler->AppToTavo(R"({"messageType":1008,"content":{"userIDs":)" + Ids(engine::json::kMaxArrayLength + 1) + "}}");
  RunFrames(1);
  ASSERT_EQ(Errors().size(), 1u) << ::testing::PrintToString(Errors());
  EXPECT_NE(Errors()[0].find("message 1008 refused: member \"userIDs\": array of 4097 elements, over the limit of 4096"),
            std::string::npos)
      << Errors()[0];

  // The face-data fast path has the same limit.
  CatchFaceData face;
  std::string many = "[";
  for (size_t i = 0; i <= engine::json::kMaxArrayLength; ++i) many += i ? ",0.5" : "0.5";
  many += "]";
  EXPECT_EQ(engine::json::Read(R"({"blendShapes":)" + many + "}", face).Error(), "member \"blendShapes\": array of 4097 elements, over the limit of 4096");
}

TEST(ContentLimits, DeepAndLongContentFilesAreRefused) {
  const std::string deep = R"({"szName":"a","x":)" + Nested(engine::json::kDefaultMaxDepth, "0") + "}";
  EXPECT_EQ(ParseSceneRes(deep).Error(), "nested deeper than 64 levels");
  EXPECT_EQ(ParseAvatarRes(deep).Error(), "nested deeper than 64 levels");
  EXPECT_EQ(
      ParseAvatarShape(R"({"joint_offset":{"Neck":)" + Nested(engine::json::kDefaultMaxDepth, "0") + "}}").Error(),
      "nested deeper than 64 levels");
  std::string longArray = "[";
  for (size_t i = 0; i <= engine::json::kMaxArrayLength; ++i) longArray += i ? ",0" : "0";
  longArray += "]";
  EXPECT_EQ(ParseAvatarShape(R"({"joint_offset":{"Neck":)" + longArray + "}}").Error(),
            "member \"joint_offset.Neck\": array of 4097 elements, over the limit of 4096");
}

}  // namespace
}  // namespace tavo
