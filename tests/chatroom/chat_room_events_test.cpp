// Speaking volumes, the group pose and face data in the seated room.
#include <gtest/gtest.h>

#include <any>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "avatar/CatchFace.h"
#include "chat_room_support.h"
#include "core/EventMgr.h"
#include "engine/assets/skinned_mesh_renderer.h"
#include "support/face_life_off.h"

namespace tavo {
namespace {

// Records what CHATROOM_SPEAKINGPLAYER carried, and the pose events.
struct RoomEvents {
  // Each firing adds one entry, even for an empty list, so the outer size counts events and the
  // inner vectors keep what each one carried.
  std::vector<std::vector<SpeakingPerson>> speaking;
  int poseBegin = 0;
  int poseEnd = 0;
  // The any_cast throws std::bad_any_cast for any payload other than a vector of SpeakingPerson,
  // so the handler checks the payload's type as well as its contents.
  void OnSpeaking(std::any p) { speaking.push_back(std::any_cast<std::vector<SpeakingPerson>>(p)); }
  void OnPoseBegin(std::any) { ++poseBegin; }
  void OnPoseEnd(std::any) { ++poseEnd; }
};

// Runs the seated room with a recorder attached to three events. The handlers are members because
// the same objects are passed to RegisterEvent in SetUp and to UnRegisterEvent in TearDown, and
// they point at the fixture's own events member.
class ChatRoomEventsTest : public test::ChatRoomTest {
 protected:
  void SetUp() override {
    ChatRoomTest::SetUp();
    EventMgr& e = EventMgr::Instance();
    e.RegisterEvent(EEventType::CHATROOM_SPEAKINGPLAYER, onSpeaking);
    e.RegisterEvent(EEventType::CHATROOM_POSEBEGIN, onPoseBegin);
    e.RegisterEvent(EEventType::CHATROOM_POSEEND, onPoseEnd);
  }
  void TearDown() override {
    // The handlers hold a pointer into this fixture, while EventMgr is reached through a shared
    // instance. They have to be unregistered before the fixture is destroyed, and this is done
    // before the base class stops the module.
    EventMgr& e = EventMgr::Instance();
    e.UnRegisterEvent(EEventType::CHATROOM_SPEAKINGPLAYER, onSpeaking);
    e.UnRegisterEvent(EEventType::CHATROOM_POSEBEGIN, onPoseBegin);
    e.UnRegisterEvent(EEventType::CHATROOM_POSEEND, onPoseEnd);
    ChatRoomTest::TearDown();
  }
  // AllSeated wants exactly this many players, each with its name tag in place. A failed ASSERT
  // here returns only from Seat, not from the calling test, so the test's later lines still run
  // and may fail as a consequence.
  void Seat(const nlohmann::json& users) {
    EnterRoom();
    SendRoster(users);
    ASSERT_TRUE(RunUntil([&] { return AllSeated(users.size()); }));
  }
  // Each volume is sent as text, not as a JSON number. The single frame runs before the caller
  // looks at the recorded events.
  void Speak(const nlohmann::json& users) {
    Send(1004, {{"roomID", "room"}, {"users", users}});
    Frames(1);
  }

  RoomEvents events;
  HandleEvent onSpeaking{&events, &RoomEvents::OnSpeaking};
  HandleEvent onPoseBegin{&events, &RoomEvents::OnPoseBegin};
  HandleEvent onPoseEnd{&events, &RoomEvents::OnPoseEnd};
};

TEST_F(ChatRoomEventsTest, SpeakingListsSeatedPlayersOnlyAndLightsTheirTags) {
  Seat(nlohmann::json::array({User(0, "a", 1), User(3, "b", 2)}));

  Speak(nlohmann::json::array({{{"id", "nobody"}, {"volume", "0.9"}}, {{"id", "ghost"}, {"volume", "0.5"}}}));
  ASSERT_EQ(events.speaking.size(), 1u);
  EXPECT_TRUE(events.speaking[0].empty()) << "fired with an empty list when nobody listed is seated";

  // The unseated id stands between the two seated ones on purpose: it must be dropped without
  // leaving a gap, so a and b end up at indexes 0 and 1 in the order of the report.
  Speak(nlohmann::json::array({{{"id", "a"}, {"volume", "0.80"}},
                               {{"id", "ghost"}, {"volume", "0.5"}},
                               {{"id", "b"}, {"volume", "0.2"}}}));
  ASSERT_EQ(events.speaking.size(), 2u);
  ASSERT_EQ(events.speaking[1].size(), 2u);
  EXPECT_EQ(events.speaking[1][0].userID, "a");
  EXPECT_FLOAT_EQ(events.speaking[1][0].volume, 0.8f);
  EXPECT_EQ(events.speaking[1][1].userID, "b");
  EXPECT_TRUE(log.Contains("I Tavo: Log： 正在说话的人｛0｝")) << "full-width braces: nothing substituted";
  // Volume 0.8 lights level 3 and 0.2 lights level 1; the checks below add that silence gives
  // level 0. Where the steps between them lie is not pinned here.
  EXPECT_EQ(Room().GetPlayerTitle("a")->CurrentVoiceLevel(), 3);
  EXPECT_EQ(Room().GetPlayerTitle("b")->CurrentVoiceLevel(), 1);

  // The next report without "b" turns its indicator off; a volume that is
  // no number counts as silence.
  Speak(nlohmann::json::array({{{"id", "a"}, {"volume", "loud"}}}));
  ASSERT_EQ(events.speaking.size(), 3u);
  EXPECT_FLOAT_EQ(events.speaking[2][0].volume, 0.0f);
  EXPECT_TRUE(log.Contains("the volume of a is not a number"));
  EXPECT_EQ(Room().GetPlayerTitle("a")->CurrentVoiceLevel(), 0);
  EXPECT_EQ(Room().GetPlayerTitle("b")->CurrentVoiceLevel(), 0);

  // No users, or an empty list: nothing is fired.
  Send(1004, {{"roomID", "room"}});
  // The frame inside Speak comes after both messages, so the count of 3 covers the missing list
  // and the empty one. This differs from the first report of the test, which listed only unknown
  // ids and did fire.
  Speak(nlohmann::json::array());
  EXPECT_EQ(events.speaking.size(), 3u);
}

TEST_F(ChatRoomEventsTest, SevenPoseIdsPoseSixAndTheSeventhPositionIsLogged) {
  Seat(SixUsers());
  // Position 7 names a seated player again: the room has six photo points.
  const nlohmann::json ids = {"u1", "u2", "u3", "u4", "u5", "u6", "u1"};
  Send(1008, {{"userIDs", ids}});
  Frames(1);
  for (int i = 0; i < 6; ++i) {
    const std::string id = "u" + std::to_string(i + 1);
    // The position in the list picks the photo point, not the seat. Index 0 gives Photo01 and the
    // clip ani_photo01, index 5 gives Photo06 and ani_photo06.
    EXPECT_EQ(ParentName(id), "Photo0" + std::to_string(i + 1)) << id;
    EXPECT_EQ(ModelOf(id)->transform()->localPosition, engine::Vec3(0.0f));
    EXPECT_EQ(Room().m_PlayerDic.at(id)->RequestedClip(), "ani_photo0" + std::to_string(i + 1));
    EXPECT_FALSE(Room().GetPlayerTitle(id)->gameObject()->ActiveSelf()) << "posing hides the name tag";
  }
  // The logged position counts from zero, so the seventh id is reported as 6. The loop above has
  // already shown that the repeated u1 stayed at Photo01.
  EXPECT_TRUE(log.Contains("I Tavo: Log： 位置不对：6"));
  EXPECT_EQ(events.poseBegin, 1) << "the room has a group-photo camera point";
  EXPECT_TRUE(Room().m_IsPhotoCamera);

  // A new pose list: those left out go back to their seats.
  Send(1008, {{"userIDs", {"u6", "u5"}}});
  Frames(1);
  // Positions are dealt afresh from the new list: u6 moves from Photo06 to Photo01 and u5 from
  // Photo05 to Photo02.
  EXPECT_EQ(ParentName("u6"), "Photo01");
  EXPECT_EQ(ParentName("u5"), "Photo02");
  EXPECT_EQ(ParentName("u1"), "Seat01");
  // Going back to the seat must also replace the requested clip, otherwise the player would sit
  // there with ani_photo01.
  EXPECT_EQ(Room().m_PlayerDic.at("u1")->RequestedClip(), "ani_sit01_male");
  EXPECT_TRUE(Room().GetPlayerTitle("u1")->gameObject()->ActiveSelf());
  // The begin event fires for every accepted pose list, not only when posing starts, hence 2
  // although the first pose was not ended in between.
  EXPECT_EQ(events.poseBegin, 2);

  Send(1009);
  Frames(1);
  for (int i = 0; i < 6; ++i) {
    const std::string id = "u" + std::to_string(i + 1);
    EXPECT_EQ(ParentName(id), "Seat0" + std::to_string(i + 1)) << id;
    EXPECT_TRUE(Room().GetPlayerTitle(id)->gameObject()->ActiveSelf()) << id;
  }
  EXPECT_TRUE(Room().m_PoseUserIDsList.empty());
  // A count of 1 after the first end message also shows that replacing the pose list earlier fired
  // no end event.
  EXPECT_EQ(events.poseEnd, 1);
  Send(1009);
  Frames(1);
  EXPECT_EQ(events.poseEnd, 2) << "the end of a pose is fired always";
}

TEST_F(ChatRoomEventsTest, PoseIdsThatAreNotSeatedAreSkipped) {
  Seat(nlohmann::json::array({User(0, "a", 1), User(3, "b", 2)}));
  Send(1008, {{"userIDs", {"ghost", "b", "a"}}});
  Frames(1);
  EXPECT_EQ(ParentName("b"), "Photo02") << "each id keeps its position in the list";
  EXPECT_EQ(ParentName("a"), "Photo03");
  // An unknown id is passed over without this line, which belongs to positions beyond the six
  // photo points. Here all three positions are in range.
  EXPECT_FALSE(log.Contains("位置不对"));
}

TEST_F(ChatRoomEventsTest, FaceDataMovesOnlyThatPlayersFace) {
  const test::FaceLifeOff latestRecordAsItStands;  // the exact weights of each record
  Seat(nlohmann::json::array({User(0, "a", 1), User(3, "b", 2), User(1, "c", 3)}));
  auto jawOpen = [&](const std::string& id) {
    auto* face = ModelOf(id)->GetComponent<CatchFace>();
    engine::SkinnedMeshRenderer* head = face != nullptr ? face->skinnedMeshRenderer.Get() : nullptr;
    // A missing face gives -1, a weight none of the checks expects, so the checks for 0 below
    // cannot pass just because a player has no head mesh.
    if (head == nullptr) return -1.0f;
    return head->GetBlendShapeWeight(head->sharedMesh()->GetBlendShapeIndex("blendShape1.jawOpen"));
  };
  std::vector<float> weights(51, 0.0f);
  weights[17] = 0.5f;  // jawOpen
  ASSERT_TRUE(transport->DeliverFace("b", {0.0f, 0.1f, 0.0f}, weights));
  // Full weights for an unseated id: if they reached a or c, the jaw would read 100 instead of 0.
  // The transport still accepts the delivery, so the dropping happens further on.
  ASSERT_TRUE(transport->DeliverFace("ghost", {0.0f, 0.0f, 0.0f}, std::vector<float>(51, 1.0f)));
  Frames(1);
  // Face records carry weights from 0 to 1 and blend shapes use 0 to 100, so 0.5 becomes 50.
  EXPECT_FLOAT_EQ(jawOpen("b"), 50.0f);
  EXPECT_FLOAT_EQ(jawOpen("a"), 0.0f);
  EXPECT_FLOAT_EQ(jawOpen("c"), 0.0f);

  // Once the player has left, its face data goes nowhere.
  SendRoster(nlohmann::json::array({User(0, "a", 1), User(1, "c", 3)}));
  Frames(1);
  ASSERT_TRUE(transport->DeliverFace("b", {0.0f, 0.0f, 0.0f}, weights));
  Frames(1);
  EXPECT_FLOAT_EQ(jawOpen("a"), 0.0f);
  EXPECT_FLOAT_EQ(jawOpen("c"), 0.0f);
}

// With the living faces on (the default): a speaking player whose host sends
// no face data moves its jaw with the volume; a silent neighbour's stays shut;
// a speaking player with face data shows the face data's jaw.
TEST_F(ChatRoomEventsTest, SpeakingPlayersWithoutFaceDataMoveTheirJaws) {
  Seat(nlohmann::json::array({User(0, "a", 1), User(3, "b", 2), User(1, "c", 3)}));
  auto jawOpen = [&](const std::string& id) {
    engine::SkinnedMeshRenderer* head = ModelOf(id)->GetComponent<CatchFace>()->skinnedMeshRenderer.Get();
    return head->GetBlendShapeWeight(head->sharedMesh()->GetBlendShapeIndex("blendShape1.jawOpen"));
  };
  std::vector<float> weights(51, 0.0f);
  // This puts b's jaw at 10, well below the 20 that the voice alone has to exceed for a at the
  // same volume. The height of b's jaw therefore tells which source drives it.
  weights[17] = 0.1f;  // jawOpen
  std::map<std::string, float> low, high;
  for (int frame = 0; frame < 30; ++frame) {
    // The report is repeated at frames 0, 5, 10 and so on with an unchanged volume, so the
    // movement measured for a cannot come from a change in the reported value.
    if (frame % 5 == 0) Speak(nlohmann::json::array({{{"id", "a"}, {"volume", "0.7"}}, {{"id", "b"}, {"volume", "0.7"}}}));
    ASSERT_TRUE(transport->DeliverFace("b", {0.0f, 0.0f, 0.0f}, weights));
    Frames(1);
    // From the fourth frame on: the face data has taken b's face over (100 ms).
    if (frame < 3) continue;
    for (const char* id : {"a", "b", "c"}) {
      const float w = jawOpen(id);
      // The first measured frame sets both ends of the range. Without that, the map's default of 0
      // would remain the minimum, and a jaw held still at 30 would seem to have moved by 30.
      low[id] = frame == 3 ? w : std::min(low[id], w);
      high[id] = frame == 3 ? w : std::max(high[id], w);
    }
  }
  EXPECT_GT(high["a"], 20.0f);
  EXPECT_GT(high["a"] - low["a"], 5.0f) << "the jaw moves with the voice";
  EXPECT_NEAR(high["b"], 10.0f, 1e-3f) << "face data wins";
  EXPECT_EQ(high["c"], 0.0f) << "a silent player's mouth stays shut";

  // Silence: the mouth closes.
  Speak(nlohmann::json::array({{{"id", "c"}, {"volume", "0.0"}}}));
  // The mouth may close gradually, so it gets 20 frames and then only has to be nearly shut.
  Frames(20);
  EXPECT_LT(jawOpen("a"), 0.5f);
}

// Six seated players without face data: each blinks within 6 s of sitting
// down, on a phase of its own.
TEST_F(ChatRoomEventsTest, SeatedPlayersWithoutFaceDataBlinkOnTheirOwnPhases) {
  nlohmann::json users = nlohmann::json::array();
  // The avatar index repeats after three, so p1 and p4 share an avatar, as do p2 and p5, and p3
  // and p6. Phases derived from the avatar alone would coincide.
  for (int i = 0; i < 6; ++i) users.push_back(User(static_cast<size_t>(i % 3), "p" + std::to_string(i + 1), i + 1));
  Seat(users);
  std::map<std::string, int> firstBlink;
  // The limit of 180 frames stands for the 6 s, which is 30 frames a second. The loop ends early
  // once all six have blinked.
  for (int frame = 1; frame <= 180 && firstBlink.size() < 6; ++frame) {
    Frames(1);
    for (int i = 1; i <= 6; ++i) {
      const std::string id = "p" + std::to_string(i);
      engine::SkinnedMeshRenderer* head = ModelOf(id)->GetComponent<CatchFace>()->skinnedMeshRenderer.Get();
      const float blink = head->GetBlendShapeWeight(head->sharedMesh()->GetBlendShapeIndex("blendShape1.eyeBlink_L"));
      // Only the first frame with a lowered lid is stored; later frames of the same blink and
      // later blinks leave it alone.
      if (blink > 0.0f && firstBlink.count(id) == 0) firstBlink[id] = frame;
    }
  }
  ASSERT_EQ(firstBlink.size(), 6u) << "every player blinks within 6 s";
  // The set merges equal frame numbers, so two players starting to blink in the same frame would
  // leave five entries instead of six.
  std::set<int> phases;
  for (const auto& [id, frame] : firstBlink) phases.insert(frame);
  EXPECT_EQ(phases.size(), 6u) << "six phases, also for players with the same avatar";
}

}  // namespace
}  // namespace tavo
