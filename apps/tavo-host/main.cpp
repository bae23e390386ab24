// tavo-host: the desktop host. Embeds the module as a mobile host does, runs
// it headless frame by frame, feeds it from a script and reports what it says.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>

#include "cache_state.h"
#include "capture_actions.h"
#include "core_actions.h"
#include "engine/io/worker_pool.h"
#include "engine/log.h"
#include "frame/ClientLog.h"
#include "input_actions.h"
#include "lifecycle_actions.h"
#include "lifecycle_state.h"
#include "link_actions.h"
#include "name_tag_state.h"
#include "object_state.h"
#include "options.h"
#include "progress.h"
#include "resource_state.h"
#include "root/ModuleRuntime.h"
#include "roster_state.h"
#include "render_state.h"
#include "scene_state.h"
#include "script.h"
#include "soak_actions.h"

namespace tavo_host {
namespace {

// Engine log lines go to stderr, and to --log FILE when given.
class HostLog {
 public:
  // An empty path means no file was asked for and counts as success. An existing file is
  // truncated.
  bool Open(const std::string& path) {
    if (path.empty()) return true;
    file_ = std::make_unique<std::ofstream>(path, std::ios::binary | std::ios::trunc);
    return static_cast<bool>(*file_);
  }
  // The sink captures `this`, so the object has to stay in place while installed. Each line is
  // flushed, which keeps the output current even if the run ends abruptly.
  void Install() {
    engine::Log::SetSink([this](engine::LogLevel level, std::string_view line) {
      const std::string text = engine::Log::FormatLine(level, line) + "\n";
      std::cerr << text << std::flush;
      if (file_) *file_ << text << std::flush;
    });
  }
  // Takes the sink out before `file_` is destroyed, since the lambda writes through it.
  ~HostLog() { engine::Log::SetSink({}); }

 private:
  std::unique_ptr<std::ofstream> file_;
};

// A content folder is the package itself; an APK (or any zip) is the package
// and its content root lies under "assets/" inside it.
bool ContentIsPackageFile(const HostOptions& o) {
  // The error_code form reports a path that does not exist as false instead of throwing, so such a
  // path is handled as a folder.
  std::error_code ec;
  return std::filesystem::is_regular_file(o.content, ec);
}

// A folder gets a closing slash, "/data/c" becoming "/data/c/", while a package file keeps its
// path as it is.
std::string PackagePath(const HostOptions& o) {
  std::string path = o.content.string();
  if (!ContentIsPackageFile(o) && (path.empty() || path.back() != '/')) path += '/';
  return path;
}

std::string ContentRoot(const HostOptions& o) {
  if (ContentIsPackageFile(o)) return "jar:file://" + o.content.string() + "!/assets/";
  return PackagePath(o);
}

// Returns 2 for unusable options, a script that cannot be opened or a log file that cannot be
// written, 1 when the module does not start, and 0 once the frames have run.
int Run(const std::vector<std::string>& args) {
  const engine::Result<HostOptions> options = ParseOptions(args);
  if (!options) {
    std::cerr << "E " << options.Error() << "\n" << kUsage;
    return 2;
  }
  HostContext host;
  host.options = *options;

  // Registration comes before the module starts, as the link and input actions require. The frame
  // loop looks actions up by name, so their kinds must be known by then.
  RegisterCoreActions();
  RegisterSceneState();
  RegisterRenderState();
  RegisterResourceState();
  RegisterCacheState();
  RegisterRosterState();
  RegisterObjectState();
  RegisterNameTagState();
  RegisterLinkActions();
  RegisterInputActions();
  RegisterCaptureActions();
  RegisterSoakActions();
  RegisterLifecycleActions();
  RegisterLifecycleState();

  std::vector<ScriptAction> script;
  if (!host.options.script.empty()) {
    if (host.options.script == "-") {
      script = ReadScript(std::cin, ContentRoot(host.options));
    } else {
      std::ifstream in(host.options.script, std::ios::binary);
      if (!in) {
        std::cerr << "E cannot read the script " << host.options.script << "\n";
        return 2;
      }
      script = ReadScript(in, ContentRoot(host.options));
    }
  }

  // Declared before `graphics`, and therefore destroyed after it: lines logged while the graphics
  // session is torn down still reach the sink.
  HostLog log;
  if (!log.Open(host.options.logFile)) {
    std::cerr << "E cannot write the log file " << host.options.logFile << "\n";
    return 2;
  }
  log.Install();

  tavo::RuntimeSettings settings;
  settings.packagePath = PackagePath(host.options);
  settings.width = host.options.width;
  settings.height = host.options.height;
  settings.realtime = host.options.realtime;
  settings.downloadCacheFolder = host.options.cacheFolder;
  settings.downloadCacheMaxBytes = host.options.cacheMaxBytes;
  // Turns MiB into bytes: 64 becomes 67108864, and 0 stays 0, which means no bound.
  settings.textureBudget = {host.options.texturePerMiB << 20, host.options.textureTotalMiB << 20};
  settings.faceLife = host.options.faceLife;
  GraphicsSession graphics(host.options);
  if (!tavo::ModuleRuntime::Start(settings)) return 1;
  tavo::ClientLog::Instance().m_EnableLog = host.options.logInfo;

  // Reads the last entry as the latest frame, so the script has to be in frame order. --frames
  // counts on from there: a last action at frame 40 with --frames 10 gives 50 frames.
  const int lastScriptFrame = script.empty() ? 0 : script.back().frame;
  const int totalFrames = lastScriptFrame + host.options.frames;
  size_t next = 0;
  for (int frame = 1; frame <= totalFrames && !host.quitRequested; ++frame) {
    // [next, end) becomes the run of actions for this frame. The scan stops at the first entry of
    // another frame, so it needs frames in ascending order, starting at 1 or later.
    size_t end = next;
    while (end < script.size() && script[end].frame == frame) ++end;
    // Two passes over the same range: actions due before the frame run first even if the script
    // lists them after end-of-frame ones. Within each pass the script's order holds.
    for (size_t i = next; i < end; ++i) {
      const ActionKind* kind = FindAction(script[i].name);
      if (kind->when == ActionTime::BeforeFrame) kind->run(script[i], host);
    }
    tavo::ModuleRuntime::RunFrame();
    for (size_t i = next; i < end; ++i) {
      const ActionKind* kind = FindAction(script[i].name);
      if (kind->when == ActionTime::EndOfFrame) kind->run(script[i], host);
    }
    // Fixed-step runs repeat exactly: what the workers were given during this
    // frame (file reads, downloads) is handed over before the next frame.
    if (!host.options.realtime) {
      engine::io::WaitForWorkers();
      engine::io::Poll();
    }
    next = end;
    // A quit request also counts as finished, so the progress line is cleared and gives the log
    // sink back before the module stops.
    ShowProgress(frame, totalFrames, frame == totalFrames || host.quitRequested);
  }
  StopSoakActions();
  tavo::ModuleRuntime::Stop();
  return 0;
}

}  // namespace
}  // namespace tavo_host

int main(int argc, char** argv) {
  // Leaves out the program name, which ParseOptions would refuse as an unknown argument.
  std::vector<std::string> args(argv + 1, argv + argc);
  return tavo_host::Run(args);
}
