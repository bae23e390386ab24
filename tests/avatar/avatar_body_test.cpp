/*
 * Checks how an Avatar merges its body pieces, hides them, puts picture files on its skin
 * materials and copies its head mesh. The fixture instantiates a kit's template in memory and
 * hands it to the avatar, so the steps run without a model load. CombineBody creates the merged
 * renderer and ChangeHead the head's own mesh; the picture tests call them before
 * ChangeMainTexture, which writes to the materials. Pictures arrive later, so a test runs
 * ReadPictures before it looks at textures, progress or log. The kit's assets stay as the
 * reference for what must not change.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "avatar/Avatar.h"
#include "avatar_fixture.h"
#include "core/GlobalValue.h"
#include "engine/assets/instantiate.h"
#include "engine/io/worker_pool.h"
#include "support/module_test.h"

namespace tavo {
namespace {

class AvatarBodyTest : public test::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    kit = test::MakeAvatarKit();
    model = engine::Instantiate(*kit.base);
    ASSERT_NE(model, nullptr);
    // No load runs here, so the model and the skin shader are set by hand. CombineBody needs both:
    // it looks for BodyCull below the model and builds the merged material on this shader.
    avatar._baseModel = model;
    avatar.cacheShader = kit.skinShader;
  }
  void TearDown() override {
    // The avatar is a member and outlives this call, so its handle to the model is dropped before
    // the module is torn down.
    avatar._baseModel.Reset();
    ModuleTest::TearDown();
  }
  // The result of Find is dereferenced, so this may be called only while the model has its
  // BodyCull node. The test that destroys the node looks it up with Find instead.
  engine::GameObject* BodyCull() const { return model->transform()->Find("BodyCull")->gameObject(); }
  // Null until CombineBody has run: the kit gives BodyCull no renderer of its own, the pieces'
  // renderers sit on its children.
  engine::SkinnedMeshRenderer* Merged() const { return BodyCull()->GetComponent<engine::SkinnedMeshRenderer>(); }
  // The pictures of ChangeMainTexture are read and decoded on a worker and go
  // on at the hand-back.
  static void ReadPictures() {
    // The wait comes first so that finished reads are there for Poll to hand back on this thread.
    // Polled first, a read still under way would be missed.
    engine::io::WaitForWorkers();
    engine::io::Poll();
  }
  // A face and a body picture in the content folder.
  struct PictureFiles {
    std::filesystem::path face, body;
  };
  PictureFiles WritePictures() const {
    const PictureFiles files{content.Root() / "face.png", content.Root() / "body.png"};
    test::AvatarContent::WritePng(files.face, 40);
    test::AvatarContent::WritePng(files.body, 90);
    return files;
  }

  test::AvatarKit kit;
  test::AvatarContent content;
  engine::GameObject* model = nullptr;
  Avatar avatar;
};

TEST_F(AvatarBodyTest, MergesTheVisiblePiecesIntoOneSkinnedMesh) {
  avatar.CombineBody();
  engine::SkinnedMeshRenderer* merged = Merged();
  ASSERT_NE(merged, nullptr);
  // HandL, HandR (two sub-meshes) and Neck01 are visible; the rest are in the hide map.
  const auto& pieces = kit.bundles.at("base_bundle");
  // The kit gives the pieces 6 to 11 vertices in order, so HandL has 7, HandR 9 and Neck01 11,
  // together 27. A strip of n vertices has (n - 2) * 3 indices, which makes 15 + 21 + 27 = 63.
  int vertices = 0, indices = 0;
  for (const auto& a : pieces) {
    auto mesh = engine::AssetCast<engine::Mesh>(a);
    if (!mesh) continue;
    const std::string& n = mesh->Name();
    if (n == "piece_HandL" || n == "piece_HandR" || n == "piece_Neck01") {
      vertices += mesh->VertexCount();
      indices += static_cast<int>(mesh->indices.size());
    }
  }
  const auto& mesh = *merged->sharedMesh();
  EXPECT_EQ(mesh.VertexCount(), vertices);
  EXPECT_EQ(static_cast<int>(mesh.indices.size()), indices);
  // HandR's two sub-meshes are folded in as well, since the merged mesh is drawn with a single
  // material.
  EXPECT_EQ(mesh.SubMeshCount(), 1);
  EXPECT_TRUE(mesh.Validate().Ok()) << mesh.Validate().Error();
  // Two bones per merged piece, each the model's own transform of that name.
  ASSERT_EQ(merged->bones.size(), 6u);
  // Bones are appended piece by piece without removing duplicates, so Hips and Spine each turn up
  // three times. Each bone slot needs a bind pose of its own, hence six of both.
  EXPECT_EQ(mesh.bindposes.size(), 6u);
  for (const auto& b : merged->bones) {
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->gameObject()->Name() == "Hips" || b->gameObject()->Name() == "Spine");
  }
  // The first slot is the first bone of the first merged piece. Pointer equality shows that the
  // live skeleton is bound and not a copy of it.
  EXPECT_EQ(merged->bones[0].Get(), model->transform()->Find("root/Hips"));
  // Every piece is hidden, merged or not.
  for (const auto& child : BodyCull()->Children()) EXPECT_FALSE(child->ActiveSelf()) << child->Name();
}

TEST_F(AvatarBodyTest, MergedMaterialIsTheSkinShaderWithTheListedPropertiesOnly) {
  avatar.CombineBody();
  ASSERT_EQ(Merged()->sharedMaterials.size(), 1u);
  const auto& m = *Merged()->sharedMaterials[0];
  EXPECT_EQ(m.Name(), "body_sss_m");
  EXPECT_EQ(m.shader(), kit.skinShader);
  EXPECT_FLOAT_EQ(m.GetFloat("_Roughness"), 0.45f);
  EXPECT_FLOAT_EQ(m.GetFloat("_BumpScale"), 0.8f);
  EXPECT_EQ(m.GetColor("_SubsurfaceColor"), engine::Vec4(0.8f, 0.2f, 0.1f, 1.0f));
  EXPECT_EQ(m.GetTexture("_SSSMap")->Name(), "skin_tex");
  EXPECT_TRUE(m.IsKeywordEnabled("_NORMALMAP"));
  EXPECT_TRUE(m.IsKeywordEnabled("_BACKSCATTER"));
  EXPECT_FALSE(m.IsKeywordEnabled("_DETAILNORMALMAP"));
  // The kit sets this float to 3 on the source material, so finding it here would mean that the
  // properties were copied wholesale.
  EXPECT_FALSE(m.HasFloat("_NotASkinProperty"));
  // Unset properties come over as the source's defaults.
  EXPECT_TRUE(m.HasFloat("_Curvature"));
  EXPECT_TRUE(m.HasTexture("_BaseMap"));
  // The texture slot exists but holds null, because the source has no base map; a picture can be
  // put there later.
  EXPECT_EQ(m.mainTexture(), nullptr);
}

TEST_F(AvatarBodyTest, AllPiecesHiddenGiveAnEmptyMergedMesh) {
  for (const auto& child : BodyCull()->Children()) {
    // Pieces that would be merged take the name of a hidden one, so nothing is left to merge.
    // Several children then share a name, which is why the checks walk the children and don't look
    // them up.
    if (!GlobalValue::AvatarMeshCombineHideMap(child->Name())) child->SetName("Chest01");
  }
  avatar.CombineBody();
  ASSERT_NE(Merged(), nullptr);
  // The renderer, an empty mesh and the material are still created, so later steps that go through
  // the merged renderer find it.
  EXPECT_EQ(Merged()->sharedMesh()->VertexCount(), 0);
  EXPECT_TRUE(Merged()->bones.empty());
  EXPECT_EQ(Merged()->sharedMaterials[0]->Name(), "body_sss_m");
  for (const auto& child : BodyCull()->Children()) EXPECT_FALSE(child->ActiveSelf());
}

TEST_F(AvatarBodyTest, WithoutBodyCullThereIsNothingToMerge) {
  // The immediate form takes the node out at once, so the two calls that follow already run on a
  // model without it.
  engine::GameObject::DestroyImmediate(BodyCull());
  avatar.CombineBody();
  avatar.HideBody();
  EXPECT_EQ(model->transform()->Find("BodyCull"), nullptr);
}

TEST_F(AvatarBodyTest, HideBodyHidesOnlyTheHideMapPieces) {
  avatar.HideBody();
  for (const auto& child : BodyCull()->Children()) {
    EXPECT_EQ(child->ActiveSelf(), !GlobalValue::AvatarMeshCombineHideMap(child->Name())) << child->Name();
  }
}

TEST_F(AvatarBodyTest, TexturesFromFilesGoOnTheSkinMaterials) {
  avatar.CombineBody();
  avatar.ChangeHead();
  const auto [face, body] = WritePictures();
  avatar.ChangeMainTexture("file://" + face.string(), body.string());
  ReadPictures();
  // The two pictures together count as one step of progress.
  EXPECT_EQ(avatar._progress, 1);
  ASSERT_TRUE(avatar.cacheHeadFaceTexture);
  ASSERT_TRUE(avatar.cacheBodyBodyTexture);
  // The head's second material and the merged body share a single body texture, so neck and body
  // cannot differ in picture.
  EXPECT_EQ(avatar.cacheHeadBodyTexture, avatar.cacheBodyBodyTexture);
  EXPECT_EQ(avatar.cacheHeadFaceTexture->width(), 4);
  // These are the renderer's own material instances in the kit's order, face first and head body
  // second. Writing to them leaves the shared ones alone, which the loop below checks on the
  // bundle.
  auto& headMaterials = avatar.HeadRenderer()->materials();
  EXPECT_EQ(headMaterials[0]->mainTexture(), avatar.cacheHeadFaceTexture);
  EXPECT_EQ(headMaterials[1]->mainTexture(), avatar.cacheBodyBodyTexture);
  EXPECT_EQ(Merged()->sharedMaterials[0]->mainTexture(), avatar.cacheBodyBodyTexture);
  // The bundle's shared materials are not touched.
  for (const auto& a : kit.bundles.at("base_bundle")) {
    if (auto m = engine::AssetCast<engine::Material>(a)) {
      EXPECT_EQ(m->mainTexture(), nullptr) << m->Name();
    }
  }

  // A second round replaces and destroys the earlier textures; an empty body
  // path leaves the body textures alone.
  const engine::Handle<engine::Texture2D> oldFace = avatar.cacheHeadFaceTexture.get();
  const auto oldBody = avatar.cacheBodyBodyTexture;
  avatar.ChangeMainTexture(face.string(), "");
  ReadPictures();
  EXPECT_FALSE(oldFace);
  EXPECT_EQ(avatar.cacheBodyBodyTexture, oldBody);
  EXPECT_FALSE(oldBody->Destroyed());
  // A round with just one path given still adds a full step.
  EXPECT_EQ(avatar._progress, 2);
}

// Pictures from files can give their CPU pixels back (the renderer does once
// they are uploaded): they are read again from the file on a worker, and a
// file gone meanwhile leaves the picture blank with an error line.
TEST_F(AvatarBodyTest, TexturesFromFilesAreReadAgainFromTheirFiles) {
  test::LogCapture log;
  avatar.CombineBody();
  avatar.ChangeHead();
  const auto [face, body] = WritePictures();
  avatar.ChangeMainTexture(face.string(), body.string());
  ReadPictures();
  const std::shared_ptr<engine::Texture2D> faceTexture = avatar.cacheHeadFaceTexture;
  const std::shared_ptr<engine::Texture2D> bodyTexture = avatar.cacheBodyBodyTexture;
  ASSERT_TRUE(faceTexture && bodyTexture);
  // The pixels are copied, not referenced, because the release below empties the textures' own
  // buffers.
  const std::vector<uint8_t> facePixels = faceTexture->pixels();
  const std::vector<uint8_t> bodyPixels = bodyTexture->pixels();
  // Each picture is 4 by 4 in RGBA, 64 bytes, so at least 128 come back. The call works on
  // textures in general and may free others too, hence no exact figure.
  EXPECT_GE(engine::Texture2D::ReleaseRereadablePixels(), facePixels.size() + bodyPixels.size());
  EXPECT_EQ(faceTexture->CpuBytes(), 0u);
  // The first request finds no pixels, answers false and starts the read; the answer turns true
  // after the hand-back.
  EXPECT_FALSE(engine::Texture2D::RequestPixels(faceTexture));
  ReadPictures();
  ASSERT_TRUE(engine::Texture2D::RequestPixels(faceTexture));
  EXPECT_EQ(faceTexture->pixels(), facePixels);

  // The body's pixels were released above, so its file is now the one place they could come from.
  std::filesystem::remove(body);
  EXPECT_FALSE(engine::Texture2D::RequestPixels(bodyTexture));
  ReadPictures();
  // A failed read also ends in true: the texture gets a zeroed buffer of its full size, so whoever
  // waits for pixels is not kept waiting.
  EXPECT_TRUE(engine::Texture2D::RequestPixels(bodyTexture));
  EXPECT_EQ(bodyTexture->pixels(), std::vector<uint8_t>(bodyPixels.size(), 0));
  EXPECT_TRUE(log.Contains("Texture \"body.png\": its pixels could not be read again; it is drawn blank"));
  for (const auto& line : log.lines) EXPECT_EQ(line.find("face.png"), std::string::npos) << line;
}

// The textures a picture replaces stay with their bundle but are no longer
// drawn: those that can be read again give their CPU pixels back once the
// picture is on; a picture that cannot be had leaves them as they were.
TEST_F(AvatarBodyTest, TexturesReplacedByPicturesGiveTheirPixelsBack) {
  avatar.CombineBody();
  avatar.ChangeHead();
  // Builds a 2 by 2 texture of 16 bytes with a pixel source. The source captures the bytes by
  // value because it is called long after this lambda has returned.
  auto rereadable = [](const std::string& name) {
    auto texture = std::make_shared<engine::Texture2D>(name);
    const std::vector<uint8_t> rgba(2 * 2 * 4, 7);
    EXPECT_TRUE(texture->SetPixels(2, 2, rgba));
    texture->SetPixelSource([rgba](std::vector<uint8_t>& out) {
      out = rgba;
      return true;
    });
    return texture;
  };
  const auto bundleFace = rereadable("bundle_face");
  const auto bundleBody = rereadable("bundle_body");
  auto& headMaterials = avatar.HeadRenderer()->materials();
  headMaterials[0]->SetMainTexture(bundleFace);
  headMaterials[1]->SetMainTexture(bundleBody);
  Merged()->sharedMaterials[0]->SetMainTexture(bundleBody);
  const auto face = WritePictures().face;
  // One good and one missing path in the same call, so that the replaced and the kept texture can
  // be compared.
  avatar.ChangeMainTexture(face.string(), (content.Root() / "missing.png").string());
  ReadPictures();

  EXPECT_EQ(headMaterials[0]->mainTexture(), avatar.cacheHeadFaceTexture);
  EXPECT_EQ(bundleFace->CpuBytes(), 0u);
  EXPECT_FALSE(engine::Texture2D::RequestPixels(bundleFace));
  ReadPictures();
  ASSERT_TRUE(engine::Texture2D::RequestPixels(bundleFace));
  EXPECT_EQ(bundleFace->pixels(), std::vector<uint8_t>(2 * 2 * 4, 7));

  EXPECT_EQ(headMaterials[1]->mainTexture(), bundleBody);
  EXPECT_EQ(Merged()->sharedMaterials[0]->mainTexture(), bundleBody);
  // Still drawn by the head and the body, so its 16 bytes must stay in memory.
  EXPECT_EQ(bundleBody->CpuBytes(), 2u * 2u * 4u);
}

TEST_F(AvatarBodyTest, UnreadableTexturesAreLoggedAndTheStepStillCounts) {
  test::LogCapture log;
  avatar.CombineBody();
  const auto junk = content.Root() / "junk.png";
  test::AvatarContent::WriteText(junk, "not an image");
  const std::string missing = (content.Root() / "missing.png").string();
  // The first path fails at reading and the second at decoding, and each has its own message. The
  // wide colon after LogError is part of the logged text and must match exactly.
  avatar.ChangeMainTexture(missing, junk.string());
  ReadPictures();
  EXPECT_EQ(avatar._progress, 1);
  EXPECT_FALSE(avatar.cacheHeadFaceTexture);
  EXPECT_FALSE(avatar.cacheBodyBodyTexture);
  EXPECT_TRUE(log.Contains("E Tavo: LogError： ChangeMainTexture Error:cannot read " + missing));
  EXPECT_TRUE(log.Contains("E Tavo: LogError： ChangeMainTexture Error:cannot decode " + junk.string()));
}

TEST_F(AvatarBodyTest, ChangeHeadGivesTheHeadItsOwnCopy) {
  avatar.ChangeHead();
  ASSERT_TRUE(avatar.cacheHeadMesh);
  // A different object with equal data: baking can then write to the copy while the kit's mesh
  // stays as it was.
  EXPECT_NE(avatar.cacheHeadMesh, kit.headMesh);
  EXPECT_TRUE(avatar.cacheHeadMesh->SameData(*kit.headMesh));
  EXPECT_EQ(avatar.HeadRenderer()->sharedMesh(), avatar.cacheHeadMesh);
}

}  // namespace
}  // namespace tavo
