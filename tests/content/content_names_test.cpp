// Every name the avatar module looks up is present in the bundle or file it
// belongs to, found through index.json as a script would find it.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "content_support.h"
#include "engine/assets/animation_clip.h"
#include "engine/assets/animator_controller.h"
#include "engine/assets/material.h"
#include "engine/assets/shader.h"
#include "engine/bundle/manifest.h"

namespace content_test {
namespace {

using engine::AssetType;
using nlohmann::json;

// Counts from 1 to 6, one for each seat. The leading zero belongs to the prefix: "Point0" with
// "_Camera_m" gives Point01_Camera_m to Point06_Camera_m.
std::vector<std::string> Numbered(const std::string& prefix, const std::string& suffix = "") {
  std::vector<std::string> out;
  for (int i = 1; i <= 6; ++i) out.push_back(prefix + std::to_string(i) + suffix);
  return out;
}

// Twenty names in all: two idle, six sitting for each sex, and six photo poses shared by both. The
// package's animation bundle, its controller and the remote room's animation bundle are all
// checked against this list.
std::vector<std::string> Clips() {
  std::vector<std::string> c = {"ani_idle_male", "ani_idle_female"};
  for (const char* sex : {"male", "female"}) {
    for (int i = 1; i <= 6; ++i) c.push_back("ani_sit0" + std::to_string(i) + "_" + sex);
  }
  for (int i = 1; i <= 6; ++i) c.push_back("ani_photo0" + std::to_string(i));
  return c;
}

// The scene template held in a package bundle, with the bundle kept open.
struct SceneBundle {
  // Members are initialised in the order they are declared, so the shader bundle is open before
  // the scene is loaded, and it closes after the scene bundle. If the scene bundle fails to open,
  // tmpl stays null, which the tests assert on before using it.
  explicit SceneBundle(const std::filesystem::path& file, const std::string& scene)
      : shader(Package() / "scenelitlux"), open(file) {
    if (open.bundle) tmpl = engine::AssetCast<engine::Template>(open.bundle->LoadAsset(scene, AssetType::SceneTemplate));
  }
  OpenBundle shader;  // the dependency the manifest declares
  OpenBundle open;
  std::shared_ptr<engine::Template> tmpl;
};

void ExpectObjects(const engine::Template& t, const std::vector<std::string>& names, const std::string& scene) {
  // A non-fatal check, so a single run reports all the missing objects of a scene.
  for (const auto& n : names) EXPECT_NE(FindByName(t.roots, n), nullptr) << scene << " lacks \"" << n << "\"";
}

// Searches the whole hierarchy for a Camera flagged as main. A camera without the flag reads as 0
// and is passed over; null means no main camera was found.
const engine::TemplateNode* MainCamera(const engine::Template& t) {
  std::vector<const engine::TemplateNode*> stack;
  for (const auto& r : t.roots) stack.push_back(&r);
  while (!stack.empty()) {
    const auto* n = stack.back();
    stack.pop_back();
    if (const auto* cam = FindComponent(*n, "Camera"); cam != nullptr && cam->Number("isMainCamera", 0) == 1) return n;
    for (const auto& c : n->children) stack.push_back(&c);
  }
  return nullptr;
}

TEST(ContentIndex, ListsSixAvatarsThreeOfEachGenderAndTheScenes) {
  const json& index = Index();
  ASSERT_TRUE(index.is_object()) << "index.json is missing or not JSON";
  int men = 0, women = 0;
  for (const json& a : index["avatars"]) {
    // A comparison adds 1 or 0, so each avatar raises at most one of the two counters.
    men += a["gender"] == 1;
    women += a["gender"] == 2;
    // Other tests pick these entries by position or expect base, hair and face folders among them,
    // so the count is fatal here.
    ASSERT_EQ(a["assetURLs"].size(), 3u);
    for (const json& url : a["assetURLs"]) {
      const std::string u = url.get<std::string>();
      // The URLs name folders and must end in a slash, so that a file name can be appended
      // directly.
      EXPECT_EQ(u.back(), '/') << u;
      EXPECT_TRUE(std::filesystem::is_directory(ContentRoot() / u)) << u;
    }
  }
  EXPECT_GE(men, 3);
  EXPECT_GE(women, 3);
  EXPECT_GE(index["materials"].size(), 3u);
  EXPECT_FALSE(index["decorations"].empty());
  EXPECT_EQ(index["scenes"].size(), 2u);
}

TEST(ContentPackage, ManifestListsEveryPackageBundleWithItsDependencies) {
  OpenBundle main(Package() / "Android");
  ASSERT_TRUE(main.bundle);
  const auto manifest = main.bundle->LoadAsset<engine::Manifest>(engine::Manifest::kAssetName);
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->Validate().Error(), "");
  std::set<std::string> listed;
  for (const auto& b : manifest->GetAllAssetBundles()) listed.insert(b);
  for (const auto& e : std::filesystem::directory_iterator(Package())) {
    // The file "Android" is the bundle holding the manifest itself, so it is not expected in its
    // own list; subfolders are passed over too.
    if (!e.is_regular_file() || e.path().filename() == "Android") continue;
    const std::string name = e.path().filename().string();
    // The lambda lowers a copy of the name, and equality then means the name had no capitals to
    // begin with.
    EXPECT_EQ(name, [&] { std::string l = name; for (auto& c : l) c = static_cast<char>(std::tolower(c)); return l; }())
        << "bundle files are named in lower case";
    // The files on disk have no extension, but the manifest lists them with one: the file
    // "sapsule" must appear as "sapsule.ab".
    EXPECT_TRUE(listed.count(name + ".ab")) << name << " is not in the manifest";
  }
  for (const char* scene : {"sapsule", "chatroom_f_01_4", "chatroom_m_01_4", "chatplayer", "avatarplayer"}) {
    const auto deps = manifest->GetDirectDependencies(std::string(scene) + ".ab");
    // Scenes draw with the shader in scenelitlux, so each must declare that bundle directly.
    // SceneBundle opens it by hand for the same reason.
    EXPECT_NE(std::find(deps.begin(), deps.end(), "scenelitlux.ab"), deps.end()) << scene;
  }
}

TEST(ContentPackage, SharedBundlesHoldTheirNamedAssets) {
  // One row per bundle and asset type. A bundle holding two types, such as animation with its
  // clips and its controller, takes two rows and is opened once for each.
  struct Case {
    std::string bundle;
    AssetType type;
    std::vector<std::string> names;
  };
  // Material and panel names come from the index rather than from a fixed list, so an entry added
  // there is checked without changing this test.
  std::vector<std::string> materials;
  for (const json& m : Index()["materials"]) materials.push_back(m.get<std::string>());
  std::vector<std::string> panels;
  for (const json& p : Index()["panels"]) panels.push_back(p.get<std::string>());
  const std::vector<Case> cases = {
      {"scenelitlux", AssetType::Shader, {"SceneLitLux"}},
      {"animation", AssetType::AnimationClip, Clips()},
      {"animation", AssetType::AnimatorController, {"PlayerAnimator"}},
      {"avatarmaterial", AssetType::Material, materials},
      {"player_name", AssetType::Template, {"player_name"}},
      {"sapsule", AssetType::SceneTemplate, {"Sapsule"}},
      {"chatroom_f_01_4", AssetType::SceneTemplate, {"chatroom_f_01_4"}},
      {"chatroom_m_01_4", AssetType::SceneTemplate, {"chatroom_m_01_4"}},
      {"chatplayer", AssetType::SceneTemplate, {"chatplayer"}},
      {"avatarplayer", AssetType::SceneTemplate, {"avatarplayer"}},
  };
  for (const Case& c : cases) {
    OpenBundle b(Package() / c.bundle);
    ASSERT_TRUE(b.bundle) << c.bundle;
    for (const auto& n : c.names) EXPECT_TRUE(b.bundle->Contains(n, c.type)) << c.bundle << " lacks " << n;
  }
  for (const auto& p : panels) {
    std::string file = p;
    // A panel's bundle file is its asset name in lower case, while the asset inside keeps its
    // capitals: "ChatRoomPanel" is looked up in "chatroompanel".
    for (auto& ch : file) ch = static_cast<char>(std::tolower(ch));
    OpenBundle b(Package() / file);
    ASSERT_TRUE(b.bundle) << file;
    EXPECT_TRUE(b.bundle->Contains(p, AssetType::Template)) << p;
  }
  // The player's controller plays every clip by its own name.
  OpenBundle anim(Package() / "animation");
  const auto controller = anim.bundle->LoadAsset<engine::AnimatorController>("PlayerAnimator");
  ASSERT_TRUE(controller);
  for (const auto& clip : Clips()) {
    // The state must exist before its clip is asked for. A state whose clip did not resolve passes
    // this line and fails the next.
    ASSERT_TRUE(controller->HasState(clip)) << clip;
    EXPECT_TRUE(controller->ClipForState(clip)) << clip;
  }
}

TEST(ContentScenes, CreatorSceneHasTheCapsulesBackgroundsAndAnchors) {
  SceneBundle s(Package() / "sapsule", "Sapsule");
  ASSERT_TRUE(s.tmpl);
  ExpectObjects(*s.tmpl, {"BG_White", "BG_Black", "HideFemale", "cameraPoint", "characterPoint"}, "Sapsule");
  EXPECT_NE(MainCamera(*s.tmpl), nullptr);
  bool light = false;
  // Only the root nodes are searched, so a light moved under another object would fail the check.
  for (const auto& r : s.tmpl->roots) light = light || FindComponent(r, "Light") != nullptr;
  EXPECT_TRUE(light);
  for (const char* name : {"Capsule_skin", "Capsule_skin_back"}) {
    const auto* capsule = FindByName(s.tmpl->roots, name);
    ASSERT_NE(capsule, nullptr) << name;
    const auto* down = FindNode(s.tmpl->roots, std::string(name) + "/Capsule_down");
    ASSERT_NE(down, nullptr) << name;
    const auto* renderer = FindComponent(*down, "MeshRenderer");
    ASSERT_NE(renderer, nullptr);
    const auto* mats = renderer->Assets("materials");
    // The second slot is the one examined below, so there must be at least two materials before it
    // is indexed.
    ASSERT_TRUE(mats != nullptr && mats->size() >= 2);
    const auto second = engine::AssetCast<engine::Material>((*mats)[1].asset);
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->HasTexture("_IDTexture")) << name;
    const auto* animator = FindComponent(*capsule, "Animator");
    ASSERT_NE(animator, nullptr) << name;
    const auto controller = animator->FirstAsset<engine::RuntimeAnimatorController>("controller");
    ASSERT_TRUE(controller) << name;
    EXPECT_TRUE(controller->HasState("ani002"));
    const auto open_clip = controller->ClipForState("ani002");
    ASSERT_TRUE(open_clip);
    ASSERT_FALSE(open_clip->curves.empty());
    for (const auto& curve : open_clip->curves) {
      // Curve paths are relative to the capsule that carries the animator. The nodes are looked up
      // under each capsule separately, so the front and the back must both have the parts that the
      // clip moves.
      EXPECT_NE(FindNode(s.tmpl->roots, std::string(name) + "/" + curve.path), nullptr) << curve.path;
    }
  }
}

TEST(ContentScenes, ChatRoomsHaveSeatsPointsCamerasAndTheObjectsTheProfileSwitches) {
  struct Case {
    std::string scene;
    std::filesystem::path file;
    // Chooses the camera points a room needs: two sets ending in _Camera_m and _Camera_f when
    // true, one set ending in _Camera when false.
    bool gendered;
  };
  // Depends on the index listing the remote room first. Its bundle lies in a content folder
  // instead of the package.
  const json& remote = Index()["scenes"][0];
  const std::vector<Case> cases = {
      {"chatroom_f_01_4", Package() / "chatroom_f_01_4", false},
      {"chatroom_m_01_4", Package() / "chatroom_m_01_4", true},
      {remote["szName"], ContentRoot() / remote["folder"].get<std::string>() / remote["szName"].get<std::string>(), true},
  };
  for (const Case& c : cases) {
    SceneBundle s(c.file, c.scene);
    ASSERT_TRUE(s.tmpl) << c.scene;
    std::vector<std::string> names = Numbered("Seat0");
    for (const auto& p : Numbered("Photo0")) names.push_back(p);
    // Adds the _m set or the plain set; the matching _f set follows only for gendered rooms. A
    // gendered room therefore needs twelve camera points and the other one six.
    for (const auto& p : c.gendered ? Numbered("Point0", "_Camera_m") : Numbered("Point0", "_Camera")) names.push_back(p);
    if (c.gendered) {
      for (const auto& p : Numbered("Point0", "_Camera_f")) names.push_back(p);
    }
    for (const char* n : {"Photo_Camera01", "CanvasUI", "Light Probe Group", "ChatRoomPostFX Profile",
                          "Reflection Probe", "Light"}) {
      names.push_back(n);
    }
    names.push_back(c.scene);  // the room's own object
    ExpectObjects(*s.tmpl, names, c.scene);
    EXPECT_NE(MainCamera(*s.tmpl), nullptr) << c.scene;
    const auto* canvas = FindByName(s.tmpl->roots, "CanvasUI");
    ASSERT_NE(canvas, nullptr);
    // Finding an object called CanvasUI is not enough, since it must also carry the Canvas
    // component.
    EXPECT_NE(FindComponent(*canvas, "Canvas"), nullptr);
  }
}

TEST(ContentScenes, ViewersHaveTheirAnchors) {
  // Both viewers need an anchor for each sex and a main camera, but only avatarplayer is required
  // to have the two backgrounds.
  SceneBundle avatar(Package() / "avatarplayer", "avatarplayer");
  ASSERT_TRUE(avatar.tmpl);
  ExpectObjects(*avatar.tmpl, {"avaterfemale", "avatermale", "BG_White", "BG_Black"}, "avatarplayer");
  EXPECT_NE(MainCamera(*avatar.tmpl), nullptr);
  SceneBundle chat(Package() / "chatplayer", "chatplayer");
  ASSERT_TRUE(chat.tmpl);
  ExpectObjects(*chat.tmpl, {"avaterfemale", "avatermale"}, "chatplayer");
  EXPECT_NE(MainCamera(*chat.tmpl), nullptr);
}

TEST(ContentUi, NameTagAndPanelsHaveTheirWidgets) {
  struct Case {
    std::string bundle, root;
    std::vector<std::pair<std::string, std::string>> parts;  // node path below the root, component
  };
  const std::vector<Case> cases = {
      {"player_name",
       "player_name",
       {{"", "Button"},
        {"Name", "Text"},
        {"Voice", "Image"},
        {"Voice/Bar1", "Image"},
        {"Voice/Bar3", "Image"},
        {"Leader", "Image"},
        {"FocusButton", "Button"}}},
      {"loadingpanel", "LoadingPanel", {{"", "LoadingPanel"}, {"Slider", "Slider"}, {"Text", "Text"}}},
      {"createplayerpanel", "CreatePlayerPanel", {{"ConfirmButton", "Button"}, {"CancelButton", "Button"}}},
      {"chatroompanel", "ChatRoomPanel", {{"MuteButton", "Button"}, {"MuteButton/Text", "Text"}}},
  };
  for (const Case& c : cases) {
    OpenBundle b(Package() / c.bundle);
    ASSERT_TRUE(b.bundle) << c.bundle;
    const auto t = b.bundle->LoadAsset<engine::Template>(c.root);
    ASSERT_TRUE(t) << c.root;
    for (const auto& [path, type] : c.parts) {
      // An empty path stands for the panel's root: "" gives "player_name" and "Voice/Bar1" gives
      // "player_name/Voice/Bar1".
      const auto* node = FindNode(t->roots, path.empty() ? c.root : c.root + "/" + path);
      ASSERT_NE(node, nullptr) << c.root << "/" << path;
      EXPECT_NE(FindComponent(*node, type), nullptr) << c.root << "/" << path << " lacks " << type;
      // Each listed node needs a RectTransform besides its widget, the root included.
      EXPECT_NE(FindComponent(*node, "RectTransform"), nullptr) << c.root << "/" << path;
    }
  }
}

// A folder's role is read from its avatarParts.json and not from its position: a bone name makes
// it the base, otherwise a hair name makes it the hair, otherwise a face texture makes it the
// face. The first match decides, and each avatar must supply all three.
TEST(ContentFolders, AvatarFoldersNameTheirBundlesTexturesAndFaceShape) {
  int without_glasses = 0, partial_configs = 0;
  for (const json& a : Index()["avatars"]) {
    const auto root = ContentRoot();
    bool base = false, hair = false, face = false;
    for (const json& url : a["assetURLs"]) {
      const auto folder = root / url.get<std::string>() / "UAsset";
      const json parts = ReadJson(folder / "avatarParts.json");
      ASSERT_TRUE(parts.is_object()) << folder;
      // Keys that do not apply must still be present with an empty value. The JSON object is
      // const, and indexing a const object with a missing key is undefined in this library, so
      // presence is asserted first.
      for (const char* key : {"szBoneName", "szHairName", "szFaceTexture"}) ASSERT_TRUE(parts.contains(key)) << key;
      if (!parts["szBoneName"].get<std::string>().empty()) {
        base = true;
        for (const auto& [name, bundle, type] :
             std::vector<std::tuple<std::string, std::string, AssetType>>{
                 {parts["szBoneName"], parts["szBoneBundleName"], AssetType::Template},
                 {parts["szClothName"], parts["szClothBundleName"], AssetType::Template},
                 {"Skin_SSS", "skin_sss", AssetType::Shader}}) {
          OpenBundle b(folder / bundle);
          ASSERT_TRUE(b.bundle) << folder / bundle;
          EXPECT_TRUE(b.bundle->Contains(name, type)) << bundle << " lacks " << name;
        }
      } else if (!parts["szHairName"].get<std::string>().empty()) {
        hair = true;
        OpenBundle h(folder / parts["szHairBundleName"].get<std::string>());
        ASSERT_TRUE(h.bundle);
        EXPECT_TRUE(h.bundle->Contains(parts["szHairName"].get<std::string>(), AssetType::Template));
        // No glasses is a valid choice; it is counted here so that the end of the test can demand
        // at least one such avatar.
        if (parts["szGlassesName"].get<std::string>().empty()) {
          ++without_glasses;
        } else {
          OpenBundle g(folder / parts["szGlassesBundleName"].get<std::string>());
          ASSERT_TRUE(g.bundle);
          EXPECT_TRUE(g.bundle->Contains(parts["szGlassesName"].get<std::string>(), AssetType::Template));
        }
      } else if (!parts["szFaceTexture"].get<std::string>().empty()) {
        face = true;
        EXPECT_TRUE(std::filesystem::is_regular_file(folder / parts["szFaceTexture"].get<std::string>()));
        EXPECT_TRUE(std::filesystem::is_regular_file(folder / parts["szBodyTexture"].get<std::string>()));
        const json config = ReadJson(folder / "config.json");
        ASSERT_TRUE(config.is_object());
        EXPECT_EQ(config["blend_shapes"].size(), 71u);
        // Complete means 16 joint offsets and 16 joint rotations; 16 and 0 would be partial. The
        // index states which kind each avatar has, and the two must agree.
        const bool complete = config["joint_offset"].size() == 16 && config["joint_rotation"].size() == 16;
        partial_configs += !complete;
        EXPECT_EQ(complete, a["completeConfig"].get<bool>()) << a["id"];
      }
    }
    EXPECT_TRUE(base && hair && face) << a["id"];
  }
  // These two keep the content varied: at least one avatar without glasses and one with a partial
  // face config must remain, so that those cases stay represented.
  EXPECT_GE(without_glasses, 1);
  EXPECT_GE(partial_configs, 1);
}

TEST(ContentFolders, DecorationsAndSceneFolders) {
  for (const json& d : Index()["decorations"]) {
    const std::string material = d["material"];
    // The material's name is also the file name of its bundle.
    OpenBundle b(ContentRoot() / d["folder"].get<std::string>() / material);
    ASSERT_TRUE(b.bundle) << material;
    EXPECT_TRUE(b.bundle->Contains(material, AssetType::Material));
  }
  for (const json& s : Index()["scenes"]) {
    const auto folder = ContentRoot() / s["folder"].get<std::string>();
    const json scene = ReadJson(folder / "scene.json");
    ASSERT_TRUE(scene.is_object()) << folder;
    // scene.json repeats what the index says, so the two are compared to keep them from drifting
    // apart.
    EXPECT_EQ(scene["isLocal"], s["isLocal"]);
    EXPECT_EQ(scene["szName"], s["szName"]);
    // A local scene uses a room from the package, so its folder needs no bundles and the rest of
    // the loop is skipped.
    if (scene["isLocal"].get<bool>()) {
      EXPECT_EQ(scene["szName"], "chatroom_m_01_4");
      continue;
    }
    OpenBundle room(folder / scene["szName"].get<std::string>());
    ASSERT_TRUE(room.bundle);
    EXPECT_TRUE(room.bundle->Contains(scene["szName"].get<std::string>(), AssetType::SceneTemplate));
    OpenBundle anim(folder / scene["szAnimationBundleName"].get<std::string>());
    ASSERT_TRUE(anim.bundle);
    // A remote room brings its own animation bundle, which must hold the same twenty clips as the
    // package, so that a clip name works in either room.
    for (const auto& clip : Clips()) EXPECT_TRUE(anim.bundle->Contains(clip, AssetType::AnimationClip)) << clip;
  }
}

}  // namespace
}  // namespace content_test
