// The chat room camera: taps on seated players, close-ups and the way back,
// name tag clicks, the group-photo point, horizontal drags.
#include "chatroom/CameraPointToRay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "chat_room_support.h"
#include "engine/assets/camera.h"
#include "engine/render/camera_math.h"
#include "engine/ui/button.h"

namespace tavo {
namespace {

// Plays a user and a host around the chat room camera: touches, name tag clicks and host messages
// go in, and the camera's transform, its state and the 2006 messages sent to the host are checked.
// Set-up fills the room with six seated players and records the resting pose, against which the
// tests measure every way back. Moves take time, so a test runs enough frames before it looks at
// the position. The 2006 messages are compared as whole strings, so key order and the null user id
// count too.
constexpr const char* kCloseUpU3 = R"({"messageType":2006,"content":{"closeup":true,"userID":"u3"}})";
constexpr const char* kBack = R"({"messageType":2006,"content":{"closeup":false,"userID":null}})";
// Frames for a 0.4 s move at 30 frames a second, and a few more.
constexpr int kMoveFrames = 16;

// Adds to the room fixture a camera with its resting pose, plus helpers to aim at a player, tap
// and compare rotations.
class CameraTest : public test::ChatRoomTest {
 protected:
  void SetUp() override {
    ChatRoomTest::SetUp();
    EnterRoom();
    SendRoster(SixUsers());
    // Taps need the players' models, which arrive over several frames, so the tests start once all
    // six are seated.
    ASSERT_TRUE(RunUntil([&] { return AllSeated(6); }));
    Frames(2);
    camera = engine::Camera::Main();
    ASSERT_NE(camera, nullptr);
    ray = camera->gameObject()->GetComponent<CameraPointToRay>();
    ASSERT_NE(ray, nullptr);
    // Read before any touch or message, while nothing has moved the camera yet.
    home = camera->transform()->Position();
    homeRotation = camera->transform()->Rotation();
  }
  // The screen point of a player's chest.
  engine::Vec2 ChestOf(const std::string& id) const {
    // The player must be seated and have this bone, as neither lookup is checked. The point is
    // projected with the camera's present pose, so it must be taken anew after the camera has
    // moved.
    engine::Transform* chest = ModelOf(id)->transform()->Find("root/Hips/Spine/Spine1");
    return engine::Vec2(engine::render::WorldToScreenPoint(*camera, chest->Position()));
  }
  // A frame runs between press and release so that both phases are seen; both are at the same
  // point, so nothing travels.
  void Tap(engine::Vec2 at) {
    engine::Input::InjectTouch(0, engine::TouchPhase::Began, at);
    Frames(1);
    engine::Input::InjectTouch(0, engine::TouchPhase::Ended, at);
    Frames(1);
  }
  static engine::Vec3 PointPosition(const std::string& name) {
    return engine::GameObject::Find(name)->transform()->Position();
  }
  // A quaternion and its negative are the same rotation, hence the abs. The min keeps rounding
  // above 1 from making acos return NaN. For a quarter turn the dot product is 0.7071, acos gives
  // 45 degrees, and doubling gives 90.
  static float Angle(const engine::Quat& a, const engine::Quat& b) {
    return glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(glm::dot(a, b)))));
  }

  engine::Camera* camera = nullptr;
  CameraPointToRay* ray = nullptr;
  engine::Vec3 home{0.0f};
  engine::Quat homeRotation{1, 0, 0, 0};
};

TEST_F(CameraTest, TheRoomGaveTheCameraItsPoints) {
  // One point for each of the six seats; the lists count from 0, so index 2 is Point03_Camera.
  EXPECT_EQ(ray->MalePoints().size(), 6u);
  EXPECT_EQ(ray->FemalePoints().size(), 6u);
  // This room has one point per seat for both kinds.
  EXPECT_EQ(ray->MalePoints()[2].position, PointPosition("Point03_Camera"));
  EXPECT_EQ(ray->FemalePoints()[2].position, PointPosition("Point03_Camera"));
}

TEST_F(CameraTest, ATapOnASeatedPlayerMovesInAndTheHostsCloseMovesBack) {
  Tap(ChestOf("u3"));
  // The host hears of the close-up as soon as the tap ends, before the camera has arrived.
  ASSERT_EQ(SentOfType(2006), std::vector<std::string>{kCloseUpU3});
  EXPECT_EQ(ray->GetState(), CameraPointToRay::State::CloseUp);
  EXPECT_EQ(ray->FocusedPlayer(), "u3");
  Frames(kMoveFrames);
  EXPECT_LT(glm::length(camera->transform()->Position() - PointPosition("Point03_Camera")), 1e-4f);
  const engine::Quat point = engine::GameObject::Find("Point03_Camera")->transform()->Rotation();
  EXPECT_LT(Angle(camera->transform()->Rotation(), point), 0.05f);

  // The whole way between close-up and home, used below to express the remaining distance as a
  // share.
  const float full = glm::length(camera->transform()->Position() - home);
  Send(1006);
  Frames(1);
  ASSERT_EQ(SentOfType(2006).size(), 2u);
  EXPECT_EQ(SentOfType(2006)[1], kBack);
  // After 0.2 s of the 0.4 s the in-out ease is halfway; then it is home.
  Frames(5);
  // The frame after the message and these five make 6 frames, 6 / 30 = 0.2 s, so half of the
  // distance should be left.
  EXPECT_NEAR(glm::length(camera->transform()->Position() - home) / full, 0.5f, 0.05f);
  Frames(kMoveFrames);
  EXPECT_LT(glm::length(camera->transform()->Position() - home), 1e-4f);
  EXPECT_LT(Angle(camera->transform()->Rotation(), homeRotation), 0.05f);

  // The camera is home already, so a second close request must not produce another message to the
  // host.
  Send(1006);
  Frames(1);
  EXPECT_EQ(SentOfType(2006).size(), 2u) << "nothing to come back from";
}

TEST_F(CameraTest, TapsBesideThePlayersOrDragsAreNoClicks) {
  Tap(engine::Vec2(20.0f, 1260.0f));  // the ceiling corner
  EXPECT_TRUE(SentOfType(2006).empty());
  // A press that travels is a drag, not a tap.
  const engine::Vec2 chest = ChestOf("u2");
  engine::Input::InjectTouch(0, engine::TouchPhase::Began, chest);
  Frames(1);
  engine::Input::InjectTouch(0, engine::TouchPhase::Moved, chest + engine::Vec2(60.0f, 0.0f));
  Frames(1);
  // The finger is released where it went down, so comparing start and end would call this a tap.
  // The 60 pixels travelled in between have to be remembered.
  engine::Input::InjectTouch(0, engine::TouchPhase::Ended, chest);
  Frames(1);
  EXPECT_TRUE(SentOfType(2006).empty());
}

// A host's broken touch (a NaN from a division, a huge value, a point off the
// view) picks nobody: the touch is dropped with one warning line.
TEST_F(CameraTest, TouchesAtNoPointOfTheSurfaceAreDroppedWithOneWarning) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const engine::Vec2 chest = ChestOf("u3");
  // Covers huge, infinite and NaN values, then points one pixel or less beyond the 720 x 1280
  // surface. The single-sided cases keep the other coordinate on the chest, so a touch wrongly let
  // through or clamped could hit the player.
  const engine::Vec2 points[] = {{1e30f, 1e30f}, {inf, inf}, {nan, 640.0f}, {chest.x, -inf},
                                 {-1.0f, chest.y}, {721.0f, chest.y}, {chest.x, 1281.0f}};
  for (const engine::Vec2& at : points) {
    SCOPED_TRACE(testing::Message() << at.x << ", " << at.y);
    // Remembers where the log stood, so that warnings from earlier points are not counted again.
    const size_t from = log.lines.size();
    Tap(at);
    EXPECT_TRUE(SentOfType(2006).empty());
    const auto dropped = std::count_if(log.lines.begin() + static_cast<long>(from), log.lines.end(),
                                       [](const std::string& l) { return l.rfind("W ", 0) == 0; });
    // A tap delivers two bad events, press and release, yet one warning is expected for the pair.
    EXPECT_EQ(dropped, 1) << (log.lines.size() > from ? log.lines.back() : "no line");
    EXPECT_EQ(engine::Input::TouchCount(), 0);
  }
  EXPECT_TRUE(log.Contains("W Input: touch 0 dropped: (nan, 640) is not a finite position"));
  EXPECT_TRUE(log.Contains("W Input: touch 0 dropped: (721, " ));
  EXPECT_TRUE(log.Contains("is outside the surface of 720 x 1280"));

  // A finger that goes off the surface and ends there is cancelled where it
  // was last seen: no tap.
  const size_t from = log.lines.size();
  engine::Input::InjectTouch(0, engine::TouchPhase::Began, chest);
  Frames(1);
  engine::Input::InjectTouch(0, engine::TouchPhase::Moved, engine::Vec2(nan, nan));
  Frames(1);
  engine::Input::InjectTouch(0, engine::TouchPhase::Ended, engine::Vec2(inf, 0.0f));
  Frames(1);
  EXPECT_TRUE(SentOfType(2006).empty());
  // The NaN move and the infinite release together add a single line.
  EXPECT_EQ(log.lines.size() - from, 1u);
  // The cancelled touch may still be listed in the frame that ends it, so the count is read one
  // frame later.
  Frames(1);
  EXPECT_EQ(engine::Input::TouchCount(), 0);

  // The next good tap picks as before.
  Tap(chest);
  EXPECT_EQ(SentOfType(2006), std::vector<std::string>{kCloseUpU3});
}

TEST_F(CameraTest, ANameTagClickMovesInAndAgainMovesBack) {
  // Clicking the button directly leaves out touch picking, so this covers the tag's own path to
  // the camera.
  engine::ui::Button* tagButton = Room().GetPlayerTitle("u3")->gameObject()->GetComponent<engine::ui::Button>();
  ASSERT_NE(tagButton, nullptr);
  tagButton->Click();
  Frames(1);
  ASSERT_EQ(SentOfType(2006), std::vector<std::string>{kCloseUpU3});
  Frames(kMoveFrames);
  // The tag belongs to the player already in focus, so the same click now means going back.
  tagButton->Click();
  Frames(kMoveFrames);
  ASSERT_EQ(SentOfType(2006).size(), 2u);
  EXPECT_EQ(SentOfType(2006)[1], kBack);
  EXPECT_LT(glm::length(camera->transform()->Position() - home), 1e-4f);
}

TEST_F(CameraTest, TheGroupPoseTakesTheCameraToThePhotoPointAndBack) {
  Tap(ChestOf("u3"));
  Frames(kMoveFrames);
  // Sent while the close-up of u3 still holds, so the pose has to end that first and tell the
  // host.
  Send(1008, {{"userIDs", {"u1", "u2"}}});
  Frames(kMoveFrames);
  EXPECT_EQ(ray->GetState(), CameraPointToRay::State::Pose);
  EXPECT_LT(glm::length(camera->transform()->Position() - PointPosition("Photo_Camera01")), 1e-4f);
  ASSERT_EQ(SentOfType(2006).size(), 2u);
  EXPECT_EQ(SentOfType(2006)[1], kBack) << "the close-up ended for the pose";
  // The chest is projected from the photo point, so this would be a real hit if posing did not
  // block it.
  Tap(ChestOf("u4"));
  EXPECT_EQ(SentOfType(2006).size(), 2u) << "no close-ups while posing";

  Send(1009);
  Frames(kMoveFrames);
  // The end of the pose leads home, not back to the close-up that came before it.
  EXPECT_EQ(ray->GetState(), CameraPointToRay::State::Home);
  EXPECT_LT(glm::length(camera->transform()->Position() - home), 1e-4f);
}

TEST_F(CameraTest, AHorizontalDragTurnsTheCameraWithinItsLimits) {
  const engine::Vec2 start(360.0f, 300.0f);
  engine::Input::InjectTouch(0, engine::TouchPhase::Began, start);
  Frames(1);
  engine::Input::InjectTouch(0, engine::TouchPhase::Moved, start + engine::Vec2(100.0f, 0.0f));
  Frames(1);
  EXPECT_FLOAT_EQ(ray->DragYaw(), 100.0f * CameraPointToRay::kDragDegreesPerPixel);
  // The yaw stands on the left, so it turns about the world's up axis and keeps the camera's tilt;
  // on the right it would turn about the camera's own axis.
  const engine::Quat turned = engine::QuatAngleAxis(ray->DragYaw(), engine::kUp) * homeRotation;
  EXPECT_LT(Angle(camera->transform()->Rotation(), turned), 0.01f);
  EXPECT_EQ(camera->transform()->Position(), home) << "turns in place";
  // Far more than the limit allows, so the yaw must stop there. The next move goes 4000 pixels the
  // other way and must stop at the opposite limit.
  engine::Input::InjectTouch(0, engine::TouchPhase::Moved, start + engine::Vec2(2000.0f, 0.0f));
  Frames(1);
  EXPECT_FLOAT_EQ(ray->DragYaw(), CameraPointToRay::kDragLimit);
  engine::Input::InjectTouch(0, engine::TouchPhase::Moved, start - engine::Vec2(2000.0f, 0.0f));
  Frames(1);
  EXPECT_FLOAT_EQ(ray->DragYaw(), -CameraPointToRay::kDragLimit);
  engine::Input::InjectTouch(0, engine::TouchPhase::Ended, start - engine::Vec2(2000.0f, 0.0f));
  Frames(1);
  // Releasing after a drag must not count as a tap on whoever is under the finger.
  EXPECT_TRUE(SentOfType(2006).empty());
}

}  // namespace
}  // namespace tavo
