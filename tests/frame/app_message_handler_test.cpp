/*
 * Drives the incoming half of the host link: JSON texts handed to AppToTavo wait in a queue until
 * the next frame handles them in one batch. The result shows as entries in the fixture's event
 * log, as state on the singletons, or as error lines. The tests therefore queue first, call
 * RunFrames and only then look. Face frames go another way: they skip the queue and replace the
 * shared record m_CatchFaceData on the thread that delivers them.
 */
#include <gtest/gtest.h>

#include <thread>

#include "avatar_scenes/CreatePlayerMgr.h"
#include "avatar_scenes/PlayerModel.h"
#include "chatroom/ChatRoomMgr.h"
#include "engine/send_message.h"
#include "frame/host_link_support.h"

namespace tavo {
namespace {

using Handler = test::HostLinkTest;

TEST_F(Handler, MessagesOfOneFrameAreHandledInArrivalOrder) {
  handler->AppToTavo(R"({"messageType":1001,"content":{"url":"a"}})");
  handler->AppToTavo(R"({"messageType":1006})");
  handler->AppToTavo(R"({"messageType":1001,"content":{"url":"b"}})");
  EXPECT_TRUE(events.got.empty()) << "nothing is handled on the caller's thread";
  RunFrames(1);
  EXPECT_EQ(events.got, (std::vector<std::string>{"load:a", "close", "load:b"}));
  EXPECT_EQ(handler->QueuedCount(), 0u);
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
}

TEST_F(Handler, AMessageQueuedDuringTheBatchWaitsForTheNextFrame) {
  // Plays a listener that sends a message from inside the dispatch. The batch has to be fixed
  // before handling starts; a loop that ran until the queue was empty would handle "late" in the
  // same frame.
  struct Requeue {
    AppMessageHandler* handler;
    void On(std::any) { handler->AppToTavo(R"({"messageType":1001,"content":{"url":"late"}})"); }
  } requeue{handler};
  const HandleEvent h(&requeue, &Requeue::On);
  EventMgr::Instance().RegisterEvent(EEventType::CHATROOM_CLOSESCENEFEATURE, h);
  handler->AppToTavo(R"({"messageType":1006})");
  RunFrames(1);
  EventMgr::Instance().UnRegisterEvent(EEventType::CHATROOM_CLOSESCENEFEATURE, h);
  EXPECT_EQ(events.got, (std::vector<std::string>{"close"}));
  EXPECT_EQ(handler->QueuedCount(), 1u);
  RunFrames(1);
  EXPECT_EQ(events.got, (std::vector<std::string>{"close", "load:late"}));
}

TEST_F(Handler, ContentAndTypeCodeInEitherForm) {
  // Here content is itself JSON text, so it is decoded twice: once as a string, then as an object.
  handler->AppToTavo(R"({"messageType":1001,"content":"{\"url\":\"from a string\"}"})");
  handler->AppToTavo(R"({"messageType":"1001","content":{"url":"numeric text"}})");
  // A type code written as 1001.0 still counts as a whole number, and it may follow the content.
  handler->AppToTavo(R"({"content":{"url":"type after content"},"messageType":1001.0})");
  RunFrames(1);
  EXPECT_EQ(events.got,
            (std::vector<std::string>{"load:from a string", "load:numeric text", "load:type after content"}));
  EXPECT_EQ(CreatePlayerMgr::Instance().m_LoadPlayerURL, "type after content");
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
}

TEST_F(Handler, TypesWithoutARecordNeedNoContentAndUnknownTypesAreIgnoredSilently) {
  // Set first so that the effect of 1007, which leaves no entry in the event log, can be seen.
  ChatRoomMgr::Instance().m_BScnemLoaded = true;
  for (const char* text : {R"({"messageType":1006})", R"({"messageType":1007})", R"({"messageType":1009})",
                           R"({"messageType":1006,"content":"not even json"})", R"({"messageType":2999})",
                           R"({"messageType":1999,"content":[1]})"}) {
    handler->AppToTavo(text);
  }
  RunFrames(1);
  EXPECT_EQ(events.got, (std::vector<std::string>{"close", "close"}));
  EXPECT_FALSE(ChatRoomMgr::Instance().m_BScnemLoaded) << "1007 leaves the chat room";
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
}

TEST_F(Handler, ABadMessageIsRefusedAloneAndTheBatchGoesOn) {
  struct Case {
    std::string text;
    const char* error;  // the error line it writes
  };
  // A line with "a message was refused" belongs to a text that yielded no usable type code;
  // otherwise the line names the code. The nested case carries a valid 1003 and still gets the
  // first form, because its 100 levels break the limit of 64 for the text as a whole. Entries
  // ending in "(" stop before the parser's own detail.
  const Case bad[] = {
      {"not json", "E Tavo: LogError： AppMessageHandler: a message was refused: not valid JSON ("},
      {"[1,2]", "E Tavo: LogError： AppMessageHandler: a message was refused: not a JSON object"},
      {R"({"content":{}})", "E Tavo: LogError： AppMessageHandler: a message was refused: \"messageType\" is missing"},
      {R"({"messageType":"abc"})",
       "E Tavo: LogError： AppMessageHandler: a message was refused: \"messageType\" \"abc\" is not a number"},
      {R"({"messageType":true})",
       "E Tavo: LogError： AppMessageHandler: a message was refused: \"messageType\" must be a whole number, got a "
       "boolean"},
      {R"({"messageType":1001,"content":{"url":5}})",
       "E Tavo: LogError： AppMessageHandler: message 1001 refused: member \"url\": expected a string, got an integer"},
      {R"({"messageType":1003,"content":{"users":[{"id":"a","seatID":"1"}]}})",
       "E Tavo: LogError： AppMessageHandler: message 1003 refused: member \"users[0].seatID\": expected an integer, "
       "got a string"},
      {R"({"messageType":1000})", "E Tavo: LogError： AppMessageHandler: message 1000 refused: content is missing"},
      {R"({"messageType":1011,"content":7})",
       "E Tavo: LogError： AppMessageHandler: message 1011 refused: content must be an object or a string, got an "
       "integer"},
      {R"({"messageType":1012,"content":"{oops"})",
       "E Tavo: LogError： AppMessageHandler: message 1012 refused: content: not valid JSON ("},
      {"{\"messageType\":1003,\"content\":" + std::string(100, '[') + std::string(100, ']') + "}",
       "E Tavo: LogError： AppMessageHandler: a message was refused: nested deeper than 64 levels"},
  };
  // Each bad text is followed by a good one: 11 cases give 22 messages, 11 "close" events and 11
  // error lines.
  for (const Case& c : bad) {
    handler->AppToTavo(c.text);
    handler->AppToTavo(R"({"messageType":1006})");
  }
  RunFrames(1);
  EXPECT_EQ(events.got, std::vector<std::string>(std::size(bad), "close")) << "every valid message is still handled";
  const std::vector<std::string> errors = Errors();
  // Has to stop the test on a mismatch, since the loop below indexes errors by the positions in
  // bad.
  ASSERT_EQ(errors.size(), std::size(bad));
  for (size_t i = 0; i < std::size(bad); ++i) {
    EXPECT_EQ(errors[i].rfind(bad[i].error, 0), 0u) << errors[i];
  }
}

TEST_F(Handler, PlayerDescriptionGoesToThePlayerModelAndTheEventCarriesTheUrls) {
  handler->AppToTavo(
      R"({"messageType":1005,"content":{"id":"u1","name":"小明","gender":2,"assetURLs":["x/","y/"],"material":"m"}})");
  handler->AppToTavo(R"({"messageType":1005,"content":{"id":"u2"}})");
  RunFrames(1);
  EXPECT_EQ(events.got, (std::vector<std::string>{"load:[x/,y/]", "load:-"}));
  const PlayerModel& model = PlayerModel::Instance();
  EXPECT_EQ(model.PlayerId, "u2");
  // The second description had no assetURLs, and the list from u1 is not kept.
  EXPECT_FALSE(model.PlayerURLs);
  // Handles the content at once on this thread, with neither queue nor frame.
  handler->HandleMessage(1005, R"({"id":"u1","name":"小明","gender":2,"assetURLs":["x/"],"material":"m"})");
  EXPECT_EQ(model.PlayerName, "小明");
  EXPECT_EQ(model.PlayerSex, 2);
  EXPECT_EQ(model.PlayerURLs, (std::vector<std::string>{"x/"}));
  EXPECT_EQ(model.PlayerMaterialName, "m");
}

TEST_F(Handler, HostCallsArriveThroughTheSendMessageFacility) {
  engine::SendMessage("AppMessageHandler", "AppToTavo", R"({"messageType":1006})");
  engine::SendMessage("NoSuchObject", "AppToTavo", R"({"messageType":1006})");
  engine::SendMessage("AppMessageHandler", "NoSuchMethod", "x");
  EXPECT_TRUE(events.got.empty());
  RunFrames(1);
  EXPECT_EQ(events.got, (std::vector<std::string>{"close"}));
  const std::vector<std::string> errors = Errors();
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0], "E SendMessage: no active object named \"NoSuchObject\" for AppToTavo");
  EXPECT_EQ(errors[1], "E SendMessage: \"AppMessageHandler\" has no method NoSuchMethod");
}

TEST_F(Handler, StartRegistersTheFaceCallbackAndFramesArriveOnTheHostThread) {
  RunFrames(1);
  EXPECT_EQ(Called(),
            (std::vector<std::string>{"AVATARRemoveFaceDrivingDataCallback", "AVATARRegisterFaceDrivingDataCallback"}));
  // A record with an empty user id exists before the first face frame, so a reader finds a
  // non-null pointer.
  std::shared_ptr<CatchFaceData> empty = AppMessageHandler::m_CatchFaceData.load();
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->userID.empty());

  std::thread host([&] { EXPECT_TRUE(transport->DeliverFace("用户1", {0.1f, 0.2f, 0.3f}, {0.5f, -0.2f})); });
  host.join();
  std::shared_ptr<CatchFaceData> got = AppMessageHandler::m_CatchFaceData.load();
  ASSERT_TRUE(got);
  // The test still holds the old record, so the new one cannot have been allocated at the same
  // address.
  EXPECT_NE(got, empty) << "each frame replaces the record";
  EXPECT_EQ(got->userID, "用户1");
  EXPECT_EQ(got->eulerAngles, (std::vector<float>{0.1f, 0.2f, 0.3f}));
  EXPECT_EQ(got->blendShapes, (std::vector<float>{0.5f, -0.2f}));

  AppMessageHandler::AavtarFaceDrivingData("u2", AVATARFaceDrivingData{{1, 2, 3}, {0.25f}});
  EXPECT_EQ(AppMessageHandler::m_CatchFaceData.load()->userID, "u2");
  EXPECT_EQ(AppMessageHandler::m_CatchFaceData.load()->blendShapes, (std::vector<float>{0.25f}));

  // m_CatchFaceData is static and would outlive the handler if it were not cleared. The fixture's
  // handler pointer dangles from here on; its TearDown does not use it.
  engine::GameObject::DestroyImmediate(handler->gameObject());
  EXPECT_FALSE(AppMessageHandler::m_CatchFaceData.load()) << "dropped when the handler goes";
}

}  // namespace
}  // namespace tavo
