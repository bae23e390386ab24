// tavo-bundle run as a program: exit codes, outputs, and what it refuses.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/bundle/asset_bundle.h"
#include "engine/bundle/manifest.h"
#include "engine/core/test_support.h"
#include "gltf_json.h"
#include "synthetic_gltf.h"

namespace content {
namespace {

namespace fs = std::filesystem;
using tools_test::ExternalPath;

struct ToolRun {
  int code = -1;
  std::string out;
  std::string err;
};

std::string ReadText(const fs::path& p) {
  const auto bytes = tools_test::ReadBytes(p.string());
  return {bytes.begin(), bytes.end()};
}

class BundleCli : public engine::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    dir_ = fs::temp_directory_path() / ("tavo-cli-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "out");
    Write("body.json", R"({"bundle": "avatarbody", "dependencies": ["avatarmaterial"], "assets": [
      {"type": "template", "name": "Body", "source": ")" +
                           ExternalPath("gltf/skin/RiggedFigure.glb") + R"("},
      {"type": "clip", "name": "Idle", "source": ")" +
                           ExternalPath("gltf/skin/RiggedFigure.glb") + R"("}]})");
    Write("material.json", R"({"bundle": "avatarmaterial", "assets": [
      {"type": "material", "name": "Skin", "shader": "Tavo/Skin", "colors": {"_BaseColor": [1, 1, 1]}}]})");
    Write("typo.json", R"({"bundle": "typo", "assets": [{"type": "mesh", "meshs": "Body", "source": "x.glb"}]})");
  }
  void TearDown() override {
    fs::remove_all(dir_);
    EngineTest::TearDown();
  }

  void Write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name, std::ios::binary) << text; }

  ToolRun Tool(const std::vector<std::string>& args) const {
    std::string command = "'" TAVO_BUNDLE_EXE "'";
    for (const std::string& a : args) command += " '" + a + "'";
    command += " >'" + (dir_ / "stdout").string() + "' 2>'" + (dir_ / "stderr").string() + "'";
    const int status = std::system(command.c_str());
    ToolRun r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadText(dir_ / "stdout");
    r.err = ReadText(dir_ / "stderr");
    return r;
  }

  std::string P(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

TEST_F(BundleCli, UnusableArgumentsExitWithTwo) {
  struct Case {
    std::vector<std::string> args;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {{}, "no command given"},
      {{"frobnicate"}, "unknown command 'frobnicate'"},
      {{"pack", "body.json"}, "pack needs an input and -o OUT"},
      {{"pack", "-o"}, "-o needs one output path"},
      {{"list"}, "list needs a bundle file"},
      {{"verify", "a", "b"}, "unexpected argument 'b'"},
      {{"list", "a", "-o", "b"}, "unexpected argument '-o'"},
      {{"avatar", "m.glb", "-o", "d", "--name", ""}, "--name needs a value"},
      {{"avatar", "m.glb", "-o", "d", "--scale"}, "--scale needs a value"},
      {{"avatar", "m.glb", "-o", "d", "--scale", "1,2"}, "--scale takes one number"},
      {{"avatar", "m.glb", "-o", "d", "--rotation", "1,x,3"}, "--rotation takes numbers, not '1,x,3'"},
      {{"avatar", "m.glb", "-o", "d", "--rotation", "1,2"}, "--rotation takes X,Y,Z in degrees"},
  };
  for (const Case& c : cases) {
    const ToolRun r = Tool(c.args);
    EXPECT_EQ(r.code, 2) << ::testing::PrintToString(c.args);
    EXPECT_EQ(r.err.rfind("tavo-bundle: " + c.reason + "\nusage: tavo-bundle", 0), 0u) << r.err;
  }
}

TEST_F(BundleCli, PackListVerifyAndManifest) {
  ASSERT_EQ(Tool({"pack", P("body.json"), "-o", P("out/avatarbody")}).code, 0);
  ASSERT_EQ(Tool({"pack", P("material.json"), "-o", P("out/avatarmaterial")}).code, 0);

  const ToolRun list = Tool({"list", P("out/avatarbody")});
  EXPECT_EQ(list.code, 0) << list.err;
  EXPECT_NE(list.out.find("bundle 'avatarbody'"), std::string::npos);
  for (const char* line : {"template", "Body", "clip", "Idle", "mesh", "Proxy", "zstd"}) {
    EXPECT_NE(list.out.find(line), std::string::npos) << line;
  }

  const ToolRun verify = Tool({"verify", P("out/avatarbody")});
  EXPECT_EQ(verify.code, 0) << verify.err;
  EXPECT_NE(verify.out.find("ok:"), std::string::npos);

  const ToolRun manifest = Tool({"manifest", P("out"), "-o", P("out/Android")});
  ASSERT_EQ(manifest.code, 0) << manifest.err;
  // A second run passes over the manifest bundle it wrote before.
  ASSERT_EQ(Tool({"manifest", P("out"), "-o", P("out/Android")}).code, 0);
  const auto bundle = engine::AssetBundle::LoadFromFile(P("out/Android"), engine::bundle::kPreambleSize);
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->BundleName(), "Android");
  const auto m = bundle->LoadAsset<engine::Manifest>(engine::Manifest::kAssetName);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->GetAllAssetBundles(), (std::vector<std::string>{"avatarbody.ab", "avatarmaterial.ab"}));
  EXPECT_EQ(m->GetDirectDependencies("avatarbody.ab"), std::vector<std::string>{"avatarmaterial.ab"});
  EXPECT_TRUE(m->GetDirectDependencies("avatarmaterial.ab").empty());
  bundle->Unload(true);
}

TEST_F(BundleCli, FailuresExitWithOneAndWriteNothing) {
  ASSERT_EQ(Tool({"pack", P("body.json"), "-o", P("good")}).code, 0);
  const std::vector<uint8_t> good = tools_test::ReadBytes(P("good"));
  ASSERT_GT(good.size(), 1000u);
  std::vector<uint8_t> corrupt = good;
  corrupt[corrupt.size() - 100] ^= 0x5A;  // inside the last entry's stored bytes
  std::ofstream(P("corrupt"), std::ios::binary)
      .write(reinterpret_cast<const char*>(corrupt.data()), static_cast<std::streamsize>(corrupt.size()));
  std::ofstream(P("truncated"), std::ios::binary)
      .write(reinterpret_cast<const char*>(good.data()), static_cast<std::streamsize>(good.size() / 2));

  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"pack", P("missing.json"), "-o", P("x")}, "cannot be read"},
      {{"pack", P("typo.json"), "-o", P("x")}, "unknown key \"meshs\""},
      {{"verify", P("corrupt")}, "entry 'Proxy' (mesh): checksum mismatch"},
      {{"verify", P("truncated")}, "is not a bundle file that opens"},
      {{"list", P("body.json")}, "is not a bundle file that opens"},
      {{"manifest", P("missing-dir"), "-o", P("x")}, "missing-dir"},
  };
  for (const Case& c : cases) {
    const ToolRun r = Tool(c.args);
    EXPECT_EQ(r.code, 1) << c.args[0] << " " << c.args[1];
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  EXPECT_FALSE(fs::exists(P("x")));
  EXPECT_FALSE(fs::exists(P("x.tmp")));

  // A manifest is refused while a declared dependency is missing.
  ASSERT_EQ(Tool({"pack", P("body.json"), "-o", P("out/avatarbody")}).code, 0);
  const ToolRun manifest = Tool({"manifest", P("out"), "-o", P("out/Android")});
  EXPECT_EQ(manifest.code, 1);
  EXPECT_NE(manifest.err.find("depends on 'avatarmaterial.ab', which is not in"), std::string::npos) << manifest.err;
  EXPECT_FALSE(fs::exists(P("out/Android")));
}

TEST_F(BundleCli, LargeInputsReportProgress) {
  const std::vector<uint8_t> glb = tools_test::GridGlb(300);  // about 6 MB
  ASSERT_GE(glb.size(), size_t{4} << 20);
  std::ofstream(P("grid.glb"), std::ios::binary)
      .write(reinterpret_cast<const char*>(glb.data()), static_cast<std::streamsize>(glb.size()));
  Write("grid.json",
        R"({"bundle": "grid", "compression": "none", "assets": [{"type": "mesh", "source": "grid.glb"}]})");
  const ToolRun r = Tool({"pack", P("grid.json"), "-o", P("grid")});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("tavo-bundle: reading grid.glb ("), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("tavo-bundle: grid.glb: meshes 1/1"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("tavo-bundle: writing '"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace content
