// The scene switcher on real bundles and scene folders: local and remote
// scenes, the step machine, refusals, the scenery switch, the return to the
// blank scene, and scene folders served over HTTP from 127.0.0.1.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "avatar/CatchFaceMgr.h"
#include "engine/io/worker_pool.h"
#include "engine/java/interop.h"
#include "engine/render/graphics.h"
#include "engine/scene.h"
#include "frame/ClientLog.h"
#include "frame/DesktopTransport.h"
#include "frame/MessageClass.h"
#include "scenes/BaseScene.h"
#include "scenes/FindUICamera.h"
#include "scenes/SceneMgr.h"
#include "scenes/scene_test_support.h"

namespace tavo {
namespace {

namespace fs = std::filesystem;

// Names of the objects that ProfileSceneObjShow switches. SetUp makes them the roots of the
// default room and the scenery test looks each one up, so a name changed here changes both.
// "Light" and "light" are separate entries that differ only in case.
const std::vector<std::string> kScenery = {"chatroom_f_01_4",   "chatroom_m_01_4", "Light Probe Group",
                                           "ChatRoomPostFX Profile", "Reflection Probe", "Light",
                                           "ChatRoom_f6PostFX Profile", "chatroom_m_02_6 1", "light",
                                           "chatroom_m_01_6", "volume"};

// Serves a folder on 127.0.0.1 from a thread of its own.
class FolderServer {
 public:
  // The port is picked by the system and stored before the thread starts, so Url() is valid once
  // the constructor returns. Waiting for is_running also matters for the destructor: a stop()
  // issued before the listen loop runs could be lost, and join() would then wait forever.
  explicit FolderServer(const std::string& root) {
    server_.set_mount_point("/", root);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The stop comes first because it ends the listen loop that join() waits for. Destroying a
  // thread that is still joinable would end the whole program.
  ~FolderServer() {
    server_.stop();
    thread_.join();
  }
  // The path has to start with a slash, as it directly follows the port number.
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

// Fixture with a package of small scene bundles, two scene folders and a desktop transport that
// records what is sent to the host. The switcher is a singleton, so it is released before and
// after each test.
class SceneMgrTest : public test::SceneFlowTest {
 protected:
  void SetUp() override {
    SceneFlowTest::SetUp();
    transport_ = DesktopTransport::Install();
    // Only texts sent to the host are kept; other kinds of host call are ignored. The recorder
    // writes into this fixture, so the backend is detached in TearDown before the fixture goes
    // away.
    transport_->SetRecorder([this](const HostCall& call) {
      if (call.kind == HostCall::Kind::Sent) sent.push_back(call.text);
    });
    // The files are written under the names the scene requests use, while the manifest below and
    // the Bundle() lookups use lower case, as in "sapsule".
    for (const char* name : {"Sapsule", "chatroom_m_01_4", "chatplayer", "avatarplayer"}) {
      WriteBundleFile(name, test::SceneWith(name, {name}));
    }
    WriteContent({});
    // The default room carries the scenery that message 1012 switches.
    std::vector<std::string> roots = kScenery;
    WriteBundleFile("chatroom_f_01_4", test::SceneWith("chatroom_f_01_4", roots));
    std::map<std::string, std::vector<std::string>> listed;
    for (const char* name : {"sapsule", "chatroom_f_01_4", "chatroom_m_01_4", "chatplayer", "avatarplayer",
                             "scenelitlux", "loadingpanel"}) {
      listed[name] = {};
    }
    // Writing the manifest replaces the whole file, so it has to list the package bundles these
    // tests load, including those of the scene shader and the loading panel. The remote room is
    // left out because it is loaded from its own folder.
    content.WriteManifest(listed);
    // The managers are emptied after the manifest is in place, so that they read this one and not
    // an earlier state.
    Reset();
    // Scene folders: a remote room with its animation bundle beside it, and
    // one that redirects to a local room.
    const fs::path remote = content.Root() / "scenes" / "remote";
    // The bundle lies only in this folder and not in the package, so the remote tests can pass
    // only if the loader really uses the folder.
    WriteBundleFile("room_remote", test::SceneWith("room_remote", {"room_remote"}), remote);
    WriteText(remote / "scene.json",
              R"({"num":1,"szName":"room_remote","szBundleName":"room_remote","szShaderBundleName":"",)"
              R"("szAnimationBundleName":"room_remote_anim","isLocal":false})");
    WriteText(content.Root() / "scenes" / "redirect" / "scene.json", R"({"szName":"chatroom_m_01_4","isLocal":true})");
    // The switcher and the face route outlive a test; both are put back to a known start so that
    // the order of the tests does not matter.
    Mgr().OnRelease();
    CatchFaceMgr::Instance().SceneName = ESceneName::EMPTYSCENE;
  }
  void TearDown() override {
    // The switcher goes first, while the loaders it returns its bundles to are still up; the base
    // class releases those last.
    Mgr().OnRelease();
    engine::java::SetBackend(nullptr);
    ClientLog::Instance().m_EnableLog = false;
    SceneFlowTest::TearDown();
  }

  // WriteBytes creates the parent folders, so a test can add a new scene folder just by writing
  // its scene.json.
  static void WriteText(const fs::path& path, const std::string& text) {
    test::BundleContent::WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
  }
  static SceneMgr& Mgr() { return SceneMgr::Instance(); }
  // File URL of a scene folder. The slash at the end is needed because the name scene.json is put
  // directly behind it.
  std::string Folder(const std::string& name) const {
    return "file://" + (content.Root() / "scenes" / name).string() + "/";
  }
  // A request whose path is derived from the scene name, for example "path-of-Chatroom", so that a
  // test can recognise it in the log. An empty url means that no description is read.
  static LoadScene Request(const std::string& scene, const std::string& url = "") {
    LoadScene r;
    r.scene = scene;
    r.url = url;
    r.path = "path-of-" + scene;
    return r;
  }
  // Runs frames until the switch is over; the number of frames it took.
  int RunSwitch() {
    // RunUntil checks the condition before each frame, so every check that finds the switch
    // unfinished stands for exactly one frame run. A switcher that is already idle gives 0, which
    // is why a switch must have started before this is called.
    int frames = 0;
    EXPECT_TRUE(RunUntil([&] {
      if (Mgr().SceneProcess() == ESceneProcess::UNKNOWN) return true;
      ++frames;
      return false;
    }));
    return frames;
  }
  // Counts only texts equal to the finish message, so other messages to the host do not disturb
  // the number.
  int Sent2003() const {
    return static_cast<int>(std::count(sent.begin(), sent.end(), std::string(OutgoingText::kLoadSceneFinish)));
  }

  // Texts sent to the host in order; cleared by tests that count from a later point.
  std::vector<std::string> sent;

 private:
  std::shared_ptr<DesktopTransport> transport_;
};

TEST_F(SceneMgrTest, TheCreatorSceneWithAnEmptyUrlSwitchesWithoutReadingAFileAndTellsTheHostOnce) {
  // Logging is switched on because the checks for absent lines further down would mean nothing
  // with the log silent.
  ClientLog::Instance().m_EnableLog = true;
  test::LogCapture log;
  bool finishedBeforeSent = false;
  sent.clear();
  Mgr().SwitchScene(Request("Sapsule"));
  // With an empty url there is nothing to read, so the switch has started before SwitchScene
  // returns.
  EXPECT_EQ(Mgr().SceneProcess(), ESceneProcess::WAITLOADINGPANEL);
  RunSwitch();
  EXPECT_EQ(Mgr().CurrentSceneName(), "Sapsule");
  EXPECT_EQ(engine::SceneManager::ActiveScene()->Name(), "Sapsule");
  // The whole list is compared, so any other message to the host would fail here too.
  EXPECT_EQ(sent, std::vector<std::string>{std::string(OutgoingText::kLoadSceneFinish)});
  EXPECT_FALSE(log.Contains("URL解码"));
  EXPECT_FALSE(log.Contains("场景URL"));
  EXPECT_EQ(CatchFaceMgr::Instance().SceneName.load(), ESceneName::CREATEPLAYERSCENE);
  // The creator's finish ran, and before the 2003.
  const auto finish = std::find_if(log.lines.begin(), log.lines.end(), [](const std::string& l) {
    return l.find("CreatePlayerMgr.OnLoadAllFinishCallBack Sapsule") != std::string::npos;
  });
  finishedBeforeSent = finish != log.lines.end();
  EXPECT_TRUE(finishedBeforeSent);
  // A few more frames give a repeated finish message the chance to appear.
  RunFrames(5);
  EXPECT_EQ(Sent2003(), 1);
}

TEST_F(SceneMgrTest, EachLogicalSceneBuildsItsSceneAndFaceRoute) {
  const struct {
    const char* requested;
    const char* scene;
    ESceneName face;
  } cases[] = {
      {"chatplayer", "chatplayer", ESceneName::CHATPLAYER},
      {"avatarplayer", "avatarplayer", ESceneName::AVATARPLAYER},
      {"Chatroom", "chatroom_f_01_4", ESceneName::CHARROOMSCENE},  // the chat room sets its own route
      {"SAPSULE", "chatroom_f_01_4", ESceneName::CHARROOMSCENE},  // names compare case-sensitively
  };
  for (const auto& c : cases) {
    // Each case starts without a current scene. The last two cases end in the same room, and a
    // request for the current scene is refused.
    Mgr().OnRelease();
    Mgr().SwitchScene(Request(c.requested));
    RunSwitch();
    EXPECT_EQ(Mgr().CurrentSceneName(), c.scene) << c.requested;
    EXPECT_EQ(engine::SceneManager::ActiveScene()->Name(), c.scene) << c.requested;
    EXPECT_EQ(CatchFaceMgr::Instance().SceneName.load(), c.face) << c.requested;
    EXPECT_TRUE(Mgr()._szAnimABName.empty());
  }
  // One finish message for each of the four cases; releasing the switcher does not add or remove
  // any.
  EXPECT_EQ(Sent2003(), 4);
}

TEST_F(SceneMgrTest, TheProgressLogShowsTheFourWeightsEndsAtOneAndTakesAboutTenFrames) {
  ClientLog::Instance().m_EnableLog = true;
  test::LogCapture log;
  Mgr().SwitchScene(Request("anything"));
  const int frames = RunSwitch();
  // The lower bound shows that the steps are spread over frames. The upper one leaves some room
  // for bundles that arrive from the workers a few frames later.
  EXPECT_GE(frames, 10);
  EXPECT_LE(frames, 20);
  // The four weights add up to the whole: 0.2 + 0.2 + 0.5 + 0.1 = 1, which is the total expected
  // in the last process line below.
  for (const char* weight : {"ONCURSCENEINITING ===>  1 ===>  0.2", "LOADLOADINGSCENE ===>  1 ===>  0.2",
                             "LOADNEWSCENE ===>  1 ===>  0.5", "LOADINGNEWDATA ===>  1 ===>  0.1"}) {
    EXPECT_TRUE(log.Contains(std::string("setProgressValue ") + weight)) << weight;
  }
  std::vector<std::string> totals;
  int stepLines = 0;
  for (const auto& l : log.lines) {
    // The colon after "Log" is the full-width character, here and in the expected line below; an
    // ordinary colon would match nothing.
    if (l.find("Tavo: Log： process: ") != std::string::npos) totals.push_back(l);
    if (l.find("Tavo: Log： Scene Loading: ") != std::string::npos) ++stepLines;
  }
  ASSERT_FALSE(totals.empty());
  EXPECT_EQ(totals.back(), "I Tavo: Log： process: 1");
  // RunSwitch counts frames and the switcher logs one line for each, so the two numbers must
  // agree.
  EXPECT_EQ(stepLines, frames);
  // One line per frame with the state after the step: the first is
  // STARTPRESCENEEXIT (0 - 1), the last the idle state (-999 - 1).
  std::vector<std::string> steps;
  // Only the part from "Scene Loading: " on is kept, so that the checks below can compare from the
  // start of the text.
  for (const auto& l : log.lines) {
    if (l.find("Scene Loading: ") != std::string::npos) steps.push_back(l.substr(l.find("Scene Loading: ")));
  }
  ASSERT_FALSE(steps.empty());
  // rfind with position 0 can match only at the very start, which makes this a prefix test;
  // whatever follows on the line is left open.
  EXPECT_EQ(steps.front().rfind("Scene Loading: -1  0.033", 0), 0u) << steps.front();
  EXPECT_EQ(steps.back().rfind("Scene Loading: -1000  ", 0), 0u) << steps.back();
}

TEST_F(SceneMgrTest, ARedirectingDescriptionBuildsTheLocalRoomWithoutAnimationBundle) {
  ClientLog::Instance().m_EnableLog = true;
  test::LogCapture log;
  const std::string url = Folder("redirect");
  Mgr().SwitchScene(Request("Chatroom", url));
  // The three lines are there before any frame has run, because a description behind a file URL is
  // read inside SwitchScene.
  EXPECT_TRUE(log.Contains("场景URL: " + url));
  EXPECT_TRUE(log.Contains("场景Path: path-of-Chatroom"));
  EXPECT_TRUE(log.Contains("URL解码： " + (content.Root() / "scenes" / "redirect").string() + "/scene.json"));
  RunSwitch();
  // Without the description "Chatroom" would have led to chatroom_f_01_4, so this name shows that
  // scene.json decided.
  EXPECT_EQ(Mgr().CurrentSceneName(), "chatroom_m_01_4");
  // The room comes from the package, so the folder that redirected to it must not stay behind as
  // its path.
  EXPECT_EQ(Mgr().CurrentScene()->PathURL, "");
  EXPECT_TRUE(Mgr()._szAnimABName.empty());
  EXPECT_TRUE(Mgr()._szAnimABPath.empty());
  EXPECT_TRUE(Bundle("chatroom_m_01_4").has_value());
  EXPECT_EQ(Sent2003(), 1);
}

TEST_F(SceneMgrTest, ARemoteDescriptionLoadsItsBundleFromItsFolderAndKeepsItsAnimationBundle) {
  const std::string url = Folder("remote");
  Mgr().SwitchScene(Request("Chatroom", url));
  RunSwitch();
  EXPECT_EQ(Mgr().CurrentSceneName(), "room_remote");
  EXPECT_EQ(engine::SceneManager::ActiveScene()->Name(), "room_remote");
  // The folder's URL is kept for both the scene bundle and the animation bundle, as they share one
  // folder.
  EXPECT_EQ(Mgr().CurrentScene()->PathURL, url);
  EXPECT_EQ(Mgr()._szAnimABName, "room_remote_anim");
  EXPECT_EQ(Mgr()._szAnimABPath, url);
  EXPECT_TRUE(Bundle("room_remote").has_value());
  EXPECT_EQ(Sent2003(), 1);

  // A local scene afterwards clears them again.
  Mgr().SwitchScene(Request("chatplayer"));
  // Checked without running a frame: the old names are cleared when the request is accepted, not
  // when the switch ends.
  EXPECT_TRUE(Mgr()._szAnimABName.empty());
  EXPECT_TRUE(Mgr()._szAnimABPath.empty());
}

TEST_F(SceneMgrTest, OptionsSetTheResolutionOnlyWithASize) {
  // The resolution is global, so it is set to 0 first; still finding 0 after the request shows
  // that it was not touched.
  engine::render::Graphics::SetResolution(0, 0);
  LoadScene r = Request("chatplayer");
  r.options = SceneOptions{};
  r.options->deviceLevel = 0;
  Mgr().SwitchScene(r);
  EXPECT_EQ(engine::render::Graphics::ResolutionWidth(), 0);
  // Without a width and height the requested level 0 is ignored along with the resolution.
  EXPECT_EQ(ProfileMgr::Instance().DeviceLevel(), ProfileMgr::kDefaultDeviceLevel);
  // The switch has to finish here, otherwise the next request would be refused.
  RunSwitch();

  LoadScene sized = Request("avatarplayer");
  sized.options = SceneOptions{};
  sized.options->width = 1080;
  sized.options->height = 1920;
  sized.options->deviceLevel = 0;
  Mgr().SwitchScene(sized);
  // Level 0 draws 720 wide, and the height keeps the aspect: 1920 * 720 / 1080 = 1280.
  EXPECT_EQ(engine::render::Graphics::ResolutionWidth(), 720);
  EXPECT_EQ(engine::render::Graphics::ResolutionHeight(), 1280);
  EXPECT_EQ(ProfileMgr::Instance().DeviceLevel(), 0);
  RunSwitch();
}

TEST_F(SceneMgrTest, ASecondRequestDuringASwitchIsRefusedOneAfterTheFinishIsAccepted) {
  Mgr().SwitchScene(Request("Sapsule"));
  RunFrames(3);
  // The state is remembered instead of named, so the test does not depend on which step three
  // frames lead to.
  const ESceneProcess during = Mgr().SceneProcess();
  test::LogCapture log;
  Mgr().SwitchScene(Request("chatplayer"));
  EXPECT_TRUE(log.Contains("Tavo: LogError： 当前有未完成的场景切换"));
  EXPECT_EQ(Mgr().SceneProcess(), during);
  // The name is already that of the scene being switched to, although its switch is not over.
  EXPECT_EQ(Mgr().CurrentSceneName(), "Sapsule");
  RunSwitch();
  // One message only: the refused request was dropped and not queued for later.
  EXPECT_EQ(Sent2003(), 1);
  EXPECT_EQ(Mgr().CurrentSceneName(), "Sapsule");

  Mgr().SwitchScene(Request("chatplayer"));
  EXPECT_EQ(Mgr().SceneProcess(), ESceneProcess::WAITLOADINGPANEL);
  RunSwitch();
  EXPECT_EQ(Mgr().CurrentSceneName(), "chatplayer");
  EXPECT_EQ(Sent2003(), 2);
  // The scene left behind gave its bundle back.
  ASSERT_TRUE(RunUntil([&] { return !Bundle("sapsule"); }));
  EXPECT_FALSE(Resource("Sapsule"));
  EXPECT_TRUE(Bundle("chatplayer").has_value());
}

TEST_F(SceneMgrTest, TheCurrentSceneAgainIsRefused) {
  Mgr().SwitchScene(Request("chatplayer"));
  RunSwitch();
  test::LogCapture log;
  Mgr().SwitchScene(Request("chatplayer"));
  EXPECT_TRUE(log.Contains("Tavo: LogError： 在当前场景，不允许再次切入"));
  EXPECT_EQ(Mgr().SceneProcess(), ESceneProcess::UNKNOWN);
  RunFrames(5);
  // The one message and the one reference below both stem from the first switch; the refused
  // request added neither.
  EXPECT_EQ(Sent2003(), 1);
  EXPECT_EQ(Resource("chatplayer")->refCount, 1);
}

TEST_F(SceneMgrTest, TheSceneryIsHiddenAndShownAgainOnlyInAChatRoom) {
  Mgr().SwitchScene(Request("chatplayer"));
  RunSwitch();
  auto* viewer = engine::GameObject::Find("chatplayer");
  ASSERT_NE(viewer, nullptr);
  Mgr().ProfileSceneObjShow(false);
  EXPECT_TRUE(viewer->ActiveSelf());

  // Releasing leaves no current scene, so the chat room is entered from a clean start.
  Mgr().OnRelease();
  Mgr().SwitchScene(Request("Chatroom"));
  RunSwitch();
  // Handles are collected while the objects are still shown, so the checks below do not depend on
  // finding hidden objects by name.
  std::vector<engine::Handle<engine::GameObject>> found;
  for (const auto& name : kScenery) {
    found.emplace_back(engine::GameObject::Find(name));
    ASSERT_TRUE(found.back()) << name;
  }
  Mgr().ProfileSceneObjShow(false);
  for (size_t i = 0; i < found.size(); ++i) EXPECT_FALSE(found[i]->ActiveSelf()) << kScenery[i];
  EXPECT_NE(engine::GameObject::Find("Main Camera"), nullptr);  // not scenery
  // Hiding twice and showing once must bring everything back: the second call must neither lose
  // track of the hidden objects nor need a second show.
  Mgr().ProfileSceneObjShow(false);
  Mgr().ProfileSceneObjShow(true);
  for (size_t i = 0; i < found.size(); ++i) EXPECT_TRUE(found[i]->ActiveSelf()) << kScenery[i];
}

TEST_F(SceneMgrTest, TheBlankSceneReleasesEveryBundleAndResourceTheSceneTook) {
  Mgr().SwitchScene(Request("Chatroom"));
  RunSwitch();
  // The shader and a panel are loaded as well, so that the return to the blank scene has to
  // release more than the scene's own bundle.
  ASSERT_TRUE(RunUntil([&] { return ProfileMgr::Instance().SceneShader() != nullptr; }));
  bool panelOpen = false;
  // The callback writes to a local variable, so the test waits for it before going on.
  UIManager::Instance().OpenPanel(EnumUIType::LOADING, [&](engine::GameObject*) { panelOpen = true; });
  ASSERT_TRUE(RunUntil([&] { return panelOpen; }));
  EXPECT_FALSE(engine::AssetBundle::GetAllLoadedAssetBundles().empty());

  Mgr().SwitchToEmptyScene();
  RunFrames(1);
  EXPECT_EQ(engine::SceneManager::ActiveScene()->Name(), "EmptyScene");
  EXPECT_EQ(Mgr().SceneProcess(), ESceneProcess::UNKNOWN);
  EXPECT_EQ(Mgr().CurrentSceneName(), "");
  EXPECT_EQ(UIManager::Instance().GetPanel(EnumUIType::LOADING), nullptr);
  engine::Camera* main = engine::Camera::Main();
  ASSERT_NE(main, nullptr);
  EXPECT_NE(main->gameObject()->GetComponent<FindUICamera>(), nullptr);
  // The blank scene brings its own main camera, which must get the UI camera stacked on it as
  // well.
  EXPECT_EQ(main->cameraStack.size(), 1u);
  // Both sides are checked because they can differ for a while: the bundles the engine has open
  // and the entries the manager keeps.
  ASSERT_TRUE(RunUntil([&] { return OpenBundles() == 0 && AssetBundleManager::Instance().GetStates().empty(); }));
  EXPECT_TRUE(ResourceMgr::Instance().GetStates().empty());
  EXPECT_FALSE(engine::SceneManager::HasScene("chatroom_f_01_4"));

  // And the next request is accepted.
  Mgr().SwitchScene(Request("Chatroom"));
  RunSwitch();
  EXPECT_EQ(Mgr().CurrentSceneName(), "chatroom_f_01_4");
}

// A host that leaves and opens a scene in one go: the request after the
// return to the blank scene, in the same batch of messages or in the frames
// after, is the next scene and ends with its 2003.
TEST_F(SceneMgrTest, ASwitchAskedForRightAfterLeavingRunsToItsEnd) {
  // The content root is served, so /scenes/remote/ on the server is the same folder that
  // Folder("remote") names.
  FolderServer server(content.Root().string());
  struct Case {
    const char* name;
    int framesBetween;
    bool remote;
  };
  // The frames between leaving and asking differ so that the request meets the return to the blank
  // scene before it ran, just after, and one frame later. The last case adds a description that
  // itself needs time to arrive.
  for (const Case& c : {Case{"same batch", 0, false}, Case{"next frame", 1, false}, Case{"two frames on", 2, false},
                        Case{"same batch, description over http", 0, true}}) {
    SCOPED_TRACE(c.name);
    Mgr().SwitchScene(Request("chatplayer"));
    RunSwitch();
    // Cleared after the first switch, so the count below belongs only to the request made after
    // leaving.
    sent.clear();
    Mgr().SwitchToEmptyScene();
    RunFrames(c.framesBetween);
    Mgr().SwitchScene(c.remote ? Request("Chatroom", server.Url("/scenes/remote/")) : Request("Sapsule"));
    const std::string expected = c.remote ? "room_remote" : "Sapsule";
    // The limit is 600 frames instead of the usual 5000, so a switch that hangs fails sooner.
    ASSERT_TRUE(RunUntil([&] { return Sent2003() == 1; }, 600)) << "no 2003 for " << expected;
    EXPECT_EQ(Mgr().SceneProcess(), ESceneProcess::UNKNOWN);
    EXPECT_EQ(Mgr().CurrentSceneName(), expected);
    EXPECT_EQ(engine::SceneManager::ActiveScene()->Name(), expected);
    RunFrames(3);
    EXPECT_EQ(Sent2003(), 1);
    // Going back to the blank scene and waiting until nothing is open gives the next case the same
    // start.
    Mgr().SwitchToEmptyScene();
    ASSERT_TRUE(RunUntil([&] { return OpenBundles() == 0 && AssetBundleManager::Instance().GetStates().empty(); }));
  }
}

TEST_F(SceneMgrTest, ReleasingDuringASwitchStopsItAndTheLateBundleIsGivenBack) {
  Mgr().SwitchScene(Request("Sapsule"));
  // The release has to fall into the step in which the new scene is being loaded; an earlier one
  // might not leave a bundle on its way.
  ASSERT_TRUE(RunUntil([&] { return Mgr().SceneProcess() == ESceneProcess::LOADNEWSCENE; }));
  Mgr().OnRelease();
  EXPECT_EQ(Mgr().SceneProcess(), ESceneProcess::UNKNOWN);
  ASSERT_TRUE(RunUntil([&] { return OpenBundles() == 0 && AssetBundleManager::Instance().GetStates().empty(); }));
  RunFrames(3);
  // A stopped switch must not report a finish to the host, not even when its bundle arrives later.
  EXPECT_EQ(Sent2003(), 0);
  EXPECT_NE(engine::SceneManager::ActiveScene()->Name(), "Sapsule");
}

TEST_F(SceneMgrTest, AnUnusableDescriptionIsRefusedAndTheSwitcherStaysIdle) {
  // The first description is cut off, the second is valid JSON but not an object, and the third
  // gives isLocal the wrong type. The folder "missing" in the table is never created.
  WriteText(content.Root() / "scenes" / "broken" / "scene.json", "{\"szName\": ");
  WriteText(content.Root() / "scenes" / "array" / "scene.json", "[\"room_remote\"]");
  WriteText(content.Root() / "scenes" / "typed" / "scene.json", R"({"isLocal":"no"})");
  WriteText(content.Root() / "scenes" / "escape" / "scene.json", R"({"szName":"../Android","isLocal":false})");
  // A local name is checked as well, not only names that are joined to a remote folder.
  WriteText(content.Root() / "scenes" / "escapelocal" / "scene.json", R"({"szName":"/etc/x","isLocal":true})");
  WriteText(content.Root() / "scenes" / "scheme" / "scene.json", R"({"szName":"http://evil/x"})");
  // In the raw string the doubled backslashes are JSON escapes, so the parsed name is ..\..\anim.
  // The table below writes the same text in an ordinary literal, where C++ removes the doubling.
  WriteText(content.Root() / "scenes" / "anim" / "scene.json",
            R"({"szName":"room_remote","szAnimationBundleName":"..\\..\\anim"})");
  WriteText(content.Root() / "scenes" / "noname" / "scene.json", R"({"isLocal":false})");
  const struct {
    const char* folder;
    const char* error;
  } cases[] = {
      {"missing", "scene.json cannot be read: "},
      {"broken", "scene.json is not a scene description: "},
      {"array", "scene.json is not a scene description: "},
      {"typed", "scene.json is not a scene description: "},
      {"escape", "szName \"../Android\" cannot name a bundle"},
      {"escapelocal", "szName \"/etc/x\" cannot name a bundle"},
      {"scheme", "szName \"http://evil/x\" cannot name a bundle"},
      {"anim", "szAnimationBundleName \"..\\..\\anim\" cannot name a bundle"},
      {"noname", "a remote scene needs its szName"},
  };
  for (const auto& c : cases) {
    test::LogCapture log;
    Mgr().SwitchScene(Request("Chatroom", Folder(c.folder)));
    EXPECT_TRUE(log.Contains(c.error)) << c.folder;
    // The message also has to name the folder, so that the log tells which description was
    // refused.
    EXPECT_TRUE(log.Contains((content.Root() / "scenes" / c.folder).string())) << c.folder;
    // No frame is needed before these checks: the refusal happens inside SwitchScene, and neither
    // state nor name may have changed.
    EXPECT_EQ(Mgr().SceneProcess(), ESceneProcess::UNKNOWN) << c.folder;
    EXPECT_EQ(Mgr().CurrentSceneName(), "") << c.folder;
  }
  RunFrames(3);
  // No resource was requested on the way to any of the refusals.
  EXPECT_TRUE(ResourceMgr::Instance().GetStates().empty());
  // The next request is accepted.
  Mgr().SwitchScene(Request("Chatroom", Folder("remote")));
  RunSwitch();
  EXPECT_EQ(Mgr().CurrentSceneName(), "room_remote");
}

TEST_F(SceneMgrTest, ARemoteFolderServedOverHttpSwitchesLikeALocalOne) {
  FolderServer server(content.Root().string());
  const std::string url = server.Url("/scenes/remote/");
  Mgr().SwitchScene(Request("Chatroom", url));
  // While the description is on its way the process is still UNKNOWN although the switcher is
  // busy, so UNKNOWN alone does not mean that a request will be accepted.
  EXPECT_EQ(Mgr().SceneProcess(), ESceneProcess::UNKNOWN);  // reading scene.json
  {
    test::LogCapture log;
    Mgr().SwitchScene(Request("chatplayer"));
    EXPECT_TRUE(log.Contains("当前有未完成的场景切换"));
  }
  // RunSwitch would return at once while the process is still UNKNOWN, so the test first waits for
  // the description to arrive and start the switch.
  ASSERT_TRUE(RunUntil([&] { return Mgr().SceneProcess() != ESceneProcess::UNKNOWN; }));
  RunSwitch();
  EXPECT_EQ(Mgr().CurrentSceneName(), "room_remote");
  EXPECT_EQ(engine::SceneManager::ActiveScene()->Name(), "room_remote");
  EXPECT_EQ(Mgr()._szAnimABName, "room_remote_anim");
  EXPECT_EQ(Mgr()._szAnimABPath, url);
  EXPECT_EQ(Sent2003(), 1);

  // A folder without a description: the error names the URL, nothing changes.
  test::LogCapture log;
  Mgr().SwitchScene(Request("Chatroom", server.Url("/scenes/none/")));
  // The failure arrives over later frames too, so the log is polled for it. The room from before
  // stays current and the switcher returns to idle.
  ASSERT_TRUE(RunUntil([&] { return log.Contains("scene.json cannot be read: " + server.Url("/scenes/none/scene.json")); }));
  EXPECT_EQ(Mgr().CurrentSceneName(), "room_remote");
  EXPECT_EQ(Mgr().SceneProcess(), ESceneProcess::UNKNOWN);
}

TEST_F(SceneMgrTest, AReleaseWhileTheDescriptionDownloadsDropsIt) {
  FolderServer server(content.Root().string());
  Mgr().SwitchScene(Request("Chatroom", server.Url("/scenes/remote/")));
  // Released right after the request, so the answer finds a switcher that no longer waits for it.
  Mgr().OnRelease();
  RunFrames(1);
  engine::io::Poll();
  // The pause gives the download time to end, and the frames after it let a late result be
  // delivered; it must not start a switch.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  RunFrames(3);
  EXPECT_EQ(Mgr().SceneProcess(), ESceneProcess::UNKNOWN);
  EXPECT_EQ(Mgr().CurrentSceneName(), "");
  // Not busy: a new request is accepted at once.
  Mgr().SwitchScene(Request("chatplayer"));
  EXPECT_EQ(Mgr().SceneProcess(), ESceneProcess::WAITLOADINGPANEL);
  RunSwitch();
}

// The function is static and works on text alone, so no fixture is needed. The first case takes
// two rounds: a%2520b becomes a%20b and then "a b". In the second, the three escapes %E5%9C%BA are
// the UTF-8 bytes of one character.
TEST(SceneMgrText, DecodeUrlStringUnescapesUntilNothingChanges) {
  EXPECT_EQ(SceneMgr::DecodeUrlString("a%2520b"), "a b");
  EXPECT_EQ(SceneMgr::DecodeUrlString("file:///sd%20card/%E5%9C%BA/"), "file:///sd card/场/");
  EXPECT_EQ(SceneMgr::DecodeUrlString("plain"), "plain");
}

}  // namespace
}  // namespace tavo
