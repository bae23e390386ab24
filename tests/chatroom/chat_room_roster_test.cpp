// The roster of the chat room on the sample content: seating, moving,
// leaving, and what a removal gives back.
#include <gtest/gtest.h>

#include <algorithm>

#include "chat_room_support.h"
#include "engine/scene.h"

namespace tavo {
namespace {

using test::ChatRoomTest;

TEST_F(ChatRoomTest, ARosterBeforeTheRoomSeatsNobodyUntilTheRoomIsThereThenEveryone) {
  SendRoster(SixUsers());
  // Twenty frames leave time for a load that starts too early to show up in m_AvatarDic or in the
  // records' flags.
  Frames(20);
  EXPECT_EQ(Room().m_PlayerInfoDic.size(), 6u);
  EXPECT_TRUE(Room().m_AvatarDic.empty()) << "no avatar loads before the room's resources";
  for (const auto& [id, record] : Room().m_PlayerInfoDic) {
    EXPECT_FALSE(record.isLoaded || record.isLoading) << id;
  }

  EnterRoom();
  // No second roster is sent: entering the room has to work off the records stored earlier.
  ASSERT_TRUE(RunUntil([&] { return AllSeated(6); }));
  for (int seat = 1; seat <= 6; ++seat) {
    const std::string id = "u" + std::to_string(seat);
    engine::GameObject* model = ModelOf(id);
    ASSERT_NE(model, nullptr) << id;
    EXPECT_EQ(ParentName(id), "Seat0" + std::to_string(seat));
    // The position is local to the seat object, so zero means the model stands exactly on its
    // seat. The same holds for the photo points.
    EXPECT_EQ(model->transform()->localPosition, engine::Vec3(0.0f)) << id;
    const PlayerInfo& record = Room().m_PlayerInfoDic.at(id);
    EXPECT_TRUE(record.isLoaded && !record.isLoading) << id;
    // The seat number is kept in the roster record, the player and the name tag, and all three
    // have to agree.
    EXPECT_EQ(Room().m_PlayerDic.at(id)->Info().seatID, seat);
    // The name tag sits on the room's canvas with the player's name.
    PlayerTitle* title = Room().GetPlayerTitle(id);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->gameObject()->Parent()->Name(), "CanvasUI");
    EXPECT_EQ(title->ShownName(), record.name);
    EXPECT_EQ(title->SeatId(), seat);
  }
  EXPECT_TRUE(log.Contains("我是聊天资源场景加载完的回调"));
  EXPECT_TRUE(log.Contains("我是聊天多有资源包含场景数据等完成的回调"));
}

TEST_F(ChatRoomTest, APlayerMovedToAnotherSeatKeepsItsAvatarAndSitsThere) {
  EnterRoom();
  nlohmann::json users = nlohmann::json::array({User(0, "a", 1, "Ann"), User(3, "b", 2)});
  SendRoster(users);
  ASSERT_TRUE(RunUntil([&] { return AllSeated(2); }));
  // The pointer and the model's instance id are remembered because a reload would seat an
  // equal-looking avatar; only identity shows that the first one was kept.
  const Avatar* avatar = Room().m_AvatarDic.at("a").get();
  const int modelId = ModelOf("a")->InstanceId();
  const auto holds = Holds();

  // The id stays "a" while seat and name change, so the room has to treat this as an update of a
  // known player and not as a new one.
  users[0]["seatID"] = 5;
  users[0]["name"] = "Ann Lee";
  SendRoster(users);
  // A fixed number of frames is used because AllSeated(2) already holds before the move and would
  // not wait for it.
  Frames(3);
  EXPECT_EQ(Room().m_AvatarDic.at("a").get(), avatar);
  ASSERT_NE(ModelOf("a"), nullptr);
  EXPECT_EQ(ModelOf("a")->InstanceId(), modelId) << "the avatar is not loaded again";
  EXPECT_EQ(ParentName("a"), "Seat05");
  EXPECT_EQ(ModelOf("a")->transform()->localPosition, engine::Vec3(0.0f));
  EXPECT_EQ(Room().m_PlayerInfoDic.at("a").seatID, 5);
  EXPECT_EQ(Room().m_PlayerDic.at("a")->Info().seatID, 5);
  EXPECT_EQ(Room().GetPlayerTitle("a")->ShownName(), "Ann Lee");
  EXPECT_EQ(Room().GetPlayerTitle("a")->SeatId(), 5);
  EXPECT_EQ(ParentName("b"), "Seat02");
  // Only the seat clip changed hands.
  auto withoutClips = [](std::map<std::string, int> m) {
    std::erase_if(m, [](const auto& e) { return e.first.find("ani_") != std::string::npos; });
    return m;
  };
  EXPECT_EQ(withoutClips(Holds()), withoutClips(holds));
}

TEST_F(ChatRoomTest, AnEmptyRosterRemovesEveryoneAndGivesBackWhatTheyTook) {
  EnterRoom();
  // Lets work left over from entering the room finish, as Holds also lists entries that are still
  // loading and the baseline should contain none of the passing ones.
  Frames(5);
  const auto empty = Holds();
  SendRoster(SixUsers());
  ASSERT_TRUE(RunUntil([&] { return AllSeated(6); }));
  // Proves that six players do take resources; without it, the comparison with the baseline
  // further down could pass without showing anything.
  EXPECT_NE(Holds(), empty);

  SendRoster(nlohmann::json::array());
  Frames(5);
  EXPECT_TRUE(Room().m_PlayerInfoDic.empty());
  EXPECT_TRUE(Room().m_PlayerDic.empty());
  EXPECT_TRUE(Room().m_AvatarDic.empty());
  EXPECT_EQ(Holds(), empty);
  EXPECT_EQ(engine::GameObject::Find("player_name"), nullptr) << "every name tag went back";
  EXPECT_EQ(engine::GameObject::Find("CanvasUI")->transform()->ChildCount(), 0);

  // A message without a users list changes nothing.
  SendRoster(SixUsers());
  ASSERT_TRUE(RunUntil([&] { return AllSeated(6); }));
  // Only a list that is present and empty clears the room. A message lacking the key must not be
  // read as an empty roster.
  Send(1003, {{"roomID", "room"}});
  Frames(2);
  EXPECT_EQ(Room().m_PlayerInfoDic.size(), 6u);
}

TEST_F(ChatRoomTest, ANewRecordLoadsWhateverLoadingFlagsTheHostSends) {
  EnterRoom();
  nlohmann::json user = User(1, "flagged", 3);
  // If these flags were taken over into the new record, the player would count as loaded or
  // loading, no load would start and the wait below would run out.
  user["isLoaded"] = true;
  user["isLoading"] = true;
  SendRoster(nlohmann::json::array({user}));
  ASSERT_TRUE(RunUntil([&] { return AllSeated(1); }));
  EXPECT_EQ(ParentName("flagged"), "Seat03");
}

TEST_F(ChatRoomTest, LeavingTheRoomReleasesEveryPlayer) {
  EnterRoom();
  Frames(5);
  const auto empty = Holds();
  SendRoster(SixUsers());
  Send(1008, {{"userIDs", {"u1", "u2"}}});
  // Three frames are meant to start the loads without finishing them, so leaving has to deal with
  // avatars in every stage. Waiting for AllSeated here would lose that case.
  Frames(3);  // still loading
  Room().ExitRoom();
  Frames(5);
  EXPECT_FALSE(Room().m_BScnemLoaded);
  EXPECT_TRUE(Room().m_PlayerInfoDic.empty() && Room().m_AvatarDic.empty() && Room().m_PlayerDic.empty());
  EXPECT_TRUE(Room().m_PoseUserIDsList.empty()) << "the pose ends with the room";
  // Equality with the baseline covers the interrupted loads too: a result arriving after the exit
  // must not keep its count.
  EXPECT_EQ(Holds(), empty);
  // A roster now waits for the room again.
  SendRoster(SixUsers());
  Frames(10);
  EXPECT_TRUE(Room().m_AvatarDic.empty());
}

// The room has six seats: a roster of many more players (a careless host, a
// hostile one) loads six avatars, not one per player.
TEST_F(ChatRoomTest, OnlyPlayersHoldingAFreeSeatLoadAnAvatarAndAFreedSeatGoesToTheNext) {
  EnterRoom();
  // u1..u6 on seats 1..6, then v1..v6 on the same seats, then three on seats the room does not have.
  nlohmann::json users = SixUsers();
  // The v players land at indexes 6 to 11 and share seats with u1 to u6, who are listed first and
  // so win them.
  for (int i = 0; i < 6; ++i) users.push_back(User(static_cast<size_t>(i + 1), "v" + std::to_string(i + 1), i + 1));
  // Seats 0, 7 and -1 lie just outside the range 1 to 6 or below zero. They bring the roster to
  // 15.
  for (int seat : {0, 7, -1}) users.push_back(User(0, "w" + std::to_string(seat), seat));
  SendRoster(users);
  // One frame is enough to see how many loads begin; checking only at the end would miss avatars
  // that were loaded and then dropped.
  Frames(1);
  EXPECT_EQ(Room().m_AvatarDic.size(), 6u) << "only the six seat holders start loading";
  ASSERT_TRUE(RunUntil([&] { return SeatedCount() == 6; }));
  Frames(5);
  EXPECT_EQ(Room().m_PlayerInfoDic.size(), 15u) << "everyone stays in the roster";
  EXPECT_EQ(Room().m_AvatarDic.size(), 6u);
  for (int i = 1; i <= 6; ++i) {
    EXPECT_EQ(ParentName("u" + std::to_string(i)), "Seat0" + std::to_string(i));
    const PlayerInfo& v = Room().m_PlayerInfoDic.at("v" + std::to_string(i));
    EXPECT_FALSE(v.isLoaded || v.isLoading);
  }
  // The 9 are the six v players plus the three with impossible seats: 15 players less 6 seats.
  const std::string line = "E Tavo: LogError： ChatRoomMgr: 9 of the 15 players of the roster hold no free seat of the room's 6 and get no avatar";
  EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), line), 1) << "one line for the message";

  // u2 leaves, and v5 is listed before u5: seat 2 goes to v2, seat 5 to v5;
  // u5 keeps its record but gives its avatar back.
  nlohmann::json next = nlohmann::json::array({users[10]});
  for (size_t i = 0; i < users.size(); ++i) {
    if (i != 1 && i != 10) next.push_back(users[i]);
  }
  SendRoster(next);
  // Waits for the two newcomers by name, since the number of seated players was already 6 before
  // the change.
  ASSERT_TRUE(RunUntil([&] { return ModelOf("v2") != nullptr && ModelOf("v5") != nullptr; }));
  Frames(5);
  EXPECT_EQ(Room().m_AvatarDic.size(), 6u);
  // The order of the list decides who holds a seat, even against a player already sitting there
  // with a loaded avatar.
  EXPECT_EQ(ModelOf("u5"), nullptr);
  EXPECT_EQ(Room().GetPlayerTitle("u5"), nullptr);
  EXPECT_FALSE(Room().m_PlayerInfoDic.at("u5").isLoaded);
  EXPECT_EQ(ParentName("v2"), "Seat02");
  EXPECT_EQ(ParentName("v5"), "Seat05");
  EXPECT_EQ(SeatedCount(), 6u);
  // Now 14 less 6 gives 8: u5, v1, v3, v4, v6 and the three with impossible seats.
  EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(),
                       "E Tavo: LogError： ChatRoomMgr: 8 of the 14 players of the roster hold no free seat of the room's 6 and get no avatar"),
            1);

  // A roster that fits the room says nothing.
  const size_t lines = log.lines.size();
  SendRoster(SixUsers());
  ASSERT_TRUE(RunUntil([&] { return AllSeated(6); }));
  for (size_t i = lines; i < log.lines.size(); ++i) EXPECT_EQ(log.lines[i].find("hold no free seat"), std::string::npos);
}

// A roster that arrives before the room loads the seat holders only.
TEST_F(ChatRoomTest, ARosterBeforeTheRoomLoadsOnlyTheSeatHoldersWhenTheRoomIsThere) {
  nlohmann::json users = SixUsers();
  // Seat 3 is already claimed by u3 earlier in the list, so this player must wait without loading,
  // just as it would if the room were there first.
  users.push_back(User(0, "extra", 3));
  SendRoster(users);
  EnterRoom();
  ASSERT_TRUE(RunUntil([&] { return SeatedCount() == 6; }));
  Frames(5);
  EXPECT_EQ(Room().m_AvatarDic.count("extra"), 0u);
  EXPECT_FALSE(Room().m_PlayerInfoDic.at("extra").isLoading);
}

TEST(ChatRoomSeats, NumbersComeFromTheSeatNames) {
  struct Case {
    const char* name;
    int number;
  };
  // The number is what follows "Seat0", and it has to be a number up to the end: "Seat03y" gives
  // 0, as does "Seat10", which lacks the zero. Text in front is ignored, so "xSeat03" gives 3, and
  // a sign is accepted. A result of 0 stands for no seat number.
  const Case cases[] = {{"Seat01", 1}, {"Seat06", 6}, {"Seat012", 12}, {"Seat0", 0},  {"Seat0x", 0},
                        {"Chair", 0},  {"xSeat03", 3}, {"Seat03y", 0}, {"Seat10", 0}, {"Seat0-2", -2}};
  for (const Case& c : cases) EXPECT_EQ(ChatRoomMgr::GetNumbySeat(c.name), c.number) << c.name;
}

TEST(ChatRoomSeats, TheEmptySeatIsTheLowestNobodyTakes) {
  ChatRoomMgr& room = ChatRoomMgr::Instance();
  // The manager is a shared instance and this test has no fixture, so it clears the records
  // itself, before and after.
  room.RemoveAllPlayer();
  EXPECT_EQ(room.GetEmptySeatId(), 1);
  for (int seat : {1, 2, 4}) {
    PlayerInfo p;
    p.id = "s" + std::to_string(seat);
    p.seatID = seat;
    // Records are put in directly, without a room or any avatar, because the seat queries work on
    // the records alone.
    room.AddPlayerInfo(p.id, p);
  }
  EXPECT_EQ(room.GetEmptySeatId(), 3);
  EXPECT_EQ(room.GetPlayerBySeatId(4)->id, "s4");
  EXPECT_EQ(room.GetPlayerBySeatId(3), nullptr);
  for (int seat : {3, 5, 6}) {
    PlayerInfo p;
    p.id = "s" + std::to_string(seat);
    p.seatID = seat;
    room.AddPlayerInfo(p.id, p);
  }
  // With all six seats taken there is no lowest free one, and -1 tells the caller so.
  EXPECT_EQ(room.GetEmptySeatId(), -1);
  EXPECT_TRUE(room.IsExistPlayerById("s5"));
  room.RemoveAllPlayer();
  EXPECT_FALSE(room.IsExistPlayerById("s5"));
}

}  // namespace
}  // namespace tavo
