// The decode budget of textures, through the resource manager as the module
// loads materials and textures: a small bundle whose texture would decode to
// more than a texture may take is refused from the table before any of it is
// decoded, and its material goes on without it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/assets/decode_budget.h"
#include "engine/assets/material.h"
#include "engine/assets/texture2d.h"
#include "engine/bundle/bundle_writer.h"
#include "resources/ResourceMgr.h"
#include "resources/TypeInts.h"
#include "running_module.h"

namespace tavo {
namespace {

// 4096 x 4100: 67,174,400 bytes decoded, just over the default 64 MiB.
constexpr int kBombWidth = 4096;
constexpr int kBombHeight = 4100;

class BudgetFolder {
 public:
  BudgetFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavo-budget-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~BudgetFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string Dir() const { return path_.string() + "/"; }

 private:
  std::filesystem::path path_;
};

// Bundle "skin": material "skin_mat" with the bomb as _BaseMap and a small
// texture as _DetailMap; the two textures are entries of their own too.
void WriteSkinBundle(const std::string& file) {
  engine::bundle::BundleWriter writer("skin");
  auto bomb = std::make_shared<engine::Texture2D>("bomb_tex");
  bomb->SetPixels(kBombWidth, kBombHeight, std::vector<uint8_t>(size_t{kBombWidth} * kBombHeight * 4, 0));
  auto small = std::make_shared<engine::Texture2D>("small_tex");
  small->SetPixels(16, 16, std::vector<uint8_t>(16 * 16 * 4, 90));
  engine::Material material(nullptr, "skin_mat");
  material.SetTexture("_BaseMap", bomb);
  material.SetTexture("_DetailMap", small);
  for (const engine::Asset* asset : {static_cast<const engine::Asset*>(bomb.get()),
                                     static_cast<const engine::Asset*>(small.get()),
                                     static_cast<const engine::Asset*>(&material)}) {
    const engine::Status added = writer.Add(*asset, engine::bundle::Compression::Zstd);
    ASSERT_TRUE(added) << added.Error();
  }
  const engine::Status written = writer.WriteFile(file);
  ASSERT_TRUE(written) << written.Error();
}

struct BudgetDelivered {
  int calls = 0;
  ResObject object;
};

void LoadFromSkin(const std::string& name, int32_t type, const std::string& folder, BudgetDelivered& into) {
  ResourceMgr::Instance().LoadResourceAsync(
      name, type, FinishLoadObjectHandler::FromCallable([&into](ResObject o, const ParamData*) {
        ++into.calls;
        into.object = o;
      }),
      "skin", folder);
}

bool BudgetLogged(test::RunningModule& module, size_t from, const std::string& text) {
  for (const std::string& l : module.LogSince(from)) {
    if (l.find(text) != std::string::npos) return true;
  }
  return false;
}

TEST(DecodeBudget, ATextureOverTheBudgetIsRefusedFromTheTableAndItsMaterialGoesOnWithoutIt) {
  BudgetFolder folder;
  WriteSkinBundle(folder.Dir() + "skin");
  test::RunningModule module;
  ASSERT_TRUE(module.started());
  const uint64_t heldBefore = engine::DecodedTextureBytes();

  BudgetDelivered material;
  LoadFromSkin("skin_mat", TypeInts::Material, folder.Dir(), material);
  module.Frames(10);
  ASSERT_EQ(material.calls, 1) << module.Tail();
  auto* m = dynamic_cast<engine::Material*>(material.object.asset().get());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->GetTexture("_BaseMap"), nullptr) << "the texture over the budget is left out";
  ASSERT_NE(m->GetTexture("_DetailMap"), nullptr);
  EXPECT_EQ(m->GetTexture("_DetailMap")->width(), 16);
  EXPECT_TRUE(BudgetLogged(module, 0,
                     "AssetBundle 'skin': load 'bomb_tex' (texture): texture 'bomb_tex' decodes to 67174400 bytes, "
                     "over the budget of 67108864 bytes a texture; 'skin_mat' goes on without it"))
      << module.Tail();
  EXPECT_LT(engine::DecodedTextureBytes() - heldBefore, uint64_t{1} << 20) << "nothing of it was decoded";

  // Asked for by itself, the texture's load ends as failed.
  const size_t from = module.LogSize();
  BudgetDelivered texture;
  LoadFromSkin("bomb_tex", TypeInts::Texture, folder.Dir(), texture);
  module.Frames(10);
  EXPECT_EQ(texture.calls, 0);
  EXPECT_TRUE(BudgetLogged(module, from, "texture 'bomb_tex' decodes to 67174400 bytes, over the budget of 67108864 bytes a texture"));
  EXPECT_TRUE(BudgetLogged(module, from, "LoadResource resName:bomb_tex ab:skin asset not found error !"));
  ResourceMgr::Instance().UnLoadResource(material.object, TypeInts::Material);
  EXPECT_TRUE(module.QuitToApp()) << test::RunningModule::Held();
}

// The budget of all textures held at once: with room for one small texture
// left, the second is refused until the first is given back.
TEST(DecodeBudget, TexturesHeldAtOnceStayWithinTheTotal) {
  BudgetFolder folder;
  WriteSkinBundle(folder.Dir() + "skin");
  test::RunningModule module;
  ASSERT_TRUE(module.started());
  const engine::DecodeBudget saved = engine::CurrentDecodeBudget();
  engine::CurrentDecodeBudget().totalBytes = engine::DecodedTextureBytes() + 16 * 16 * 4;
  // The material keeps its small texture: the budget is full.
  BudgetDelivered material;
  LoadFromSkin("skin_mat", TypeInts::Material, folder.Dir(), material);
  module.Frames(10);
  ASSERT_EQ(material.calls, 1);
  const size_t from = module.LogSize();
  engine::CurrentDecodeBudget().perTextureBytes = 0;
  BudgetDelivered bomb;
  LoadFromSkin("bomb_tex", TypeInts::Texture, folder.Dir(), bomb);
  module.Frames(10);
  EXPECT_EQ(bomb.calls, 0);
  EXPECT_TRUE(BudgetLogged(module, from, "bytes of textures held: over the budget of")) << module.Tail();
  engine::CurrentDecodeBudget() = saved;
  ResourceMgr::Instance().UnLoadResource(material.object, TypeInts::Material);
  EXPECT_TRUE(module.QuitToApp()) << test::RunningModule::Held();
}

// Pictures are held to the same budget from their header: with a budget of
// 64 KiB a texture, the viewer's avatar goes on without its face and body
// pictures (each larger), and says why.
TEST(DecodeBudget, PicturesOverTheBudgetAreRefusedFromTheirHeader) {
  test::RunningModule module;
  ASSERT_TRUE(module.started());
  const engine::DecodeBudget saved = engine::CurrentDecodeBudget();
  engine::CurrentDecodeBudget().perTextureBytes = 64 << 10;
  const std::string c = std::string(TAVO_CONTENT_DIR) + "/avatars/f01/";
  module.Send(R"({"messageType":1005,"content":{"seatID":0,"id":"me","name":"Me","gender":2,"assetURLs":[")" + c +
              R"(base/",")" + c + R"(hair/",")" + c + R"(face/"],"material":"","decorationURL":""}})");
  module.Send(R"({"messageType":1000,"content":{"scene":"avatarplayer","url":"","path":"","options":{"barcodeURL":"","interfaceStyle":"dark","width":0,"height":0,"deviceLevel":2}}})");
  const std::string face = "ChangeMainTexture Error:cannot decode " + c + "face/UAsset/face.png : image ";
  ASSERT_TRUE(module.RunUntil([&] { return BudgetLogged(module, 0, face); }, 600)) << module.Tail();
  EXPECT_TRUE(BudgetLogged(module, 0, " bytes, over the 65536 bytes the texture decode budget leaves"));
  EXPECT_TRUE(BudgetLogged(module, 0, "ChangeMainTexture Error:cannot decode " + c + "face/UAsset/body.png : image "));
  engine::CurrentDecodeBudget() = saved;
  EXPECT_TRUE(module.QuitToApp()) << test::RunningModule::Held();
}

}  // namespace
}  // namespace tavo
