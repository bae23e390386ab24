// A VRM model's spring bones named for the avatar's dynamics at import.
#include <gtest/gtest.h>

#include "gltf/gltf_importer.h"
#include "gltf/vrm_springs.h"
#include "gltf_json.h"

// A namespace of its own: the test files are compiled together.
namespace content::vrm_springs_test {
namespace {

TEST(VrmSprings, TheChainsOfAVrm0ModelBecomeSpringJointsAndWhatIsLeftOutIsSaid) {
  gltf::ImportOptions options;
  options.humanoidNames = true;
  std::string error;
  const auto imp = gltf::GltfImport::ReadFile(tools_test::ExternalPath("vrm/Godette/Godette_vrm_v4.vrm"), error, {},
                                              options);
  ASSERT_TRUE(imp) << error;
  // Three bone groups: their roots and every node below them (16 nodes),
  // none of them a humanoid bone.
  const gltf::SpringImport springs = gltf::VrmSpringJoints(imp->model());
  EXPECT_EQ(springs.chains, 3);
  EXPECT_EQ(springs.colliders, 4);
  ASSERT_EQ(springs.joints.size(), 16u);
  for (const int node : springs.joints) {
    const std::string& name = imp->graph().nodes()[static_cast<size_t>(node)].name;
    EXPECT_EQ(name.rfind(gltf::kSpringJointPrefix, 0), 0u) << name;
  }
  EXPECT_GE(imp->graph().FindNode("spring_HairBall_Center"), 0);
  int said = 0;
  for (const std::string& w : imp->warnings()) {
    if (w.find("extensions left out") != std::string::npos) {
      EXPECT_EQ(w.find("secondaryAnimation"), std::string::npos) << w;
    }
    if (w.find("spring bones: 16 joints of 3 chains") != std::string::npos && w.find("4 colliders") != std::string::npos) {
      ++said;
    }
  }
  EXPECT_EQ(said, 1);

  // Without the humanoid (a part or a scene) nothing is renamed.
  const auto plain = gltf::GltfImport::ReadFile(tools_test::ExternalPath("vrm/Godette/Godette_vrm_v4.vrm"), error);
  ASSERT_TRUE(plain) << error;
  EXPECT_EQ(plain->graph().FindNode("spring_HairBall_Center"), -1);
}

}  // namespace
}  // namespace content::vrm_springs_test
