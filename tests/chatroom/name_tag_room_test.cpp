// The name tags in the sample rooms with six seated players, at the host's
// sizes in portrait and landscape: every tag shown, none over another, none
// over a face (the head as its skinned vertices project), all on screen, in
// the heads' order left to right, each as wide as its name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "chatroom/NameTagLayout.h"
#include "chatroom/chat_room_support.h"
#include "engine/assets/camera.h"
#include "engine/assets/skinned_mesh_renderer.h"
#include "engine/render/camera_math.h"
#include "engine/ui/canvas.h"
#include "engine/ui/font.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text_layout.h"

namespace tavo {
namespace {

// Latin and CJK names, two of them past the 12-column cut.
const char* const kNames[6] = {"Alexandria Montgomery", "王小明", "Leo", "田中さくらさん", "Kenji", "Ann王小明Lee"};

// The walk starts at t itself, so the head bone counts as under itself. A null ancestor matches
// nothing, because the loop ends before t could equal it; a model without the head bone therefore
// yields no head vertices.
bool Under(const engine::Transform* t, const engine::Transform* ancestor) {
  for (; t != nullptr; t = t->Parent()) {
    if (t == ancestor) return true;
  }
  return false;
}

// The screen box (pixels from the top-left) of every vertex of the model that
// moves with its head, skinned as the renderer skins it.
ScreenBox ProjectedHead(engine::GameObject& model, const engine::Camera& camera, float height) {
  const engine::Transform* head = model.transform()->Find(PlayerTitle::kHeadBonePath);
  // The box starts inside out, so the first head vertex sets all four sides. If no vertex
  // qualifies it stays that way, and the head-width check in ExpectLegible is what reports it.
  ScreenBox box{INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (const auto* renderer : model.GetComponentsInChildren<engine::SkinnedMeshRenderer>()) {
    const auto& mesh = renderer->sharedMesh();
    // Weights are read by vertex index below, so a mesh without exactly one weight entry per
    // vertex is passed over.
    if (!mesh || mesh->boneWeights.size() != mesh->vertices.size()) continue;
    // A slot whose bone is missing keeps a zero matrix and false, so it adds nothing to a skinned
    // position and never marks a vertex as part of the head.
    std::vector<engine::Mat4> skin(renderer->bones.size(), engine::Mat4(0.0f));
    std::vector<bool> ofHead(renderer->bones.size(), false);
    for (size_t b = 0; b < renderer->bones.size() && b < mesh->bindposes.size(); ++b) {
      if (const engine::Transform* bone = renderer->bones[b].Get()) {
        skin[b] = bone->LocalToWorldMatrix() * mesh->bindposes[b];
        ofHead[b] = Under(bone, head);
      }
    }
    for (size_t v = 0; v < mesh->vertices.size(); ++v) {
      const engine::BoneWeight& w = mesh->boneWeights[v];
      // A vertex belongs to its heaviest bone alone. With 0.6 on the head and 0.4 on the neck it
      // counts; with the weights swapped it does not. On a tie max_element keeps the first of the
      // equal weights.
      const auto strongest = std::max_element(w.weight.begin(), w.weight.end()) - w.weight.begin();
      const auto dominant = static_cast<size_t>(w.boneIndex[static_cast<size_t>(strongest)]);
      if (dominant >= ofHead.size() || !ofHead[dominant]) continue;
      engine::Vec4 world(0.0f);
      for (size_t k = 0; k < 4; ++k) {
        const auto b = static_cast<size_t>(w.boneIndex[k]);
        // The bind pose takes the vertex from mesh space into the bone's space and the bone's
        // matrix takes it on to the world, so the weighted sum is already a world position and
        // needs no model matrix.
        if (w.weight[k] > 0.0f && b < skin.size()) world += w.weight[k] * (skin[b] * engine::Vec4(mesh->vertices[v], 1.0f));
      }
      const engine::Vec3 s = engine::render::WorldToScreenPoint(camera, engine::Vec3(world));
      box.left = std::min(box.left, s.x);
      box.right = std::max(box.right, s.x);
      // Screen points count y upwards from the bottom while the tag boxes count down from the top,
      // hence the flip: at height 1280 a point with y 1000 lands at 280.
      box.top = std::min(box.top, height - s.y);
      box.bottom = std::max(box.bottom, height - s.y);
    }
  }
  return box;
}

class NameTagRoomTest : public test::ChatRoomTest {
 protected:
  void UseSurface(int width, int height) {
    engine::render::GraphicsConfig graphics;
    graphics.kind = engine::render::RendererKind::Null;
    graphics.width = width;
    graphics.height = height;
    ASSERT_TRUE(engine::render::Graphics::Init(graphics));
  }
  void SeatSix() {
    nlohmann::json users = SixUsers();
    // kNames has six entries, so the roster from SixUsers must not hold more than that.
    for (size_t i = 0; i < users.size(); ++i) users[i]["name"] = kNames[i];
    SendRoster(users);
    ASSERT_TRUE(RunUntil([&] { return AllSeated(6); }));
  }

  // Checks every rule on the tags as they stand.
  void ExpectLegible(float width, float height) {
    const engine::Camera* camera = engine::Camera::Main();
    ASSERT_NE(camera, nullptr);
    // Boxes are collected for all players first, because the checks below compare each tag with
    // the tags and heads of the others.
    struct Seen {
      std::string id;
      ScreenBox tag;
      ScreenBox head;
    };
    std::vector<Seen> seen;
    for (const auto& [id, player] : Room().m_PlayerDic) {
      const PlayerTitle* title = Room().GetPlayerTitle(id);
      ASSERT_NE(title, nullptr) << id;
      EXPECT_TRUE(title->Visible()) << id;
      const std::array<float, 4> r = title->ScreenRect();
      // ScreenRect gives x, y, width and height, while ScreenBox wants edges: {100, 40, 80, 20}
      // becomes left 100, top 40, right 180, bottom 60.
      seen.push_back({id, {r[0], r[1], r[0] + r[2], r[1] + r[3]}, ProjectedHead(*ModelOf(id), *camera, height)});
      // Without a real head box the overlap checks below could pass without testing anything, so a
      // head must be over 10 pixels wide.
      EXPECT_GT(seen.back().head.Width(), 10.0f) << "the head of " << id << " is on screen";
    }
    for (const Seen& a : seen) {
      EXPECT_GE(a.tag.left, 0.0f) << a.id;
      EXPECT_GE(a.tag.top, 0.0f) << a.id;
      EXPECT_LE(a.tag.right, width) << a.id;
      EXPECT_LE(a.tag.bottom, height) << a.id;
      for (const Seen& b : seen) {
        if (&a == &b) continue;
        EXPECT_FALSE(a.tag.Intersects(b.tag)) << a.id << " and " << b.id;
        EXPECT_FALSE(a.tag.Intersects(b.head)) << "the tag of " << a.id << " on the face of " << b.id;
        const float ax = (a.head.left + a.head.right) * 0.5f;
        const float bx = (b.head.left + b.head.right) * 0.5f;
        // Order is required only when the head centres are more than a pixel apart: 300 against
        // 300.5 is left open, 300 against 420 is checked. The tags compare left plus right, twice
        // the centre, which orders them the same way.
        if (ax < bx - 1.0f) {
          EXPECT_LT(a.tag.left + a.tag.right, b.tag.left + b.tag.right) << a.id << " left of " << b.id;
        }
      }
    }
  }

  // Each tag's name box holds its text, and the tag is no wider than that.
  void ExpectWidthsFitNames(float scale) {
    for (const auto& [id, player] : Room().m_PlayerDic) {
      PlayerTitle* title = Room().GetPlayerTitle(id);
      const auto* text = title->transform()->Find("Name")->gameObject()->GetComponent<engine::ui::Text>();
      const auto* box = text->gameObject()->GetComponent<engine::ui::RectTransform>();
      // The font size is scaled and rounded to whole pixels before measuring: size 25 at scale 1.5
      // gives 37.5 and is measured at 38. The huge layout area keeps the box from limiting the
      // measured width.
      const int px = static_cast<int>(static_cast<float>(text->fontSize) * scale + 0.5f);
      const float extent = engine::ui::LayoutText(*engine::ui::DefaultFont(), text->text, px, engine::Vec2(1.0e5f),
                                                  engine::ui::TextAnchor::MiddleLeft, false)
                               .size.x;
      const float named = box->CanvasRect().size.x * scale;
      EXPECT_GE(named, extent) << text->text;
      // The slack is four canvas units plus one pixel, so at scale 1.5 the box may exceed its text
      // by at most 7 pixels.
      EXPECT_LE(named, extent + 4.0f * scale + 1.0f) << text->text;
    }
  }
};

TEST_F(NameTagRoomTest, SixSeatedPlayersKeepLegibleTagsAtEverySizeAndOrientation) {
  ASSERT_TRUE(engine::ui::DefaultFont());
  const std::pair<int, int> sizes[] = {{720, 1280}, {1280, 720}, {1080, 1920}, {1920, 1080}};
  const std::string garden = (root / "scenes" / "garden").string() + "/";
  for (const auto& [scene, url] : {std::pair<std::string, std::string>{"chatroom_f_01_4", ""},
                                   {"chatroom_m_01_4", ""},
                                   {"chatroom", "file://" + garden}}) {
    SCOPED_TRACE(scene + " " + url);
    Send(1000, {{"scene", scene}, {"url", url}, {"path", ""}});
    // The scene change must have ended, a scene must be current and the room must report itself
    // loaded before a roster is sent; any one of these alone is not taken as ready.
    ASSERT_TRUE(RunUntil([&] {
      return SceneMgr::Instance().SceneProcess() == ESceneProcess::UNKNOWN &&
             !SceneMgr::Instance().CurrentSceneName().empty() && Room().m_BScnemLoaded;
    }));
    SeatSix();
    for (const auto& [w, h] : sizes) {
      SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
      UseSurface(w, h);
      // The players stay seated while the surface changes, so these frames give the tags time to
      // be laid out again for the new size before they are measured.
      Frames(20);
      ExpectLegible(static_cast<float>(w), static_cast<float>(h));
      const engine::ui::Canvas* canvas = engine::GameObject::Find(PlayerTitle::kCanvasName)->GetComponent<engine::ui::Canvas>();
      ExpectWidthsFitNames(canvas->ScaleFactor(w, h));
      // A fatal assertion in a helper returns only from that helper, so the test has to stop
      // itself here; otherwise one failure would be repeated for the remaining sizes and scenes.
      if (HasFailure()) return;
    }
    Send(1007);
    Frames(3);
    // The next scene then loads at 720x1280 instead of the last size in the list, 1920x1080.
    UseSurface(720, 1280);
  }
}

}  // namespace
}  // namespace tavo
