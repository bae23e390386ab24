/*
 * Checks how a template, a tree of plain node descriptions, becomes live game objects. A sample
 * avatar is described in code, instantiated, and compared with the description: transforms,
 * components, shared assets and references between nodes. A probe component notes in Awake what
 * was already in place, which pins the order of building. Later tests cover independent copies,
 * refused templates and scene templates with several roots.
 */
#include "engine/assets/instantiate.h"

#include <gtest/gtest.h>

#include "../core/test_support.h"
#include "engine/assets/animator.h"
#include "engine/assets/camera.h"
#include "engine/assets/component_registry.h"
#include "engine/assets/light.h"
#include "engine/assets/skinned_mesh_renderer.h"
#include "engine/game_object.h"

namespace engine {
namespace {

// Records, in Awake, what instantiation had already set up.
class Probe final : public Component {
  ENGINE_COMPONENT(Probe)

 public:
  void Awake() override {
    // The three outcomes can be told apart: -1 means Awake did not run, 0 that it ran before the
    // description was read, and 42 that the order was right.
    awokeWithValue = value;
    auto* r = gameObject()->GetComponent<SkinnedMeshRenderer>();
    // The bone list must have its full length and its last entry must already point to a node, so
    // references to other nodes are resolved before Awake too.
    awokeWithBones = r != nullptr && r->bones.size() == 2 && r->bones[1];
  }
  float value = 0;
  float awokeWithValue = -1;
  bool awokeWithBones = false;
};

std::shared_ptr<Mesh> TwoShapeMesh() {
  auto m = std::make_shared<Mesh>("head");
  m->vertices = {{0, 0, 0}};
  // The mesh has one vertex, so each frame holds one offset.
  BlendShapeFrame f{100, {Vec3(1, 0, 0)}, {}, {}};
  m->blendShapes = {{"eyeBlinkLeft", {f}}, {"jawOpen", {f}}};
  return m;
}

ComponentDescription Describe(std::string type) {
  ComponentDescription d;
  d.type = std::move(type);
  return d;
}

class InstantiateTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The reader turns the description's numbers into fields of the component. It must be
    // registered before a template with a "Probe" is instantiated, as unknown types are left out.
    RegisterComponent<Probe>([](Probe& p, const ComponentDescription& d, const InstanceNodes&) {
      p.value = static_cast<float>(d.Number("value", 0));
    });
  }

  // Avatar
  //   Armature / Hips / Spine     (bones)
  //   Head: SkinnedMeshRenderer + Probe; inactive child "Glasses"
  std::shared_ptr<Template> Avatar() {
    auto t = std::make_shared<Template>("avatar");
    TemplateNode root{"Avatar"};
    root.localPosition = {1, 2, 3};
    TemplateNode armature{"Armature"};
    TemplateNode hips{"Hips"};
    hips.localRotation = QuatAngleAxis(30, kUp);
    // Children are copied into their parent when added, so the tree is built from the inside out;
    // a change to a node after it was added would be lost.
    hips.children.push_back(TemplateNode{"Spine"});
    armature.children.push_back(hips);
    TemplateNode head{"Head"};
    auto skinned = Describe("SkinnedMeshRenderer");
    skinned.assets["mesh"] = {{AssetType::Mesh, "head", mesh}};
    // The second material is missing on purpose, to see that its place in the list is kept.
    skinned.assets["materials"] = {{AssetType::Material, "face", material}, {AssetType::Material, "gone", nullptr}};
    // Node references are full paths that start with the root's own name, unlike Transform::Find
    // on the instance, which starts below the root.
    skinned.nodes["bones"] = {"Avatar/Armature/Hips", "Avatar/Armature/Hips/Spine"};
    skinned.nodes["rootBone"] = {"Avatar/Armature/Hips"};
    // Three weights for two shapes: one in range, one above 100, and one without a shape to go to.
    skinned.floatLists["blendShapeWeights"] = {25, 250, 7};
    head.components.push_back(skinned);
    auto probe = Describe("Probe");
    probe.numbers["value"] = 42;
    head.components.push_back(probe);
    TemplateNode glasses{"Glasses"};
    glasses.active = false;
    glasses.components.push_back(Describe("Light"));
    head.children.push_back(glasses);
    // Other tests reach into this order: child 0 is the armature and child 1 the head, whose
    // component 0 is the renderer.
    root.children = {armature, head};
    t->roots.push_back(root);
    return t;
  }

  // Kept in the fixture so that tests can check by pointer that instances use these very assets
  // and not copies.
  std::shared_ptr<Mesh> mesh = TwoShapeMesh();
  std::shared_ptr<Material> material = std::make_shared<Material>(nullptr, "face");
};

TEST_F(InstantiateTest, CopiesTheTreeAndReadsComponentsBeforeAwake) {
  auto t = Avatar();
  ASSERT_EQ(t->Validate().Error(), "");
  GameObject* a = Instantiate(*t);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Name(), "Avatar");
  EXPECT_EQ(a->transform()->localPosition, Vec3(1, 2, 3));
  Transform* hips = a->transform()->Find("Armature/Hips");
  ASSERT_NE(hips, nullptr);
  EXPECT_NEAR(hips->LocalEulerAngles().y, 30.0f, 1e-3f);

  auto* r = a->transform()->Find("Head")->gameObject()->GetComponent<SkinnedMeshRenderer>();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->sharedMesh(), mesh);  // assets are shared
  ASSERT_EQ(r->sharedMaterials.size(), 2u);
  EXPECT_EQ(r->sharedMaterials[0], material);
  EXPECT_EQ(r->sharedMaterials[1], nullptr);  // kept in its sub-mesh slot
  ASSERT_EQ(r->bones.size(), 2u);
  // Bones point to nodes of this instance; the template's path has been looked up in the new tree.
  EXPECT_EQ(r->bones[1].Get(), hips->Find("Spine"));
  EXPECT_EQ(r->rootBone.Get(), hips);
  EXPECT_EQ(r->GetBlendShapeWeight(0), 25.0f);
  EXPECT_EQ(r->GetBlendShapeWeight(1), 100.0f);  // clamped; the third weight has no shape

  auto* probe = r->gameObject()->GetComponent<Probe>();
  EXPECT_EQ(probe->awokeWithValue, 42.0f);
  EXPECT_TRUE(probe->awokeWithBones);

  GameObject* glasses = a->transform()->Find("Head/Glasses")->gameObject();
  EXPECT_FALSE(glasses->ActiveSelf());
  EXPECT_NE(glasses->GetComponent<Light>(), nullptr);
  // A search by name passes over inactive objects, while the path lookup on the transform above
  // still reaches them.
  EXPECT_EQ(GameObject::Find("Glasses"), nullptr);
}

TEST_F(InstantiateTest, InstancesAreIndependentAndGoUnderTheParent) {
  auto t = Avatar();
  GameObject* parent = GameObject::Create("Seat01");
  GameObject* a = Instantiate(*t, parent->transform());
  GameObject* b = Instantiate(*t);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Parent(), parent);
  // The template's position is kept as the local one, so it now counts from the parent.
  EXPECT_EQ(a->transform()->localPosition, Vec3(1, 2, 3));
  a->transform()->Find("Armature/Hips")->localPosition.x = 9;
  EXPECT_EQ(b->transform()->Find("Armature/Hips")->localPosition.x, 0.0f);
  auto* ra = a->transform()->Find("Head")->gameObject()->GetComponent<SkinnedMeshRenderer>();
  // The first bone must be this copy's own hips, or moving one avatar would bend another's mesh.
  EXPECT_EQ(ra->bones[0].Get(), a->transform()->Find("Armature/Hips"));
  GameObject::DestroyImmediate(a);
  EXPECT_NE(b->transform()->Find("Head"), nullptr);
}

TEST_F(InstantiateTest, UnusableTemplatesAndUnknownTypesAreReported) {
  test::LogCapture log;
  Template empty("nothing");
  // The template has no root at all, and nothing is created.
  EXPECT_EQ(Instantiate(empty), nullptr);
  EXPECT_TRUE(log.Contains("E Instantiate: template 'nothing' is not usable: a prefab needs exactly one root node"));

  auto bad = Avatar();
  // Child 1 is the head and its component 0 the renderer. One reference to a node that does not
  // exist refuses the whole template.
  bad->roots[0].children[1].components[0].nodes["bones"] = {"Avatar/Nowhere"};
  EXPECT_EQ(Instantiate(*bad), nullptr);
  EXPECT_TRUE(log.Contains("names no node 'Avatar/Nowhere'"));

  auto odd = Avatar();
  // An unknown component type is milder than a broken reference: that component is dropped with a
  // warning and the rest is built.
  odd->roots[0].components.push_back(Describe("ClothSimulation"));
  EXPECT_NE(Instantiate(*odd), nullptr);
  EXPECT_TRUE(log.Contains("W Instantiate: unknown component type 'ClothSimulation' on 'Avatar' left out"));
}

TEST_F(InstantiateTest, SceneTemplateRootsGoIntoTheGivenScene) {
  // A scene template may have several roots, here three, where a prefab must have exactly one.
  Template scene("chatroom_f_01_4", AssetType::SceneTemplate);
  TemplateNode cam{"Main Camera"};
  auto c = Describe("Camera");
  c.numbers = {{"fieldOfView", 40}, {"isMainCamera", 1}, {"clearFlags", 9}};
  // The path leads into another root that comes later in the list, so it can be resolved only once
  // that node exists.
  c.nodes["cameraStack"] = {"UI/cameraUI"};
  cam.components.push_back(c);
  TemplateNode ui{"UI"};
  TemplateNode uiCam{"cameraUI"};
  auto overlay = Describe("Camera");
  overlay.numbers["renderType"] = 1;
  uiCam.components.push_back(overlay);
  ui.children.push_back(uiCam);
  TemplateNode light{"light"};
  auto l = Describe("Light");
  // Enum values are stored as plain numbers: shadows 2 reads back as Soft, and renderType 1 above
  // as Overlay.
  l.numbers = {{"intensity", 1.5}, {"shadows", 2}};
  l.vectors["color"] = {1, 0.9f, 0.8f, 1};
  light.components.push_back(l);
  scene.roots = {cam, ui, light};

  bool built = false;
  // The builder runs inside LoadScene and uses the template and the flag by reference, so both
  // must still exist at that call.
  SceneManager::RegisterBuiltIn("chatroom_f_01_4", [&](Scene& s) { built = InstantiateScene(scene, s); });
  ASSERT_TRUE(SceneManager::LoadScene("chatroom_f_01_4"));
  ASSERT_TRUE(built);
  Scene* s = SceneManager::ActiveScene();
  ASSERT_EQ(s->Roots().size(), 3u);
  EXPECT_EQ(s->Roots()[2]->Name(), "light");
  // The main camera is found through the description's isMainCamera number, not by the node's
  // name.
  Camera* main = Camera::Main();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->fieldOfView, 40.0f);
  EXPECT_EQ(main->clearFlags, CameraClearFlags::SolidColor);  // 9 is out of range: default kept
  ASSERT_EQ(main->cameraStack.size(), 1u);
  EXPECT_EQ(main->cameraStack[0]->renderType, CameraRenderType::Overlay);
  Light* sun = GameObject::Find("light")->GetComponent<Light>();
  EXPECT_EQ(sun->shadows, LightShadows::Soft);
  EXPECT_FLOAT_EQ(sun->intensity, 1.5f);
}

TEST_F(InstantiateTest, SceneTemplateIntoANonActiveScene) {
  Template scene("extra", AssetType::SceneTemplate);
  scene.roots = {TemplateNode{"A"}, TemplateNode{"B"}};
  // This scene is made directly and is not the active one, so objects must be placed in it
  // explicitly; the active scene's empty root list below shows that none went astray.
  Scene other("extra");
  ASSERT_TRUE(InstantiateScene(scene, other));
  ASSERT_EQ(other.Roots().size(), 2u);
  EXPECT_EQ(other.Roots()[0]->scene(), &other);
  EXPECT_TRUE(SceneManager::ActiveScene()->Roots().empty());
  // `other` is not a loaded scene: its objects go with it.
  for (const auto& r : other.Roots()) GameObject::DestroyImmediate(r.get());
}

}  // namespace
}  // namespace engine
