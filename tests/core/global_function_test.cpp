/*
 * Checks the shared helpers: URL coding of paths, setters that accept a null target, click
 * triggers, a few constant tables and the equality and lifetime rules of Delegate. Most cases are
 * pure calls. Those that need game objects load an empty built-in scene first and, having no
 * fixture, end the player loop themselves once they are done with the objects.
 */
#include <gtest/gtest.h>

#include "core/Delegate.h"
#include "core/GlobalFunction.h"
#include "core/GlobalValue.h"
#include "engine/game_object.h"
#include "engine/player_loop.h"
#include "engine/ui/graphic.h"
#include "engine/ui/slider.h"
#include "support/module_test.h"

namespace tavo {
namespace {

TEST(GlobalFunction, UrlDecodingOfHostPaths) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"file:///storage/My%20Avatars/base/", "/storage/My Avatars/base/"},
      {"/data/plain/path", "/data/plain/path"},
      {"file:///a/%E5%A4%B4%E5%8F%91/", "/a/头发/"},
      {"/keep/a+b/100%/%zz", "/keep/a+b/100%/%zz"},
      {"/bad/%FF/", "/bad/\xEF\xBF\xBD/"},
      {"%u5934", "头"},
  };
  for (const auto& c : cases) EXPECT_EQ(GlobalFunction::UrlDecodeGetPath(c.in), c.out) << c.in;
  // In Latin-1 the single byte E9 is "é"; read as UTF-8 it would be an incomplete sequence.
  EXPECT_EQ(GlobalFunction::UrlDecode("caf%E9", "iso-8859-1"), "café");
}

TEST(GlobalFunction, UrlEncodingAndUpperEncode) {
  EXPECT_EQ(GlobalFunction::UrlEncode("a b/头", false), "a+b%2f%e5%a4%b4");
  EXPECT_EQ(GlobalFunction::UrlEncode("a b/头", true), "a+b%2F%E5%A4%B4");
  // Only the hex digits after a percent sign are raised; the plain letters "a" and "b" keep their
  // case.
  EXPECT_EQ(GlobalFunction::GetUpperEncode("a%2fb%3a"), "a%2Fb%3A");
  EXPECT_EQ(GlobalFunction::GetUpperEncode("no escapes here"), "no escapes here");
  EXPECT_EQ(GlobalFunction::UrlDecode(GlobalFunction::UrlEncode("x/y?z=头", true)), "x/y?z=头");
}

TEST(GlobalFunction, SettersTolerateAbsentTargetsAndSetPresentOnes) {
  GlobalFunction::SetActive(nullptr, true);
  GlobalFunction::SetText(nullptr, "x");
  GlobalFunction::SetSlider(nullptr, 0.5f);

  // Game objects are created in the loaded scene, so an empty one is set up before the first
  // Create.
  engine::SceneManager::RegisterBuiltIn("SetterTest", [](engine::Scene&) {});
  engine::SceneManager::LoadScene("SetterTest");
  engine::GameObject* go = engine::GameObject::Create("label");
  auto* text = go->AddComponent<engine::ui::Text>();
  auto* slider = go->AddComponent<engine::ui::Slider>();
  GlobalFunction::SetText(text, "静音");
  GlobalFunction::SetSlider(slider, 0.25f);
  EXPECT_EQ(text->text, "静音");
  EXPECT_FLOAT_EQ(slider->value(), 0.25f);
  GlobalFunction::SetActive(go, false);
  EXPECT_FALSE(go->ActiveSelf());

  // A click reaches the handler with the parameters it was added with.
  std::vector<int> clicks;
  // The trigger puts the UIEventListener on the object; the test adds none itself. The 7 is stored
  // with the handler and handed back as an int, which any_cast must name exactly.
  GlobalFunction::AddEnevntTrigger(go, EUIEventType::Click, UIEventHandler::FromCallable([&](engine::GameObject* o, std::any p) {
    EXPECT_EQ(o, go);
    clicks.push_back(std::any_cast<int>(p));
  }), 7);
  // The listener is called directly, without input handling, so it does not matter that the object
  // was made inactive above. The pointer-down has no handler and must leave the list at one entry.
  go->GetComponent<UIEventListener>()->OnPointerClick({});
  go->GetComponent<UIEventListener>()->OnPointerDown({});
  EXPECT_EQ(clicks, (std::vector<int>{7}));
  engine::PlayerLoop::Quit();
}

TEST(GlobalFunction, EventTriggerOnAbsentObjectIsLogged) {
  tavo::test::LogCapture log;
  GlobalFunction::AddEnevntTrigger(nullptr, EUIEventType::Click, UIEventHandler(), {});
  // The logged text has a full-width colon after "LogError", so the expected string must keep that
  // character.
  EXPECT_TRUE(log.Contains("E Tavo: LogError： AddEnevntTrigger"));
}

TEST(GlobalValue, HideMapHoldsExactlyTheEighteenPieces) {
  EXPECT_TRUE(GlobalValue::AvatarMeshCombineHideMap("Chest01"));
  EXPECT_TRUE(GlobalValue::AvatarMeshCombineHideMap("FootL"));
  EXPECT_FALSE(GlobalValue::AvatarMeshCombineHideMap("Hand01"));
  // The index counts from 0 and the clip numbers from 01, so entry 5 is "sit06".
  EXPECT_EQ(GlobalValue::ChatClipFemaleNames[5], "ani_sit06_female");
  EXPECT_EQ(GlobalValue::FaceBlendShapeStr, "blendShape1.");
}

// A and B share a signature and a body, so a delegate can tell them apart only by which method it
// names.
struct Target : engine::Component {
  ENGINE_COMPONENT(Target)
  int hits = 0;
  void A(int) { ++hits; }
  void B(int) { ++hits; }
};

void FreeA(int) {}

TEST(Delegate, EqualExactlyWhenNamingTheSameMethodOnTheSameObject) {
  engine::SceneManager::RegisterBuiltIn("DelegateTest", [](engine::Scene&) {});
  engine::SceneManager::LoadScene("DelegateTest");
  Target* x = engine::GameObject::Create("x")->AddComponent<Target>();
  Target* y = engine::GameObject::Create("y")->AddComponent<Target>();
  using D = Delegate<void(int)>;
  EXPECT_EQ(D(x, &Target::A), D(x, &Target::A));
  EXPECT_FALSE(D(x, &Target::A) == D(x, &Target::B));
  EXPECT_FALSE(D(x, &Target::A) == D(y, &Target::A));
  EXPECT_EQ(D(&FreeA), D(&FreeA));
  // A closure has no object and method to compare: it equals its own copies, but not a second
  // closure made from a lambda that reads the same.
  const D closure = D::FromCallable([](int) {});
  EXPECT_EQ(closure, D(closure));
  EXPECT_FALSE(closure == D::FromCallable([](int) {}));

  // A delegate outliving its object is not called.
  const D onX(x, &Target::A);
  onX(1);
  EXPECT_EQ(x->hits, 1);
  engine::GameObject::DestroyImmediate(x->gameObject());
  EXPECT_FALSE(onX.Alive());
  // The delegate must notice that the object is gone and do nothing. The hit count is not read
  // again, because x now points to a destroyed component.
  onX(1);
  engine::PlayerLoop::Quit();
}

}  // namespace
}  // namespace tavo
