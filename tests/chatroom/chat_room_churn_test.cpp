// Players joining, leaving and changing seats while their avatars, clips and
// name tags are still on their way: after an empty roster every count is
// back where the empty room had it, and nothing that arrives late touches a
// released player (the sanitizer builds run this too).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "chat_room_support.h"

namespace tavo {
namespace {

class ChatRoomChurnTest : public test::ChatRoomTest {
 protected:
  // A roster of up to six of nine ids on distinct seats, each with a random avatar.
  nlohmann::json RandomRoster(std::mt19937& rng) const {
    std::vector<int> ids = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<int> seats = {1, 2, 3, 4, 5, 6};
    std::shuffle(ids.begin(), ids.end(), rng);
    std::shuffle(seats.begin(), seats.end(), rng);
    const int count = std::uniform_int_distribution<int>(0, 6)(rng);
    nlohmann::json users = nlohmann::json::array();
    for (int i = 0; i < count; ++i) {
      const size_t avatar = std::uniform_int_distribution<size_t>(0, avatars.size() - 1)(rng);
      users.push_back(User(avatar, "p" + std::to_string(ids[static_cast<size_t>(i)]), seats[static_cast<size_t>(i)]));
    }
    return users;
  }
  std::vector<std::string> Errors() const {
    std::vector<std::string> out;
    for (const auto& l : log.lines) {
      if (l.rfind("E ", 0) == 0 || l.rfind("W ", 0) == 0) out.push_back(l);
    }
    return out;
  }
  void ExpectEmptyRoom(const std::map<std::string, int>& empty) {
    EXPECT_TRUE(Room().m_PlayerInfoDic.empty());
    EXPECT_TRUE(Room().m_PlayerDic.empty());
    EXPECT_TRUE(Room().m_AvatarDic.empty());
    EXPECT_EQ(Holds(), empty);
    EXPECT_EQ(engine::GameObject::Find("player_name"), nullptr);
  }
};

TEST_F(ChatRoomChurnTest, TwoHundredRostersWhileLoadingEndWithEveryCountBack) {
  EnterRoom();
  Frames(5);
  const auto empty = Holds();
  std::mt19937 rng(11);
  int seatedAtSomePoint = 0;
  int leftWhileLoading = 0;
  for (int cycle = 0; cycle < 200; ++cycle) {
    const nlohmann::json users = RandomRoster(rng);
    for (const auto& entry : Room().m_PlayerInfoDic) {
      const std::string& id = entry.first;
      const bool stays = std::any_of(users.begin(), users.end(), [&](const auto& u) { return u["id"] == id; });
      if (entry.second.isLoading && !stays) ++leftWhileLoading;
    }
    SendRoster(users);
    Frames(std::uniform_int_distribution<int>(1, 3)(rng));
    seatedAtSomePoint = std::max(seatedAtSomePoint, static_cast<int>(SeatedCount()));
    // Whoever is seated sits on its own seat.
    for (const auto& [id, player] : Room().m_PlayerDic) {
      if (!player) continue;
      EXPECT_EQ(ParentName(id), "Seat0" + std::to_string(Room().m_PlayerInfoDic.at(id).seatID)) << id;
    }
  }
  EXPECT_GT(seatedAtSomePoint, 0) << "some loads finished between the changes";
  EXPECT_GT(leftWhileLoading, 20) << "many players left before their avatars were there";
  SendRoster(nlohmann::json::array());
  Frames(15);
  ExpectEmptyRoom(empty);
  EXPECT_EQ(Errors(), std::vector<std::string>{});
}

TEST_F(ChatRoomChurnTest, LeavingAndComingBackWhileLoadingReleasesEverything) {
  EnterRoom();
  Frames(5);
  const auto empty = Holds();
  std::mt19937 rng(5);
  for (int cycle = 0; cycle < 20; ++cycle) {
    SendRoster(RandomRoster(rng));
    Frames(std::uniform_int_distribution<int>(0, 2)(rng));
    if (cycle % 4 == 3) {
      Room().ExitRoom();
      Frames(1);
      // The host enters the room again: the scene's resources are there, the
      // roster follows.
      Room().SceneLoadDown(true);
    }
  }
  SendRoster(nlohmann::json::array());
  Frames(15);
  ExpectEmptyRoom(empty);
  EXPECT_EQ(Errors(), std::vector<std::string>{});
}

}  // namespace
}  // namespace tavo
