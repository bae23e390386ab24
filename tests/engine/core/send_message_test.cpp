#include "engine/send_message.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/game_object.h"
#include "test_support.h"

namespace engine {
namespace {

std::vector<std::string> g_got;

class Receiver : public Component {
  ENGINE_COMPONENT(Receiver)
 public:
  void Take(std::string_view text) { g_got.push_back(gameObject()->Name() + ":" + std::string(text)); }
  void Fail(std::string_view) { throw std::runtime_error("refused"); }
  void Again(std::string_view text) { SendMessage(gameObject()->Name(), "Take", "again " + std::string(text)); }
};

class Bystander : public Component {
  ENGINE_COMPONENT(Bystander)
};

class SendMessageTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    g_got.clear();
    RegisterMessageMethod<Receiver>("Take", &Receiver::Take);
    RegisterMessageMethod<Receiver>("Fail", &Receiver::Fail);
    RegisterMessageMethod<Receiver>("Again", &Receiver::Again);
  }
  test::LogCapture log;
};

TEST_F(SendMessageTest, CallsAreDeliveredAtTheNextFrameInOrderFromAnyThread) {
  GameObject* target = GameObject::Create("target");
  target->AddComponent<Bystander>();
  target->AddComponent<Receiver>();
  SendMessage("target", "Take", "1");
  std::thread other([] { SendMessage("target", "Take", "2 从别的线程"); });
  other.join();
  SendMessage("target", "Again", "3");
  EXPECT_TRUE(g_got.empty()) << "queued, not called at once";
  PlayerLoop::RunFrame();
  EXPECT_EQ(g_got, (std::vector<std::string>{"target:1", "target:2 从别的线程"}));
  PlayerLoop::RunFrame();  // a call made while delivering waits for the next frame
  EXPECT_EQ(g_got.back(), "target:again 3");
}

TEST_F(SendMessageTest, EveryComponentOfTheObjectThatOffersTheMethodIsCalled) {
  GameObject* target = GameObject::Create("target");
  target->AddComponent<Receiver>();
  target->AddComponent<Receiver>();
  SendMessage("target", "Take", "x");
  PlayerLoop::RunFrame();
  EXPECT_EQ(g_got, (std::vector<std::string>{"target:x", "target:x"}));
}

TEST_F(SendMessageTest, MissingTargetsAndFailingMethodsAreLoggedAndTheRestGoesOn) {
  GameObject* hidden = GameObject::Create("hidden");
  hidden->AddComponent<Receiver>();
  hidden->SetActive(false);
  GameObject::Create("plain")->AddComponent<Bystander>();
  GameObject::Create("target")->AddComponent<Receiver>();
  SendMessage("hidden", "Take", "a");  // inactive objects are not found
  SendMessage("plain", "Take", "b");
  SendMessage("target", "Fail", "c");
  SendMessage("target", "Take", "d");
  PlayerLoop::RunFrame();
  EXPECT_EQ(g_got, (std::vector<std::string>{"target:d"}));
  EXPECT_TRUE(log.Contains("E SendMessage: no active object named \"hidden\" for Take"));
  EXPECT_TRUE(log.Contains("E SendMessage: \"plain\" has no method Take"));
  EXPECT_TRUE(log.Contains("E SendMessage: target.Fail failed: refused"));
}

TEST_F(SendMessageTest, QuitDropsWhatIsQueued) {
  SendMessage("target", "Take", "stale");
  PlayerLoop::Quit();
  SceneManager::LoadScene("Test");
  GameObject::Create("target")->AddComponent<Receiver>();
  PlayerLoop::RunFrame();
  EXPECT_TRUE(g_got.empty());
}

}  // namespace
}  // namespace engine
