/*
 * Checks how face data becomes a face: joint offsets and rotations move the face bones, and shape
 * weights are baked into the head mesh or set live on its renderer. Load writes a config.json and
 * has UpdateBoneData fill the avatar's buffers, from which UpdateFaceShape works. Baking needs
 * ChangeHead first, because it writes to the avatar's own copy of the head mesh. Expected values
 * come from the poses and vertices saved before the change.
 */
#include <gtest/gtest.h>

#include <string>

#include "avatar/Avatar.h"
#include "avatar_fixture.h"
#include "engine/assets/instantiate.h"
#include "support/module_test.h"

namespace tavo {
namespace {

using engine::Quat;
using engine::Vec3;

class AvatarFaceShapeTest : public test::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    kit = test::MakeAvatarKit();
    model = engine::Instantiate(*kit.base);
    ASSERT_NE(model, nullptr);
    avatar._baseModel = model;
  }
  void TearDown() override {
    avatar._baseModel.Reset();
    // The mesh copy is let go with the model handle, before the module is torn down; the avatar
    // itself lives longer.
    avatar.cacheHeadMesh.reset();
    ModuleTest::TearDown();
  }
  engine::Transform* Bone(const std::string& name) const {
    // SkeletonPath with an empty prefix starts with a slash, which substr(1) cuts off, since Find
    // takes a path relative to the model: Neck gives root/Hips/Spine/Spine1/Spine2/Neck. Other
    // names are taken as children of Head, so this suits face bones but not, say, Spine.
    const std::string path = name == "Neck" || name == "Head" ? test::SkeletonPath("", name).substr(1)
                                                              : test::SkeletonPath("", "Head").substr(1) + "/" + name;
    return model->transform()->Find(path);
  }
  // Writes config.json and reads it into the avatar.
  void Load(const std::string& json) {
    const auto path = content.Root() / "config.json";
    test::AvatarContent::WriteText(path, json);
    ASSERT_TRUE(avatar.UpdateBoneData(path.string()));
  }

  test::AvatarKit kit;
  test::AvatarContent content;
  engine::GameObject* model = nullptr;
  Avatar avatar;
};

TEST_F(AvatarFaceShapeTest, OffsetsMoveBonesWithXMirroredAndLeaveNeckAndHeadAlone) {
  // Neck and Head get values on purpose, to show that they are ignored. nose_1_1 has one number
  // only; the missing two count as zero.
  Load(test::ConfigJson({}, {{"Neck", {5, 5, 5}}, {"Head", {4, 4, 4}}, {"eye_L", {1, 2, 3}}, {"nose_1_1", {0.5f}}},
                        {{"Neck", {1, 0, 0}}, {"Head", {0, 1, 0}}}));
  // Local positions are saved by value, as the call below changes the bones in place.
  const Vec3 neck = Bone("Neck")->localPosition;
  const Vec3 head = Bone("Head")->localPosition;
  const Quat neckRot = Bone("Neck")->localRotation;
  const Vec3 eye = Bone("eye_L")->localPosition;
  const Vec3 nose = Bone("nose_1_1")->localPosition;
  avatar.UpdateFaceShape();
  EXPECT_EQ(Bone("Neck")->localPosition, neck);
  EXPECT_EQ(Bone("Head")->localPosition, head);
  EXPECT_EQ(Bone("Neck")->localRotation, neckRot);
  // The file's (1, 2, 3) arrives as (-1, 2, 3) and is added to the rest position, not put in its
  // place.
  EXPECT_NEAR(glm::distance(Bone("eye_L")->localPosition, eye + Vec3(-1, 2, 3)), 0.0f, 1e-6f);
  EXPECT_NEAR(glm::distance(Bone("nose_1_1")->localPosition, nose + Vec3(-0.5f, 0, 0)), 0.0f, 1e-6f);
}

TEST_F(AvatarFaceShapeTest, RotationVectorsTurnBonesAboutThemselves) {
  // 0.5 rad about the file's +y: after mirroring x, v = (0, 0.5, 0); angle -28.6°.
  Load(test::ConfigJson({}, {}, {{"eye_R", {0, 0.5f, 0}}, {"mouth_1_1", {0.3f, 0, 0}}}));
  avatar.UpdateFaceShape();
  const Quat expected = engine::QuatAngleAxis(0.5f * -57.29578f, Vec3(0, 1, 0));
  // A quaternion and its negative are the same rotation, so the absolute dot product is compared
  // with 1.
  EXPECT_NEAR(glm::abs(glm::dot(Bone("eye_R")->localRotation, expected)), 1.0f, 1e-6f);
  // The file's (0.3, 0, 0) is mirrored to (-0.3, 0, 0): the axis is -x and the angle 0.3 *
  // -57.29578, about -17.2 degrees.
  const Quat mouth = engine::QuatAngleAxis(0.3f * -57.29578f, Vec3(-1, 0, 0));
  EXPECT_NEAR(glm::abs(glm::dot(Bone("mouth_1_1")->localRotation, mouth)), 1.0f, 1e-6f);
  // A zero vector is identity, replacing the rest rotation the bone had.
  EXPECT_EQ(Bone("eye_1_1")->localRotation, Quat(1, 0, 0, 0));
  // The vector of the last bone turned (the table's last, mouth_1_1) is kept.
  EXPECT_NEAR(glm::distance(avatar.cacheOffset, Vec3(-0.3f, 0, 0)), 0.0f, 1e-6f);
}

TEST_F(AvatarFaceShapeTest, UpdateBoneDataFillsTheBuffersInTableOrder) {
  // The joint arrays have four, one and three numbers, to show how lengths other than three are
  // treated.
  Load(test::ConfigJson({{"eye_2_2_close", 0.5f}}, {{"eye_1_1", {1, 2, 3, 9}}, {"Head", {7}}}, {{"mouth_1_1", {4, 5, 6}}}));
  ASSERT_EQ(avatar.shapList.size(), 71u);
  EXPECT_FLOAT_EQ(avatar.shapList[1], 0.5f);
  ASSERT_EQ(avatar.bonePosList.size(), 16u);
  ASSERT_EQ(avatar.boneRoaList.size(), 16u);
  // The per-bone list keeps a fourth number and fills short or missing entries with zeros up to
  // three.
  EXPECT_EQ(avatar.bonePosList[2], (std::vector<float>{1, 2, 3, 9}));
  EXPECT_EQ(avatar.bonePosList[0], (std::vector<float>{0, 0, 0}));
  EXPECT_EQ(avatar.bonePosList[1], (std::vector<float>{7, 0, 0}));
  // The flat buffers hold three floats per bone, so bone i starts at 3 * i: eye_1_1 is bone 2 and
  // starts at 6, mouth_1_1 is bone 15 and starts at 45. The fourth number of eye_1_1 has no place
  // there.
  EXPECT_FLOAT_EQ(avatar.bonePostList_1[6], 1.0f);
  EXPECT_FLOAT_EQ(avatar.bonePostList_1[8], 3.0f);
  EXPECT_FLOAT_EQ(avatar.bonePostList_1[3], 7.0f);
  EXPECT_FLOAT_EQ(avatar.boneRoaList_1[45], 4.0f);
  EXPECT_FLOAT_EQ(avatar.boneRoaList_1[47], 6.0f);
}

TEST_F(AvatarFaceShapeTest, UnreadableOrBrokenConfigIsAnErrorNamingTheFile) {
  test::LogCapture log;
  const std::string missing = (content.Root() / "none" / "config.json").string();
  EXPECT_FALSE(avatar.UpdateBoneData(missing));
  EXPECT_TRUE(log.Contains("E Tavo: LogError： LoadModel Error:cannot read " + missing));
  const auto broken = content.Root() / "broken.json";
  test::AvatarContent::WriteText(broken, "{\"blend_shapes\": {\"eye_2_1_stare\": }");
  EXPECT_FALSE(avatar.UpdateBoneData(broken.string()));
  EXPECT_TRUE(log.Contains("E Tavo: LogError： LoadModel Error:cannot parse " + broken.string()));
  // Neither failure leaves half-filled data behind.
  EXPECT_TRUE(avatar.shapList.empty());
}

TEST_F(AvatarFaceShapeTest, BakingUsesWeightsFromOneHundredthAndSkipsMissingShapes) {
  avatar.ChangeHead();
  ASSERT_TRUE(avatar.cacheHeadMesh);
  const auto shared = kit.headMesh;
  // Taken after ChangeHead and before baking, as the base to which the expected change is added.
  const auto before = avatar.cacheHeadMesh->Copy();
  const int s0 = before->GetBlendShapeIndex("blendShape1." + std::string(kFaceShapeNames[0]));
  const int s70 = before->GetBlendShapeIndex("blendShape1." + std::string(kFaceShapeNames[70]));
  ASSERT_GE(s0, 0);
  ASSERT_GE(s70, 0);

  std::vector<float> weights(71, 0.0f);
  weights[0] = 0.0099f;  // below the threshold
  weights[5] = 1.0f;     // the mesh has no such shape
  weights[70] = 0.01f;   // exactly the threshold: baked
  avatar.TestBlendShape(weights);
  const auto& d70 = before->blendShapes[static_cast<size_t>(s70)].frames[0].deltaVertices;
  for (size_t v = 0; v < before->vertices.size(); ++v) {
    // Weight 0.01 scales the delta directly: the last of the 12 vertices moves by 0.01 * 0.036 =
    // 0.00036. Shape 0 at 0.0099 would add about 0.0001 there, far above the tolerance, so baking
    // it would be noticed.
    EXPECT_NEAR(glm::distance(avatar.cacheHeadMesh->vertices[v], before->vertices[v] + 0.01f * d70[v]), 0.0f, 1e-7f);
  }
  // Only the avatar's own copy changed, and the renderer draws that copy.
  EXPECT_EQ(shared->vertices, kit.headMesh->vertices);
  EXPECT_TRUE(shared->SameData(*kit.headMesh));
  EXPECT_EQ(avatar.HeadRenderer()->sharedMesh(), avatar.cacheHeadMesh);
  EXPECT_NE(avatar.HeadRenderer()->sharedMesh(), shared);
}

TEST_F(AvatarFaceShapeTest, WeightsReadFromTheFileAtTheThreshold) {
  // "0.01" in the file bakes; "0.0099" does not.
  Load(test::ConfigJson({{std::string(kFaceShapeNames[0]), 0.0099f}, {std::string(kFaceShapeNames[70]), 0.01f}}, {}, {}));
  avatar.ChangeHead();
  const auto before = avatar.cacheHeadMesh->Copy();
  avatar.UpdateFaceShape();
  const int s0 = before->GetBlendShapeIndex("blendShape1." + std::string(kFaceShapeNames[0]));
  const int s70 = before->GetBlendShapeIndex("blendShape1." + std::string(kFaceShapeNames[70]));
  const auto& d0 = before->blendShapes[static_cast<size_t>(s0)].frames[0].deltaVertices;
  const auto& d70 = before->blendShapes[static_cast<size_t>(s70)].frames[0].deltaVertices;
  // The kit's deltas grow with the vertex number, so the last vertex shows a wrongly baked shape
  // most clearly.
  const size_t last = before->vertices.size() - 1;
  EXPECT_NEAR(glm::distance(avatar.cacheHeadMesh->vertices[last], before->vertices[last] + 0.01f * d70[last]), 0.0f, 1e-7f);
  // With a zero delta for shape 0 the check above would prove nothing about the lower weight.
  EXPECT_GT(glm::length(d0[last]), 0.0f);
}

TEST_F(AvatarFaceShapeTest, WithoutItsOwnMeshCopyNothingIsBaked) {
  // ChangeHead is not called, so the avatar has no copy to write to. Full weights would show
  // clearly if the shared mesh were changed; a freshly built kit, which has equal data, is the
  // reference.
  std::vector<float> weights(71, 1.0f);
  avatar.TestBlendShape(weights);
  EXPECT_TRUE(kit.headMesh->SameData(*test::MakeAvatarKit().headMesh));
}

TEST_F(AvatarFaceShapeTest, LiveWeightsInsteadOfBaking) {
  avatar.ChangeHead();
  std::vector<float> weights(71, 0.0f);
  weights[1] = 0.25f;
  // Half of the baking threshold: live weights are not cut off.
  weights[70] = 0.005f;
  avatar.SetFaceBlendShape(weights);
  engine::SkinnedMeshRenderer* head = avatar.HeadRenderer();
  const auto& mesh = *head->sharedMesh();
  // Renderer weights run in percent, so 0.25 becomes 25 and 0.005 becomes 0.5. jawOpen is not
  // among the 71 face shapes and stays at zero.
  EXPECT_FLOAT_EQ(head->GetBlendShapeWeight(mesh.GetBlendShapeIndex("blendShape1." + std::string(kFaceShapeNames[1]))), 25.0f);
  EXPECT_FLOAT_EQ(head->GetBlendShapeWeight(mesh.GetBlendShapeIndex("blendShape1." + std::string(kFaceShapeNames[70]))), 0.5f);
  EXPECT_FLOAT_EQ(head->GetBlendShapeWeight(mesh.GetBlendShapeIndex("blendShape1.jawOpen")), 0.0f);
}

}  // namespace
}  // namespace tavo
