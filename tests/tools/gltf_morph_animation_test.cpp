// Morph-weight animations of the real sample models: every weights channel
// becomes one blend-shape curve per morph target of its node's mesh, named as
// the mesh's shapes, with the file's weights (0..1) as 0..100 at every key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gltf/gltf_importer.h"
#include "gltf_json.h"

namespace content::gltf {
namespace {

using nlohmann::json;
using tools_test::DeclaredMorphNames;
using tools_test::ExternalPath;
using tools_test::GltfJson;

struct MorphClipCase {
  const char* file;
  const char* animation;  // "": the file's first
};

class MorphClip : public ::testing::TestWithParam<MorphClipCase> {};

const engine::BlendShapeCurve* FindCurve(const engine::AnimationClip& clip, const std::string& node,
                                         const std::string& shape) {
  for (const engine::BlendShapeCurve& c : clip.blendShapeCurves) {
    const bool atNode = c.path == node || (c.path.size() > node.size() &&
                                           c.path.compare(c.path.size() - node.size() - 1, std::string::npos,
                                                          "/" + node) == 0);
    if (atNode && c.blendShape == shape) return &c;
  }
  return nullptr;
}

TEST_P(MorphClip, WeightChannelsBecomeNamedBlendShapeCurves) {
  const std::string path = ExternalPath(GetParam().file);
  const GltfJson g(path);
  auto readImp = GltfImport::ReadFile(path);
  ASSERT_TRUE(readImp) << readImp.Error();
  const auto imp = std::move(*readImp);
  const int index = *GetParam().animation ? imp->FindAnimation(GetParam().animation) : 0;
  ASSERT_GE(index, 0);
  std::vector<std::string> warnings;
  const auto builtClip = imp->Clip(index, -1, warnings);
  ASSERT_TRUE(builtClip) << builtClip.Error();
  const auto& clip = *builtClip;
  for (const std::string& w : warnings) EXPECT_EQ(w.find("morph"), std::string::npos) << w;

  const json& anim = g.doc["animations"][static_cast<size_t>(index)];
  size_t expected = 0;
  for (const json& ch : anim["channels"]) {
    if (ch["target"]["path"] != "weights") continue;
    const size_t nodeIndex = ch["target"]["node"].get<size_t>();
    const json& node = g.doc["nodes"][nodeIndex];
    // Unnamed nodes are called after their index.
    const std::string nodeName = node.value("name", "node" + std::to_string(nodeIndex));
    const std::vector<std::string> names = DeclaredMorphNames(g, g.doc["meshes"][node["mesh"].get<size_t>()]);
    expected += names.size();
    const json& sampler = anim["samplers"][ch["sampler"].get<size_t>()];
    const int input = sampler["input"].get<int>();
    const int output = sampler["output"].get<int>();
    // Meshopt-compressed data is not read here: the keys' count, time range
    // and weight range are checked against what the accessors declare.
    const bool compressed = g.Compressed(input) || g.Compressed(output);
    const std::vector<float> times = compressed ? std::vector<float>{} : g.Floats(input, 1);
    const std::vector<float> values = compressed ? std::vector<float>{} : g.Scalars(output);
    const bool cubic = sampler.value("interpolation", "LINEAR") == "CUBICSPLINE";
    for (size_t t = 0; t < names.size(); ++t) {
      const engine::BlendShapeCurve* curve = FindCurve(*clip, nodeName, names[t]);
      ASSERT_NE(curve, nullptr) << nodeName << " " << names[t];
      if (compressed) {
        ASSERT_EQ(curve->keys.size(), g.Count(input));
        EXPECT_FLOAT_EQ(curve->keys.front().time, g.Accessor(input)["min"][0].get<float>());
        EXPECT_FLOAT_EQ(curve->keys.back().time, g.Accessor(input)["max"][0].get<float>());
        for (const engine::FloatKey& k : curve->keys) {
          EXPECT_GE(k.value, 0.0f);
          EXPECT_LE(k.value, 100.0f);
        }
        continue;
      }
      for (size_t k = 0; k < times.size(); ++k) {
        const size_t at = (cubic ? k * 3 + 1 : k) * names.size() + t;
        EXPECT_NEAR(engine::AnimationClip::SampleWeight(*curve, times[k]), values[at] * 100.0f, 1e-3f)
            << names[t] << " key " << k;
      }
    }
  }
  EXPECT_GT(expected, 0u);
  EXPECT_EQ(clip->blendShapeCurves.size(), expected);
  EXPECT_EQ(clip->Validate().Error(), "");
}

INSTANTIATE_TEST_SUITE_P(Samples, MorphClip,
                         ::testing::Values(MorphClipCase{"gltf/morph/SimpleMorph/glTF/SimpleMorph.gltf", ""},
                                           MorphClipCase{"gltf/morph/AnimatedMorphCube/glTF/AnimatedMorphCube.gltf",
                                                         "Square"},
                                           MorphClipCase{"gltf/morph/MorphStressTest/glTF/MorphStressTest.gltf",
                                                         "TheWave"},
                                           MorphClipCase{"gltf/skin-morph/RobotExpressive.glb", "Dance"},
                                           MorphClipCase{"face/facecap.glb", ""}),
                         [](const ::testing::TestParamInfo<MorphClipCase>& info) {
                           return tools_test::TestName(info.param.file);
                         });

}  // namespace
}  // namespace content::gltf
