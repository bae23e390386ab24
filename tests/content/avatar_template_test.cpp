// Each avatar's base model: the skeleton at the paths face driving and the
// clips use, the head's 122 blend shapes and two skin materials, the body
// pieces, an animator; and the parts bound to that skeleton by bone name
// with the same bind pose.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "../engine/core/test_support.h"
#include "content_support.h"
#include "engine/assets/animation_clip.h"
#include "engine/assets/instantiate.h"
#include "engine/assets/material.h"
#include "engine/assets/mesh.h"
#include "engine/assets/shader.h"
#include "engine/assets/skinned_mesh_renderer.h"
#include "engine/game_object.h"
#include "engine/transform.h"
#include "names/face_tables.h"

namespace content_test {
namespace {

using nlohmann::json;

// Eighteen pieces that must exist by exactly these names under BodyCull. The first test also
// demands more children than this list has, so that some pieces remain outside it.
const std::vector<std::string> kHidden = {"Chest01", "Hip01", "ArmR01", "ArmR02", "ArmR03", "ArmL01",
                                          "ArmL02", "ArmL03", "LegR01", "LegR02", "LegR03", "LegR04",
                                          "FootR", "LegL01", "LegL02", "LegL03", "LegL04", "FootL"};

// Without a slash rfind returns npos, and adding one wraps to zero, so a bare name comes back
// whole; "root/Hips/Spine" gives "Spine".
std::string Last(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// World matrices (relative to the template root) of every node, by name.
void Worlds(const engine::TemplateNode& n, const engine::Mat4& parent, std::map<std::string, engine::Mat4>& out) {
  // Scale applies first, then rotation, then translation, then the parent's matrix. The order
  // matters, since these matrices are later inverted and compared with stored bind poses.
  const engine::Mat4 m = parent * glm::translate(engine::Mat4(1.0f), n.localPosition) * glm::mat4_cast(n.localRotation) *
                         glm::scale(engine::Mat4(1.0f), n.localScale);
  // emplace keeps the first entry for a name. Parents are visited before their children, so if a
  // name occurs twice the node met first in depth-first order wins.
  out.emplace(n.name, m);
  for (const auto& c : n.children) Worlds(c, m, out);
}

// What the tests need from one avatar: the UAsset folders for its base and its hair, and the
// parsed avatarParts.json of each, which names the bundles and the assets inside them.
struct Avatar {
  std::string id;
  std::filesystem::path base, hair;
  json baseParts, hairParts;
};

// Relies on the order of assetURLs in the index: entry 0 is the base folder and entry 1 the hair
// folder. Further entries are not read here.
std::vector<Avatar> Avatars() {
  std::vector<Avatar> out;
  for (const json& a : Index()["avatars"]) {
    Avatar av;
    av.id = a["id"];
    av.base = ContentRoot() / a["assetURLs"][0].get<std::string>() / "UAsset";
    av.hair = ContentRoot() / a["assetURLs"][1].get<std::string>() / "UAsset";
    av.baseParts = ReadJson(av.base / "avatarParts.json");
    av.hairParts = ReadJson(av.hair / "avatarParts.json");
    out.push_back(av);
  }
  return out;
}

// The shader bundles open first, as the module opens them (the skin shader
// from the avatar's base folder, the scene shader from the package).
class AvatarTemplateTest : public engine::test::EngineTest {
 protected:
  // As a fixture member it is opened before the test body runs and outlives the bundles that the
  // body opens as locals.
  std::unique_ptr<OpenBundle> scene_shader_ = std::make_unique<OpenBundle>(Package() / "scenelitlux");
};

TEST_F(AvatarTemplateTest, BaseModelCarriesSkeletonHeadShapesBodyPiecesAndAnimator) {
  const auto avatars = Avatars();
  // The checks sit inside the loop over avatars, so an empty or short index has to fail here or
  // the test would pass having checked little.
  ASSERT_GE(avatars.size(), 6u);
  for (const Avatar& a : avatars) {
    SCOPED_TRACE(a.id);
    // Opened before the model's bundle and held for the whole iteration, so that the head
    // materials can resolve their shader; the HasSource check below depends on it.
    OpenBundle skin(a.base / "skin_sss");
    ASSERT_TRUE(skin.bundle);
    OpenBundle bundle(a.base / a.baseParts["szBoneBundleName"].get<std::string>());
    ASSERT_TRUE(bundle.bundle);
    const std::string name = a.baseParts["szBoneName"];
    const auto t = bundle.bundle->LoadAsset<engine::Template>(name);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Validate().Error(), "");
    const std::string head_bone = name + "/root/Hips/Spine/Spine1/Spine2/Neck/Head";
    ASSERT_NE(t->FindNode(head_bone), nullptr);
    // Each limb path is appended to a prefix ending in Spine1, so a match proves the whole chain
    // from the root to the hand, not merely that a bone of that name exists somewhere.
    for (const char* limb : {"Spine2/LeftShoulder/LeftArm/LeftForeArm/LeftHand",
                             "Spine2/RightShoulder/RightArm/RightForeArm/RightHand"}) {
      EXPECT_NE(t->FindNode(name + "/root/Hips/Spine/Spine1/" + limb), nullptr) << limb;
    }
    for (const char* leg : {"LeftUpLeg/LeftLeg/LeftFoot/LeftToeBase", "RightUpLeg/RightLeg/RightFoot/RightToeBase"}) {
      EXPECT_NE(t->FindNode(name + "/root/Hips/" + leg), nullptr) << leg;
    }
    EXPECT_NE(FindComponent(t->roots.front(), "Animator"), nullptr);

    const auto* head = t->FindNode(name + "/head");
    ASSERT_NE(head, nullptr);
    const auto* skinned = FindComponent(*head, "SkinnedMeshRenderer");
    ASSERT_NE(skinned, nullptr);
    const auto mesh = skinned->FirstAsset<engine::Mesh>("mesh");
    ASSERT_TRUE(mesh);
    // The total is exact, while the loops below look up names with the "blendShape1." prefix the
    // mesh stores. A negative index means the shape is absent.
    EXPECT_EQ(mesh->BlendShapeCount(), 122);
    for (const std::string_view n : tavo::kExpressionNames) {
      EXPECT_GE(mesh->GetBlendShapeIndex("blendShape1." + std::string(n)), 0) << n;
    }
    for (const std::string_view n : tavo::kFaceShapeNames) {
      EXPECT_GE(mesh->GetBlendShapeIndex("blendShape1." + std::string(n)), 0) << n;
    }
    std::vector<std::string> material_names;
    for (const auto& ref : *skinned->Assets("materials")) {
      material_names.push_back(ref.name);
      const auto m = engine::AssetCast<engine::Material>(ref.asset);
      ASSERT_TRUE(m) << ref.name;
      ASSERT_TRUE(m->shader()) << ref.name;
      EXPECT_EQ(m->shader()->Name(), "Skin_SSS");
      EXPECT_TRUE(m->shader()->HasSource()) << ref.name << ": the skin shader did not resolve";
    }
    // Matches on part of the name, so a material may carry extra text before or after it.
    const auto has = [&](const char* part) {
      return std::any_of(material_names.begin(), material_names.end(),
                         [&](const std::string& m) { return m.find(part) != std::string::npos; });
    };
    EXPECT_TRUE(has("face_sss_m"));
    EXPECT_TRUE(has("body_sss_m"));
    std::vector<std::string> bones;
    for (const auto& p : *skinned->Nodes("bones")) bones.push_back(Last(p));
    for (const std::string_view bone : tavo::kFaceBoneNames) {
      const std::string b(bone);
      EXPECT_NE(std::find(bones.begin(), bones.end(), b), bones.end()) << "head not bound to " << b;
      // The bones other than Head and Neck must be direct children of Head. For those two the
      // suffix is empty and the lookup finds the head bone itself, whose path already runs through
      // Neck.
      EXPECT_NE(FindNode(t->roots, head_bone + (b == "Head" ? "" : b == "Neck" ? "" : "/" + b)), nullptr) << b;
    }

    const auto* body = t->FindNode(name + "/BodyCull");
    ASSERT_NE(body, nullptr);
    std::vector<std::string> pieces;
    for (const auto& c : body->children) {
      pieces.push_back(c.name);
      EXPECT_NE(FindComponent(c, "SkinnedMeshRenderer"), nullptr) << c.name;
    }
    for (const auto& n : kHidden) EXPECT_NE(std::find(pieces.begin(), pieces.end(), n), pieces.end()) << n;
    EXPECT_GT(pieces.size(), kHidden.size()) << "no visible pieces to merge";

    // Instantiated, every bone of every renderer resolves.
    engine::GameObject* instance = engine::Instantiate(*t);
    ASSERT_NE(instance, nullptr);
    for (auto* r : instance->GetComponentsInChildren<engine::SkinnedMeshRenderer>(true)) {
      ASSERT_TRUE(r->sharedMesh()) << r->gameObject()->Name();
      // Bones and bind poses are paired by index, so the counts must agree before the bones
      // themselves are checked.
      EXPECT_EQ(r->bones.size(), r->sharedMesh()->bindposes.size()) << r->gameObject()->Name();
      for (const auto& b : r->bones) EXPECT_TRUE(b) << r->gameObject()->Name();
    }
    // Destroyed while this avatar's bundles are still open and before the next model is
    // instantiated, so no instance carries over between iterations.
    engine::GameObject::DestroyImmediate(instance);
  }
}

TEST_F(AvatarTemplateTest, EveryAvatarClipAnimatesBonesOfEveryBaseModel) {
  OpenBundle anim(Package() / "animation");
  ASSERT_TRUE(anim.bundle);
  const auto clips = anim.bundle->LoadAllAssets(engine::AssetType::AnimationClip);
  // An exact count: two idle clips, twelve sitting clips and six photo clips. Adding a clip to the
  // bundle means changing this number.
  ASSERT_EQ(clips.size(), 20u);
  for (const Avatar& a : Avatars()) {
    SCOPED_TRACE(a.id);
    OpenBundle skin(a.base / "skin_sss");
    OpenBundle base(a.base / a.baseParts["szBoneBundleName"].get<std::string>());
    const std::string name = a.baseParts["szBoneName"];
    const auto t = base.bundle->LoadAsset<engine::Template>(name);
    ASSERT_TRUE(t);
    for (const auto& asset : clips) {
      const auto clip = engine::AssetCast<engine::AnimationClip>(asset);
      ASSERT_TRUE(clip);
      EXPECT_EQ(clip->Validate().Error(), "") << clip->Name();
      EXPECT_GT(clip->length, 0.0f) << clip->Name();
      for (const auto& curve : clip->curves) {
        // Curve paths are relative to the model's root, so the root's name goes in front: a curve
        // on "root/Hips" is looked up as the bone name followed by "/root/Hips". One missing node
        // would leave that part of the clip without a target.
        EXPECT_NE(t->FindNode(name + "/" + curve.path), nullptr) << clip->Name() << " animates " << curve.path;
      }
    }
  }
}

// Parts are authored with their own copy of the bone hierarchy but are checked against the base
// skeleton. If a bind pose differed from the base's, the part would be displaced or distorted once
// bound to the base bones.
TEST_F(AvatarTemplateTest, PartsBindByBoneNameWithTheBaseBindPose) {
  for (const Avatar& a : Avatars()) {
    SCOPED_TRACE(a.id);
    OpenBundle skin(a.base / "skin_sss");
    OpenBundle base(a.base / a.baseParts["szBoneBundleName"].get<std::string>());
    ASSERT_TRUE(base.bundle);
    const auto t = base.bundle->LoadAsset<engine::Template>(a.baseParts["szBoneName"].get<std::string>());
    ASSERT_TRUE(t);
    std::map<std::string, engine::Mat4> skeleton;
    Worlds(t->roots.front(), engine::Mat4(1.0f), skeleton);

    std::vector<std::tuple<std::filesystem::path, std::string, std::string>> parts = {
        {a.base, a.baseParts["szClothBundleName"], a.baseParts["szClothName"]},
        {a.hair, a.hairParts["szHairBundleName"], a.hairParts["szHairName"]}};
    // Glasses are optional: an empty name means the avatar has none, and only the cloth and the
    // hair are checked.
    if (!a.hairParts["szGlassesName"].get<std::string>().empty()) {
      parts.emplace_back(a.hair, a.hairParts["szGlassesBundleName"], a.hairParts["szGlassesName"]);
    }
    for (const auto& [folder, bundle_name, part_name] : parts) {
      SCOPED_TRACE(part_name);
      OpenBundle b(folder / bundle_name);
      ASSERT_TRUE(b.bundle);
      const auto part = b.bundle->LoadAsset<engine::Template>(part_name);
      ASSERT_TRUE(part);
      int renderers = 0;
      // An explicit stack visits the part's root and all its descendants, since renderers may sit
      // at any depth.
      std::vector<const engine::TemplateNode*> stack = {&part->roots.front()};
      while (!stack.empty()) {
        const auto* n = stack.back();
        stack.pop_back();
        for (const auto& c : n->children) stack.push_back(&c);
        const auto* skinned = FindComponent(*n, "SkinnedMeshRenderer");
        if (skinned == nullptr) continue;
        ++renderers;
        const auto mesh = skinned->FirstAsset<engine::Mesh>("mesh");
        ASSERT_TRUE(mesh);
        const auto& paths = *skinned->Nodes("bones");
        ASSERT_EQ(paths.size(), mesh->bindposes.size());
        int bound = 0;
        for (size_t i = 0; i < paths.size(); ++i) {
          const std::string bone = Last(paths[i]);
          const auto it = skeleton.find(bone);
          // Bones are matched by name alone, wherever they sit in the part. For one that the base
          // lacks, rfind from position 0 can match only at the start, which makes it a test for
          // the prefix.
          if (it == skeleton.end()) {
            // Bones the base lacks (hair springs) hang below one it has.
            EXPECT_EQ(bone.rfind("hair_spring_", 0), 0u) << bone << " is not in the base skeleton";
            continue;
          }
          ++bound;
          // A bind pose is the inverse of the bone's rest matrix: an unrotated, unscaled bone at
          // height 1.5 needs one that moves vertices down by 1.5.
          const engine::Mat4 expected = glm::inverse(it->second);
          for (int c = 0; c < 4; ++c) {
            for (int r = 0; r < 4; ++r) {
              // glm indexes the column first and then the row, on both sides alike. The small
              // tolerance absorbs rounding from multiplying down the hierarchy and inverting.
              EXPECT_NEAR(mesh->bindposes[i][c][r], expected[c][r], 1e-4) << bone;
            }
          }
        }
        // A mesh bound only to hair springs would skip every matrix comparison, so at least one
        // bone must come from the base.
        EXPECT_GT(bound, 0);
      }
      EXPECT_GE(renderers, 1);
    }
  }
}

}  // namespace
}  // namespace content_test
