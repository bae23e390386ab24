// libFuzzer target for the host message drain: each line of the input is one
// message text, handed to the running module through the engine's
// send-message entry (object "AppMessageHandler", method "AppToTavo") as the
// host sends it. The module then runs a few frames, so every record type the
// fuzzer reaches is read and dispatched to the real managers on the sample
// content: scene switches, rosters, speaking, poses, face data, clothes,
// screenshots, the quit to the app.
//
// The module keeps running from one input to the next, as it does in a host.
// Downloads the fuzzer makes up are refused on this machine (fuzz_support.h);
// no renderer runs, so screenshots write nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/io/worker_pool.h"
#include "engine/player_loop.h"
#include "engine/send_message.h"
#include "frame/ClientLog.h"
#include "fuzz_support.h"
#include "root/ModuleRuntime.h"

#ifndef TAVO_FUZZ_CONTENT_DIR
#error "TAVO_FUZZ_CONTENT_DIR: the built sample content"
#endif

namespace {

constexpr int kFramesPerInput = 4;
constexpr int kMaxMessagesPerInput = 32;

void RunFrame() {
  tavo::ModuleRuntime::RunFrame();
  engine::io::WaitForWorkers();
  engine::io::Poll();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tavo::fuzz::KeepRequestsOnLoopback();
  tavo::fuzz::QuietLog();
  tavo::RuntimeSettings settings;
  settings.packagePath = TAVO_FUZZ_CONTENT_DIR "/";
  if (!tavo::ModuleRuntime::Start(settings)) __builtin_trap();
  tavo::ClientLog::Instance().m_EnableLog = true;  // the informational lines are built and dropped
  for (int i = 0; i < 3; ++i) RunFrame();
  // Stopped at exit, before the engine's statics go (exit handlers run in
  // reverse order: the player loop's routine list, made by now, goes after
  // this one), so that what the module still holds is given back and the
  // leak check at exit sees only leaks.
  (void)engine::PlayerLoop::RoutineCount();
  std::atexit([] {
    tavo::ModuleRuntime::Stop();
    engine::io::WaitForWorkers();
    engine::io::Poll();
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  int messages = 0;
  while (!rest.empty() && messages < kMaxMessagesPerInput) {
    const size_t end = rest.find('\n');
    engine::SendMessage("AppMessageHandler", "AppToTavo", rest.substr(0, end));
    ++messages;
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  for (int i = 0; i < kFramesPerInput; ++i) RunFrame();
  return 0;
}
