// The living face on a model built in code (face_model.h), on the fixed-step
// clock at 30 frames a second: smoothing between records, lost tracking,
// idle life and the speaking mouth, and the protocol's behaviour when they
// are all off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "avatar/CatchFace.h"
#include "avatar/FaceLifeSettings.h"
#include "avatar/FaceSpeakingMouth.h"
#include "avatar/face_model.h"
#include "engine/game_object.h"
#include "support/module_test.h"

namespace tavo {
namespace {

using test::BuildModel;
using test::kJawOpen;
using test::Model;
using test::Record;
using test::SameRotation;
using test::Weight;

constexpr float kFrame = 1.0f / 30.0f;

std::vector<float> Jaw(float jawOpen) {
  std::vector<float> w(51, 0.0f);
  w[kJawOpen] = jawOpen;
  return w;
}

class LivingFaceTest : public test::ModuleTest {
 protected:
  void SetUp() override {
    test::ModuleTest::SetUp();
    FaceLife::SetSettings(FaceLifeSettings{});
  }
  void TearDown() override {
    FaceLife::SetSettings(FaceLifeSettings{});
    test::ModuleTest::TearDown();
  }
  // A model with its face, seeded with `user`, after its first frame.
  CatchFace* Face(Model& m, const std::string& user = "u1") {
    m = BuildModel("head");
    CatchFace* face = m.root->AddComponent<CatchFace>();
    face->SetLifeSeed(user);
    RunFrames(1);
    return face;
  }
  static FaceLifeSettings Only(bool smoothing, bool trackingLost, bool idleLife, bool speakingMouth) {
    FaceLifeSettings s;
    s.smoothing = smoothing;
    s.trackingLost = trackingLost;
    s.idleLife = idleLife;
    s.speakingMouth = speakingMouth;
    return s;
  }
};

// All four off: each frame shows the latest record exactly, also an empty
// one (the weights hold, the head turns back to its start), a short one and
// long gaps.
TEST_F(LivingFaceTest, WithEverySettingOffTheLatestRecordAppliesAsItStands) {
  FaceLife::SetSettings(FaceLifeSettings::Off());
  Model m;
  CatchFace* face = Face(m);
  const float rad = 0.017453292f;
  struct Step {
    int frame;          // frames from the start
    std::vector<float> euler, weights;
  };
  const std::vector<Step> steps = {{1, {0.1f, 0, 0}, Jaw(0.2f)}, {3, {0.2f, 0, 0}, Jaw(0.8f)},
                                   {4, {}, {}},                   {40, {0, 0.3f, 0}, Jaw(0.5f)},
                                   {41, {0, 0, 0}, {0.9f}}};
  size_t next = 0;
  float jaw = 0.0f, blink = 0.0f;
  engine::Vec3 head{10.0f, 20.0f, 0.0f};
  for (int frame = 1; frame <= 60; ++frame) {
    if (next < steps.size() && steps[next].frame == frame) {
      const Step& s = steps[next++];
      face->SetFaceCatch(Record("u1", s.euler, s.weights));
      if (s.weights.size() > kJawOpen) jaw = s.weights[kJawOpen] * 100.0f;
      if (!s.weights.empty()) blink = s.weights[0] * 100.0f;
      // The angles a record has, on top of the start rotation (an empty record: the start).
      head = engine::Vec3(10.0f, 20.0f, 0.0f);
      for (size_t a = 0; a < s.euler.size(); ++a) head[static_cast<int>(a)] += s.euler[a] / rad;
    }
    RunFrames(1);
    ASSERT_FLOAT_EQ(Weight(m.renderer, "jawOpen"), jaw) << "frame " << frame;
    ASSERT_FLOAT_EQ(Weight(m.renderer, "eyeBlink_L"), blink) << "frame " << frame;
    ASSERT_TRUE(SameRotation(m.head, head)) << "frame " << frame;
    ASSERT_TRUE(SameRotation(m.head->Parent()->Parent()->Parent(), {0, 0, 0})) << "no breathing";
  }
}

// Records every other frame (15 Hz): the jaw moves every frame, never more
// than half a record's step, and shows each record one host interval after
// its arrival time.
TEST_F(LivingFaceTest, SmoothingSpreadsEachStepOverTheHostInterval) {
  FaceLife::SetSettings(Only(true, false, false, false));
  Model m;
  CatchFace* face = Face(m);
  std::vector<float> shown;
  for (int frame = 0; frame < 40; ++frame) {
    if (frame % 2 == 0) face->SetFaceCatch(Record("u1", {0, 0, 0}, Jaw(0.02f * static_cast<float>(frame))));
    RunFrames(1);
    shown.push_back(Weight(m.renderer, "jawOpen"));
  }
  // From the third record on the interval is known: each frame moves by one
  // half of a record's step (2 weight points over two frames).
  for (int frame = 12; frame < 40; ++frame) {
    SCOPED_TRACE(frame);
    EXPECT_NEAR(shown[frame] - shown[frame - 1], 2.0f, 0.15f);
    // One host interval (67 ms) after its arrival time, the start of the
    // frame before it was stored: the record stored before frame f shows
    // fully in frame f + 1.
    EXPECT_NEAR(shown[frame], 2.0f * static_cast<float>(frame - 1), 0.3f);
  }
}

// One record every frame on the fixed-step clock: shown as it arrives.
TEST_F(LivingFaceTest, SmoothingShowsARecordEveryFrameWithoutDelay) {
  FaceLife::SetSettings(Only(true, false, false, false));
  Model m;
  CatchFace* face = Face(m);
  for (int frame = 0; frame < 30; ++frame) {
    const float v = 0.5f + 0.4f * std::sin(0.3f * static_cast<float>(frame));
    face->SetFaceCatch(Record("u1", {0, 0, 0}, Jaw(v)));
    RunFrames(1);
    ASSERT_NEAR(Weight(m.renderer, "jawOpen"), v * 100.0f, 1e-3f) << frame;
  }
}

// Tracking lost, by an empty record or by records stopping: the face leaves
// its last expression every frame until it rests in the idle pose (jaw shut,
// head at its start) within about 300 ms, never frozen; records back take it
// over within one frame and fully within about 100 ms.
TEST_F(LivingFaceTest, LostTrackingEasesToIdleAndBack) {
  FaceLife::SetSettings(Only(true, true, false, false));
  const float rad = 0.017453292f;
  for (const bool emptyRecord : {true, false}) {
    SCOPED_TRACE(emptyRecord ? "an empty record" : "no records");
    Model m;
    CatchFace* face = Face(m);
    for (int frame = 0; frame < 10; ++frame) {
      face->SetFaceCatch(Record("u1", {20 * rad, 0, 0}, Jaw(0.8f)));
      RunFrames(1);
    }
    ASSERT_NEAR(Weight(m.renderer, "jawOpen"), 80.0f, 1e-3f);
    if (emptyRecord) face->SetFaceCatch(Record("u1", {}, {}));
    // Without records the face holds for the timeout (250 ms: the last
    // record's frame and six more) and then eases; with an empty record it
    // eases at once.
    int held = 0;
    for (; held < 12; ++held) {
      RunFrames(1);
      if (Weight(m.renderer, "jawOpen") != 80.0f) break;
    }
    EXPECT_EQ(held, emptyRecord ? 0 : 6);
    float last = Weight(m.renderer, "jawOpen");
    int frames = 0;
    while (last > 0.0f && frames < 30) {
      RunFrames(1);
      ++frames;
      const float now = Weight(m.renderer, "jawOpen");
      ASSERT_LT(now, last) << "frozen at frame " << frames;
      last = now;
    }
    EXPECT_EQ(last, 0.0f);
    EXPECT_GE(frames, 8);  // about 300 ms, not a jump
    EXPECT_LE(frames, 10);
    EXPECT_TRUE(SameRotation(m.head, {10.0f, 20.0f, 0.0f}));

    face->SetFaceCatch(Record("u1", {0, 0, 0}, Jaw(0.6f)));
    RunFrames(1);
    EXPECT_GT(Weight(m.renderer, "jawOpen"), 0.6f * 60.0f) << "the record outweighs idle in the first frame";
    face->SetFaceCatch(Record("u1", {0, 0, 0}, Jaw(0.6f)));
    RunFrames(2);
    EXPECT_NEAR(Weight(m.renderer, "jawOpen"), 60.0f, 1e-3f) << "all the way back in 100 ms";
  }
}

// Blinks of avatars without face data: each blinks within its first 6 s,
// stays shut 100 to 150 ms, blinks again 3 to 5 s later, and six neighbours
// blink on six different phases; the same seed blinks the same way again.
TEST_F(LivingFaceTest, IdleAvatarsBlinkOnTheirOwnPhases) {
  struct Blinks {
    std::vector<int> starts;  // frames where the eyes start closing
    std::vector<int> shut;    // frames fully shut per blink
  };
  auto watch = [&](const std::string& user) {
    Model m;
    Face(m, user);
    Blinks b;
    float before = 0.0f;
    for (int frame = 1; frame <= 300; ++frame) {
      RunFrames(1);
      const float w = Weight(m.renderer, "eyeBlink_L");
      EXPECT_EQ(w, Weight(m.renderer, "eyeBlink_R"));
      if (w > 0.0f && before == 0.0f) {
        b.starts.push_back(frame);
        b.shut.push_back(0);
      }
      if (w == 100.0f) ++b.shut.back();
      before = w;
    }
    engine::GameObject::Destroy(m.root);
    return b;
  };
  std::vector<int> firsts;
  for (const char* user : {"u1", "u2", "u3", "u4", "u5", "u6"}) {
    SCOPED_TRACE(user);
    const Blinks b = watch(user);
    ASSERT_GE(b.starts.size(), 2u);
    EXPECT_LE(b.starts[0], 180) << "within 6 s";
    for (size_t i = 1; i < b.starts.size(); ++i) {
      const float gap = static_cast<float>(b.starts[i] - b.starts[i - 1]) * kFrame;
      EXPECT_GE(gap, 2.95f);
      EXPECT_LE(gap, 5.05f);
    }
    for (size_t i = 0; i + 1 < b.shut.size(); ++i) {
      // 100 to 150 ms shut: 3 to 5 frames of 33 ms see the eyes shut.
      EXPECT_GE(b.shut[i], 2);
      EXPECT_LE(b.shut[i], 5);
    }
    firsts.push_back(b.starts[0]);
  }
  std::vector<int> sorted = firsts;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end()) << "neighbours blink on their own phases";
  EXPECT_EQ(watch("u3").starts, watch("u3").starts) << "the same seed, the same blinks";
}

// Idle life moves the eyes and the head a little and breathes on the upper
// spine, on top of what animates the bone, without drifting.
TEST_F(LivingFaceTest, IdleLifeGlancesSwaysAndBreathes) {
  Model m;
  Face(m);
  engine::Transform* spine2 = m.root->transform()->Find("root/Hips/Spine/Spine1/Spine2");
  float glance = 0.0f;
  float headTurn = 0.0f, breath = 0.0f;
  for (int frame = 0; frame < 150; ++frame) {
    // An animation setting the bone every other frame, nothing between.
    if (frame % 2 == 0) spine2->SetLocalEulerAngles({0.0f, 0.0f, 0.0f});
    RunFrames(1);
    for (const char* look : {"eyeLookIn_L", "eyeLookOut_L", "eyeLookUp_L", "eyeLookDown_L"}) {
      glance = std::max(glance, Weight(m.renderer, look));
    }
    const float turned = glm::degrees(glm::angle(m.head->localRotation * glm::inverse(engine::QuatFromEuler({10, 20, 0}))));
    headTurn = std::max(headTurn, turned);
    const float bent = glm::degrees(glm::angle(spine2->localRotation));
    ASSERT_LT(bent, 1.0f) << "the breath stays small, the bone does not drift (frame " << frame << ")";
    breath = std::max(breath, bent);
  }
  EXPECT_GT(glance, 3.0f);
  EXPECT_LT(glance, 25.0f);
  EXPECT_GT(headTurn, 0.3f);
  EXPECT_LT(headTurn, 5.0f);
  EXPECT_GT(breath, 0.2f);
}

// Face data wins over idle life within one frame: a face mid-blink with the
// mouth speaking shows the record's open eyes and jaw in the next frame.
TEST_F(LivingFaceTest, FaceDataWinsOverIdleLifeWithinOneFrame) {
  Model m;
  CatchFace* face = Face(m);
  face->SetSpeakingVolume(0.9f);
  while (Weight(m.renderer, "eyeBlink_L") < 100.0f) RunFrames(1);
  std::vector<float> w = Jaw(0.05f);
  w[0] = w[7] = 0.0f;
  face->SetFaceCatch(Record("u1", {0, 0, 0}, w));
  RunFrames(1);
  EXPECT_LT(Weight(m.renderer, "eyeBlink_L"), 50.0f);
  EXPECT_GT(face->TrackingShare(), 0.5f);
  for (int frame = 0; frame < 10; ++frame) {
    face->SetFaceCatch(Record("u1", {0, 0, 0}, w));
    RunFrames(1);
  }
  EXPECT_FLOAT_EQ(Weight(m.renderer, "eyeBlink_L"), 0.0f);
  EXPECT_FLOAT_EQ(Weight(m.renderer, "jawOpen"), 5.0f) << "the voice does not open a tracked mouth";
}

// A speaking player without face data: the jaw follows the volume's envelope
// (opening while the volume is up, closing when it falls silent). A volume
// is a level of the moment: refreshed every half second it keeps the mouth
// going, and once the host stops reporting it the mouth closes after the
// hold instead of talking on.
TEST_F(LivingFaceTest, TheMouthMovesWithTheVolumeWithoutFaceData) {
  FaceLife::SetSettings(Only(true, true, false, true));
  Model m;
  CatchFace* face = Face(m);
  RunFrames(5);
  EXPECT_EQ(Weight(m.renderer, "jawOpen"), 0.0f);
  const int holdFrames = static_cast<int>(FaceSpeakingMouth::kLevelHold * 30.0);
  float low = 100.0f, high = 0.0f;
  for (int frame = 0; frame < 3 * holdFrames; ++frame) {
    if (frame % (holdFrames / 2) == 0) face->SetSpeakingVolume(0.6f);
    RunFrames(1);
    if (frame >= 2 * holdFrames) {
      low = std::min(low, Weight(m.renderer, "jawOpen"));
      high = std::max(high, Weight(m.renderer, "jawOpen"));
    }
  }
  EXPECT_GT(high, 25.0f) << "a refreshed volume keeps the mouth open";
  EXPECT_GT(high - low, 10.0f) << "the jaw moves, it does not hang open";

  // The last volume, then none: it holds for the hold and fades after.
  face->SetSpeakingVolume(0.6f);
  high = 0.0f;
  for (int frame = 0; frame < holdFrames - 2; ++frame) {
    RunFrames(1);
    if (frame >= holdFrames / 2) high = std::max(high, Weight(m.renderer, "jawOpen"));
  }
  EXPECT_GT(high, 25.0f) << "the level holds until the hold runs out";
  RunFrames(30);
  EXPECT_LT(Weight(m.renderer, "jawOpen"), 0.5f) << "a level nobody refreshes fades out";

  face->SetSpeakingVolume(0.6f);
  RunFrames(10);
  EXPECT_GT(Weight(m.renderer, "jawOpen"), 5.0f);
  face->SetSpeakingVolume(std::nanf(""));
  RunFrames(20);
  EXPECT_LT(Weight(m.renderer, "jawOpen"), 0.5f);
}

}  // namespace
}  // namespace tavo
