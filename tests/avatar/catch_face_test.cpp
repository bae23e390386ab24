// Face driving on a model built in code (face_model.h), driven through
// records as the host delivers them.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "avatar/CatchFace.h"
#include "avatar/CatchFaceTarget.h"
#include "avatar/face_model.h"
#include "engine/assets/skinned_mesh_renderer.h"
#include "engine/game_object.h"
#include "support/module_test.h"

namespace tavo {
namespace {

using test::BuildModel;
using test::kJawOpen;
using test::Model;
using test::Near;
using test::Record;
using test::SameRotation;
using test::Weight;

// Every test here pins the face driving the protocol describes: the latest
// record applied as it stands, with the living-face settings off.
class CatchFaceTest : public test::ModuleTest {
 protected:
  // The settings belong to no single face, so they are switched off before a test builds its
  // model, and TearDown puts the defaults back for whichever test runs next.
  void SetUp() override {
    test::ModuleTest::SetUp();
    FaceLife::SetSettings(FaceLifeSettings::Off());
  }
  void TearDown() override {
    FaceLife::SetSettings(FaceLifeSettings{});
    test::ModuleTest::TearDown();
  }
};

TEST_F(CatchFaceTest, FindsTheHeadRendererByNameAndTheHeadBone) {
  Model m = BuildModel("head");
  // An "SK_Head01" without a renderer does not count; one with a renderer wins.
  engine::GameObject::Create("SK_Head01", m.root->transform());
  // The renderer and its mesh are known as soon as the component is added, before a frame has run.
  // The head bone is checked only after the first frame below.
  auto* face = m.root->AddComponent<CatchFace>();
  EXPECT_EQ(face->skinnedMeshRenderer.Get(), m.renderer);
  EXPECT_EQ(face->skinnedMesh, m.renderer->sharedMesh());

  engine::GameObject* other = BuildModel("head").root;
  // This model also has a renderer called "head", and the SK_Head01 one deeper down the skeleton
  // still wins.
  engine::GameObject* sk = engine::GameObject::Create("SK_Head01", other->transform()->Find("root/Hips"));
  auto* skRenderer = sk->AddComponent<engine::SkinnedMeshRenderer>();
  EXPECT_EQ(other->AddComponent<CatchFace>()->skinnedMeshRenderer.Get(), skRenderer);

  RunFrames(1);
  EXPECT_EQ(face->headTrans.Get(), m.head);
  // The head's angles from before any record are kept as its start, and the angles of a record are
  // added to them.
  EXPECT_TRUE(Near(face->oriangRoaHead, {10.0f, 20.0f, 0.0f}));
}

TEST_F(CatchFaceTest, RecordsTurnTheHeadAndSetTheWeights) {
  struct Case {
    const char* what;
    std::vector<float> euler;
    float jawOpen;
    engine::Vec3 headDegrees;
    float jawWeight;
  };
  // Radians per degree: records carry radians, while the expected head angles are in degrees.
  const float rad = 0.017453292f;
  const Case cases[] = {
      {"zero angles keep the start rotation", {0, 0, 0}, 0.0f, {10, 20, 0}, 0.0f},
      {"angles add to the start rotation", {5 * rad, -30 * rad, 15 * rad}, 0.5f, {15, -10, 15}, 50.0f},
      {"a negative weight applies as 0", {0, 0, 0}, -0.2f, {10, 20, 0}, 0.0f},
      {"full weight is 100", {0, 0, 0}, 1.0f, {10, 20, 0}, 100.0f},
  };
  Model m = BuildModel("head");
  auto* face = m.root->AddComponent<CatchFace>();
  RunFrames(1);
  // One face goes through all the cases, which shows that angles add to the start and not to the
  // pose before: after (15, -10, 15) the next record of zeros gives (10, 20, 0) again.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<float> weights(51, 0.0f);
    weights[kJawOpen] = c.jawOpen;
    // A second shape with a constant weight, 0.25 shown as 25, so a change to the jaw must not
    // disturb its neighbours.
    weights[0] = 0.25f;
    face->SetFaceCatch(Record("u1", c.euler, weights));
    RunFrames(1);
    EXPECT_TRUE(SameRotation(m.head, c.headDegrees));
    EXPECT_FLOAT_EQ(Weight(m.renderer, "jawOpen"), c.jawWeight);
    EXPECT_FLOAT_EQ(Weight(m.renderer, "eyeBlink_L"), 25.0f);
  }
}

TEST_F(CatchFaceTest, TheLatestRecordShowsInTheFrameItArrivedBeforeAndStaysUntilReplaced) {
  Model m = BuildModel("head");
  auto* face = m.root->AddComponent<CatchFace>();
  RunFrames(2);
  std::vector<float> weights(51, 0.0f);
  weights[kJawOpen] = 0.3f;
  face->SetFaceCatch(Record("u1", {0, 0, 0}, weights));
  weights[kJawOpen] = 0.6f;
  face->SetFaceCatch(Record("u1", {0, 0, 0}, weights));  // the later one wins
  RunFrames(1);
  EXPECT_FLOAT_EQ(Weight(m.renderer, "jawOpen"), 60.0f);
  // Frames without new data apply the same record again.
  m.renderer->SetBlendShapeWeight(m.renderer->sharedMesh()->GetBlendShapeIndex("blendShape1.jawOpen"), 5.0f);
  // The weight was set to 5 by hand above, so reading 60 again proves that the frame wrote the
  // record anew.
  RunFrames(1);
  EXPECT_FLOAT_EQ(Weight(m.renderer, "jawOpen"), 60.0f);
}

TEST_F(CatchFaceTest, AMissingShapeIsReportedAndTheOthersApply) {
  Model m = BuildModel("head", {"mouthFrown_R", "noseSneer_R"});
  auto* face = m.root->AddComponent<CatchFace>();
  RunFrames(1);
  test::LogCapture log;
  face->SetFaceCatch(Record("u1", {0, 0, 0}, std::vector<float>(51, 0.4f)));
  // One record over two frames is applied twice, hence two lines for each missing shape below.
  RunFrames(2);
  int frown = 0, sneer = 0;
  for (const auto& l : log.lines) {
    frown += l.find("blendShape1.mouthFrown_R") != std::string::npos ? 1 : 0;
    sneer += l.find("blendShape1.noseSneer_R") != std::string::npos ? 1 : 0;
  }
  EXPECT_EQ(frown, 2);  // once per application
  EXPECT_EQ(sneer, 2);
  EXPECT_TRUE(log.Contains("E Tavo: LogError"));
  EXPECT_FLOAT_EQ(Weight(m.renderer, "mouthFrown_L"), 40.0f);
  EXPECT_FLOAT_EQ(Weight(m.renderer, "noseSneer_L"), 40.0f);
  // A shape that the mesh lacks keeps its place in the host's order and maps to -1, so the weights
  // after it are not shifted.
  EXPECT_EQ(face->BlendShapeIndex(25), -1);
  EXPECT_EQ(face->BlendShapeIndex(0), 1);  // after the face-shape entry
}

TEST_F(CatchFaceTest, AShortRecordAppliesWhatItHasWithOneWarningPerUser) {
  Model m = BuildModel("head");
  auto* face = m.root->AddComponent<CatchFace>();
  RunFrames(1);
  // Bringing all weights to 70 first makes it visible which ones the short record leaves alone.
  std::vector<float> full(51, 0.7f);
  face->SetFaceCatch(Record("u1", {0, 0, 0}, full));
  RunFrames(1);
  test::LogCapture log;
  const float rad = 0.017453292f;
  // 18 weights (up to jawOpen) and two angles.
  face->SetFaceCatch(Record("u1", {5 * rad, 10 * rad}, std::vector<float>(18, 0.2f)));
  // The same short record is applied in three frames and may still warn only once.
  RunFrames(3);
  EXPECT_FLOAT_EQ(Weight(m.renderer, "jawOpen"), 20.0f);
  EXPECT_FLOAT_EQ(Weight(m.renderer, "mouthClose"), 70.0f);  // not in the record: left as it was
  // The third angle is missing and counts as 0: (10, 20, 0) plus (5, 10) gives (15, 30, 0).
  // Weights differ here, as a missing one keeps its last value.
  EXPECT_TRUE(SameRotation(m.head, {15.0f, 30.0f, 0.0f}));
  face->SetFaceCatch(Record("u2", {}, {}));
  RunFrames(2);
  // A short record again from a user already warned about, so it must add no line.
  face->SetFaceCatch(Record("u1", {0, 0, 0}, {0.1f}));
  RunFrames(2);
  int warnings = 0;
  for (const auto& l : log.lines) {
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test: short records may log warnings but no errors.
    EXPECT_NE(l.rfind("E ", 0), 0u) << l;
    if (l.rfind("W ", 0) == 0) ++warnings;
  }
  EXPECT_EQ(warnings, 2);
  EXPECT_TRUE(log.Contains("\"u1\" has 18 of 51 weights and 2 of 3 euler angles"));
  EXPECT_TRUE(log.Contains("\"u2\" has 0 of 51 weights and 0 of 3 euler angles"));
  EXPECT_TRUE(SameRotation(m.head, {10.0f, 20.0f, 0.0f}));
}

// Values no tracker sends (a NaN, 1e38, an angle beyond a full turn) are
// skipped like missing ones: the head keeps a real rotation and the other
// values apply. One warning per user names what was skipped.
TEST_F(CatchFaceTest, ValuesThatAreNoNumberOrBeyondAFullTurnAreSkippedWithOneWarningPerUser) {
  Model m = BuildModel("head");
  auto* face = m.root->AddComponent<CatchFace>();
  RunFrames(1);
  test::LogCapture log;
  const float rad = 0.017453292f;
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::vector<float> euler;
    engine::Vec3 head;  // degrees
    std::string named;
  };
  // A full turn is about 6.283 radians, so 6.3 is skipped and 6.28 is applied. A skipped angle
  // leaves its axis at the start: with a NaN first and 10 degrees second, the head goes to (10,
  // 30, 0).
  const Case cases[] = {
      {{1e38f, 1e38f, 1e38f}, {10, 20, 0}, "eulerAngles[0] = 1e+38, eulerAngles[1] = 1e+38, eulerAngles[2] = 1e+38"},
      {{nan, 10 * rad, 0}, {10, 30, 0}, "eulerAngles[0] = nan"},
      {{5 * rad, -inf, inf}, {15, 20, 0}, "eulerAngles[1] = -inf, eulerAngles[2] = inf"},
      {{6.3f, -6.3f, 30 * rad}, {10, 20, 30}, "eulerAngles[0] = 6.3, eulerAngles[1] = -6.3"},
      {{6.28f, -6.28f, 0}, {10 + 6.28f / rad, 20 - 6.28f / rad, 0}, ""},  // within a full turn: applied
  };
  for (size_t c = 0; c < std::size(cases); ++c) {
    SCOPED_TRACE(c);
    std::vector<float> weights(51, 0.3f);
    // The jaw weight is bad in every case, so even the last one, whose angles are all good, has
    // something to warn about.
    weights[kJawOpen] = c == 0 ? nan : 1e38f;
    // A new user for each case, because the warning comes once per user and a shared name would
    // silence the later cases.
    const std::string user = "user " + std::to_string(c);
    face->SetFaceCatch(Record(user, cases[c].euler, weights));
    RunFrames(2);
    const engine::Quat q = m.head->localRotation;
    EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w));
    EXPECT_TRUE(SameRotation(m.head, cases[c].head));
    EXPECT_FLOAT_EQ(Weight(m.renderer, "mouthClose"), 30.0f);
    // Only a finite value is required here, not a particular one.
    EXPECT_TRUE(std::isfinite(Weight(m.renderer, "jawOpen")));
    const std::string weight = c == 0 ? "blendShapes[17] jawOpen = nan" : "blendShapes[17] jawOpen = 1e+38";
    // The message lists the angles first and the weights after them.
    const std::string named = cases[c].named.empty() ? weight : cases[c].named + ", " + weight;
    EXPECT_TRUE(log.Contains("W CatchFace: face data of user \"" + user +
                             "\" holds values that are no number or beyond a full turn, skipped: " + named))
        << (log.lines.empty() ? "" : log.lines.back());
  }
  // The same users again: no more lines.
  const size_t lines = log.lines.size();
  // Each case ran two frames, so one line per case also shows that applying a record again does
  // not repeat its warning.
  EXPECT_EQ(lines, std::size(cases));
  // Other bad values than before, but from a known user: the warning depends on the user, not on
  // what was skipped.
  face->SetFaceCatch(Record("user 0", {1e38f, 0, 0}, std::vector<float>(51, nan)));
  RunFrames(2);
  EXPECT_EQ(log.lines.size(), lines);
  EXPECT_TRUE(SameRotation(m.head, {10, 20, 0}));
}

TEST_F(CatchFaceTest, ResetPutsTheHeadBackAndEveryWeightToZero) {
  Model m = BuildModel("head");
  auto* face = m.root->AddComponent<CatchFace>();
  RunFrames(1);
  // Applies the record at once, so no frame is run before the check. The temporary that owns the
  // record lives until the end of this statement, which covers the call.
  face->SetBlendShap(Record("u1", {0.2f, 0.2f, 0.2f}, std::vector<float>(51, 0.9f)).get());
  EXPECT_FLOAT_EQ(Weight(m.renderer, "cheekPuff"), 90.0f);
  face->ResetSetBlendShap();
  EXPECT_TRUE(SameRotation(m.head, {10.0f, 20.0f, 0.0f}));
  for (std::string_view name : CatchFace::m_bsNameAll) EXPECT_FLOAT_EQ(Weight(m.renderer, name), 0.0f) << name;
}

// The host's thread stores records while the main thread runs frames: every
// frame applies one whole record (all 51 weights and the three angles of one
// record, never a mix).
TEST_F(CatchFaceTest, RecordsFromAHostThreadArriveWhole) {
  Model m = BuildModel("head");
  auto* face = m.root->AddComponent<CatchFace>();
  CatchFaceTarget target;
  target.Bind(face);
  RunFrames(1);
  std::atomic<bool> stop{false};
  std::thread host([&] {
    // The counter runs from 1 to 100 and wraps to 1, so no record holds a zero. All values within
    // a record are equal, so a mix of two records would show as values that disagree.
    for (int k = 1; !stop.load(); k = k % 100 + 1) {
      const float v = static_cast<float>(k) / 100.0f;
      target.TryCatch(Record("u1", {v, v, v}, std::vector<float>(51, v)));
    }
  });
  while (!face->FaceSlot()->Load()) std::this_thread::yield();
  // A record is stored by now; without that wait the first frames could still show zeros and fail
  // the check below.
  for (int frame = 0; frame < 200; ++frame) {
    RunFrames(1);
    std::this_thread::sleep_for(std::chrono::microseconds(50));
    // Mesh index 1 is the first expression, since index 0 holds the face-shape entry.
    const float first = m.renderer->GetBlendShapeWeight(1);
    ASSERT_GT(first, 0.0f);
    for (size_t i = 0; i < CatchFace::kWeightCount; ++i) {
      ASSERT_FLOAT_EQ(m.renderer->GetBlendShapeWeight(static_cast<int>(i) + 1), first) << "frame " << frame;
    }
    // Turns the weight back into the angle of the same record: a weight of 50 was 0.5 radians,
    // about 28.6 degrees, added on all three axes.
    const float degrees = first / 100.0f * engine::kRad2Deg;
    ASSERT_TRUE(SameRotation(m.head, engine::Vec3(10.0f, 20.0f, 0.0f) + engine::Vec3(degrees)));
  }
  stop = true;
  // The thread uses the target and the stop flag by reference, so it has to end before the target
  // is unbound and both go out of scope.
  host.join();
  target.Unbind();
  // Once unbound, the target reports that it did not take the record.
  EXPECT_FALSE(target.TryCatch(Record("u1", {0, 0, 0}, {})));
}

}  // namespace
}  // namespace tavo
