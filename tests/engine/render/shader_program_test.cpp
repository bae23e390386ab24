#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "engine/player_loop.h"
#include "render/gles/gl_program.h"
#include "render/gles/gl_view_block.h"
#include "render_scene_support.h"

namespace engine::render {
namespace {

using gles::ComposeStage;
using gles::GlProgram;
using gles::ShaderStage;

TEST(ShaderCompose, KeywordsBecomeDefinesAndInvalidNamesAreLeftOut) {
  const std::vector<std::string> keywords = {"_NORMALMAP", "_BACKSCATTER", "BAD NAME", "1ST", "X\n#define Y"};
  const std::string text = ComposeStage(ShaderStage::Fragment, "void main() {}", keywords, 300);
  EXPECT_EQ(text.rfind("#version 300 es\n", 0), 0u) << "the version line must come first";
  EXPECT_NE(text.find("#define SHADER_LEVEL 300\n"), std::string::npos);
  EXPECT_NE(text.find("#define _NORMALMAP 1\n"), std::string::npos);
  EXPECT_NE(text.find("#define _BACKSCATTER 1\n"), std::string::npos);
  EXPECT_EQ(text.find("BAD NAME"), std::string::npos);
  EXPECT_EQ(text.find("1ST"), std::string::npos);
  EXPECT_EQ(text.find("#define Y"), std::string::npos);
  // The shader's own text starts at line 1 for the driver's messages.
  EXPECT_NE(text.find("#line 1\nvoid main() {}"), std::string::npos);
}

class ShaderBuild : public test::GlesTest {};

TEST_F(ShaderBuild, CompileErrorsNameTheShaderTheStageAndTheDriverLog) {
  engine::test::LogCapture log;
  auto p = GlProgram::Build("Broken", "void main() { gl_Position = vec4(0.0); }",
                            "void main() { tavo_FragColor = undefined_thing; }", {}, 300);
  EXPECT_EQ(p, nullptr);
  EXPECT_TRUE(log.Contains("E Shader \"Broken\": the fragment stage does not compile: "));
  EXPECT_TRUE(log.Contains("undefined_thing"));
}

TEST_F(ShaderBuild, ContentShadersBuildAtEveryLevelAndKeywordSet) {
  const std::vector<std::vector<std::string>> sets = {
      {}, {"_NORMALMAP"}, {"_BACKSCATTER"}, {"_NORMALMAP", "_BACKSCATTER", "_RECEIVE_SHADOWS_OFF"},
      {"_MTOON"}, {"_MTOON", "_NORMALMAP", "_RECEIVE_SHADOWS_OFF", "_BASEMAP_ST"}, {"_BASEMAP_ST"}};
  for (const char* name : {"SceneLitLux", "Skin_SSS"}) {
    auto shader = test::ContentShader(name);
    ASSERT_TRUE(shader->HasSource()) << name;
    for (int level : {100, 200, 300, 400, 600}) {
      for (const auto& k : sets) {
        engine::test::LogCapture log;
        EXPECT_NE(GlProgram::Build(name, shader->vertexSource, shader->fragmentSource, k, level), nullptr)
            << name << " at level " << level << ": " << (log.lines.empty() ? "" : log.lines.front());
      }
    }
  }
}

// The view's values reach every program through one block at one binding,
// laid out member for member as the renderer writes it (ViewBlock).
TEST_F(ShaderBuild, TheViewBlockIsBoundAndLaidOutAsTheRendererWritesIt) {
  auto shader = test::ContentShader("Skin_SSS");
  const std::vector<std::string> keywords = {"_BACKSCATTER"};
  auto p = GlProgram::Build("Skin_SSS", shader->vertexSource, shader->fragmentSource, keywords, 600);
  ASSERT_NE(p, nullptr);
  const GLuint block = glGetUniformBlockIndex(p->Id(), "TavoView");
  ASSERT_NE(block, GL_INVALID_INDEX);
  GLint binding = -1;
  GLint size = 0;
  glGetActiveUniformBlockiv(p->Id(), block, GL_UNIFORM_BLOCK_BINDING, &binding);
  glGetActiveUniformBlockiv(p->Id(), block, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
  EXPECT_EQ(binding, static_cast<GLint>(gles::kViewBlockBinding));
  EXPECT_EQ(size, static_cast<GLint>(sizeof(gles::ViewBlock)));
  struct Member {
    const char* name;
    size_t offset;
  };
  const Member members[] = {
      {"tavo_ViewProj", offsetof(gles::ViewBlock, viewProj)},
      {"tavo_LightViewProj", offsetof(gles::ViewBlock, lightViewProj)},
      {"tavo_CameraPos", offsetof(gles::ViewBlock, cameraPos)},
      {"tavo_ShadowStrength", offsetof(gles::ViewBlock, shadowStrength)},
      {"tavo_LightDir", offsetof(gles::ViewBlock, lightDir)},
      {"tavo_LightColor", offsetof(gles::ViewBlock, lightColor)},
      {"tavo_Ambient", offsetof(gles::ViewBlock, ambient)},
  };
  for (const Member& m : members) {
    GLuint index = GL_INVALID_INDEX;
    glGetUniformIndices(p->Id(), 1, &m.name, &index);
    ASSERT_NE(index, GL_INVALID_INDEX) << m.name;
    GLint offset = -1;
    glGetActiveUniformsiv(p->Id(), 1, &index, GL_UNIFORM_OFFSET, &offset);
    EXPECT_EQ(offset, static_cast<GLint>(m.offset)) << m.name;
  }
  // Per-view values are not plain uniforms any more: nothing of them is set per draw.
  EXPECT_EQ(glGetUniformLocation(p->Id(), "tavo_ViewProj"), -1);
  EXPECT_NE(p->Draw().model, -1);
}

// A material's shader that is unknown (no source) or does not build is drawn
// with the built-in unlit program, with one warning; the frame goes on.
TEST_F(ShaderBuild, UnknownAndBrokenShadersFallBackToUnlitWithAWarning) {
  engine::test::LogCapture log;
  test::AddCamera({0, 0, -3}, {0, 0, 0});
  auto unknown = std::make_shared<Shader>("NoSuchShader");
  auto broken = std::make_shared<Shader>("Broken");
  broken->vertexSource = "void main() { gl_Position = vec4(0.0); }";
  broken->fragmentSource = "void main() { nope; }";
  test::AddMesh("A", test::BoxMesh({1, 1, 1}), {test::ColorMaterial(unknown, {0, 1, 0, 1})}, {-0.8f, 0, 0});
  test::AddMesh("B", test::BoxMesh({1, 1, 1}), {test::ColorMaterial(broken, {0, 0, 1, 1})}, {0.8f, 0, 0});
  PlayerLoop::RunFrame();
  PlayerLoop::RunFrame();
  EXPECT_TRUE(log.Contains("W Shader \"NoSuchShader\" is unknown or has no source: drawn with the built-in unlit program"));
  EXPECT_TRUE(log.Contains("W Shader \"Broken\" does not build: drawn with the built-in unlit program"));
  int warnings = 0;
  for (const auto& l : log.lines) warnings += l.find("NoSuchShader") != std::string::npos ? 1 : 0;
  EXPECT_EQ(warnings, 1) << "one warning per shader, not per frame";
  Image img;
  ASSERT_TRUE(Graphics::Current()->ReadBack(img));
  // Unlit colours: pure green on the left box, pure blue on the right one.
  // The camera looks along +Z: world -X is on the screen's left.
  const uint8_t* left = img.Pixel(width_ / 2 - 30, height_ / 2);
  const uint8_t* right = img.Pixel(width_ / 2 + 30, height_ / 2);
  EXPECT_GT(left[1], 200);
  EXPECT_LT(left[0], 30);
  EXPECT_GT(right[2], 200);
  EXPECT_LT(right[1], 30);
}

TEST_F(ShaderBuild, KeywordsAndTheShaderLevelReachTheShader) {
  auto shader = std::make_shared<Shader>("Keyed");
  shader->vertexSource = R"(void main() {
  TavoVertexData v = TavoWorldVertex();
  gl_Position = tavo_ViewProj * vec4(v.position, 1.0);
})";
  shader->fragmentSource = R"(void main() {
#if defined(RED) && SHADER_LEVEL >= 300
  tavo_FragColor = vec4(1.0, 0.0, 0.0, 1.0);
#else
  tavo_FragColor = vec4(0.0, 0.0, 1.0, 1.0);
#endif
})";
  test::AddCamera({0, 0, -3}, {0, 0, 0});
  auto mat = test::ColorMaterial(shader, Vec4(1.0f));
  test::AddMesh("Box", test::BoxMesh({1, 1, 1}), {mat}, {0, 0, 0});
  auto centre = [&] {
    PlayerLoop::RunFrame();
    Image img;
    EXPECT_TRUE(Graphics::Current()->ReadBack(img));
    const uint8_t* p = img.Pixel(width_ / 2, height_ / 2);
    return glm::ivec3(p[0], p[1], p[2]);
  };
  EXPECT_EQ(centre(), glm::ivec3(0, 0, 255));
  mat->EnableKeyword("RED");
  EXPECT_EQ(centre(), glm::ivec3(255, 0, 0));
  shader->maximumLOD = 200;
  EXPECT_EQ(centre(), glm::ivec3(0, 0, 255));
}

}  // namespace
}  // namespace engine::render
