#include "render/gles/gl_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render_test_support.h"

namespace engine::render::gles {
namespace {

using test::GlesTest;

GLuint BoundOn(int unit) {
  glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
  GLint name = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
  return static_cast<GLuint>(name);
}

// A draw's textures go on their units whatever the order; the unit active
// already is bound first, so the draw switches units once fewer, and units
// that hold their texture already cost nothing.
TEST_F(GlesTest, ADrawsTexturesAreBoundActiveUnitFirstAndOnlyWhereTheyChange) {
  GLuint names[4] = {};
  glGenTextures(4, names);
  const GlTexture a(names[0]), b(names[1]), c(names[2]), d(names[3]);
  struct Case {
    std::string what;
    std::vector<TextureBinding> before;  // bound one by one: the last unit stays active
    std::vector<TextureBinding> draw;
    uint64_t calls;                     // unit switches and binds the draw costs
  };
  const Case cases[] = {
      {"two change, one of them on the active unit", {{1, a}, {5, b}}, {{1, c}, {5, d}}, 3},
      {"two change, neither on the active unit", {{1, a}, {5, b}, {2, a}}, {{1, c}, {5, d}}, 4},
      {"one changes, on another unit", {{1, a}, {5, b}}, {{1, c}, {5, b}}, 2},
      {"one changes, on the active unit", {{1, a}, {5, b}}, {{1, a}, {5, d}}, 1},
      {"nothing changes", {{1, a}, {5, b}}, {{1, a}, {5, b}}, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    GlState state;
    for (const TextureBinding& t : k.before) state.BindTexture(t.unit, t.texture);
    state.TakeCounters();
    state.BindTextures(k.draw);
    EXPECT_EQ(state.TakeCounters().glCalls, k.calls);
    for (const TextureBinding& t : k.draw) {
      EXPECT_EQ(BoundOn(t.unit), t.texture.Id()) << "unit " << t.unit;
    }
  }
  glDeleteTextures(4, names);
}

}  // namespace
}  // namespace engine::render::gles
