// The parts of the Java interop that need no VM: UTF-16 texts, the proxy
// registry, and static calls through a backend. The JNI backend itself runs
// against a real JVM in the bridge tests.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "../core/test_support.h"
#include "engine/java/interop.h"
#include "engine/java/proxy.h"
#include "engine/java/utf16.h"

namespace engine::java {
namespace {

TEST(Utf16, TextsConvertBothWaysAndBadInputBecomesReplacementCharacters) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  // The last pair has a NUL in the middle, so both sides are built with an explicit length of 3;
  // from a bare literal the strings would end after "a" and the case would test nothing. The emoji
  // lies past U+FFFF: four bytes in UTF-8, a surrogate pair in UTF-16.
  const Case cases[] = {
      {"plain", u"plain"},
      {"确定生成", u"确定生成"},
      {"é😀x", u"é\U0001F600x"},
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8) << c.utf8;
  }
  const struct {
    const char* bytes;
    std::u16string expected;
  } bad[] = {
      {"a\xFF"
       "b",
       u"a\uFFFDb"},                    // not a lead byte
      {"\xC0\x80", u"\uFFFD\uFFFD"},    // overlong NUL (Java's own form): two stray bytes
      {"\xED\xA0\x80", u"\uFFFD"},      // a surrogate written as UTF-8
      {"\xF4\x90\x80\x80", u"\uFFFD"},  // past U+10FFFF
      {"\xE7\xA1", u"\uFFFD"},          // cut short at the end
      {"\xE7\xA1x", u"\uFFFDx"},        // cut short before a character
  };
  for (const auto& c : bad) EXPECT_EQ(Utf8ToUtf16(c.bytes), c.expected) << c.bytes;
  // A high surrogate with no low one after it becomes the three UTF-8 bytes of U+FFFD, and the "b"
  // behind it must survive.
  EXPECT_EQ(Utf16ToUtf8(std::u16string(u"a") + char16_t(0xD800) + u"b"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
}

class Recorder final : public ProxyHandler {
 public:
  // Flattens a call into one line, such as "OnCall u [2] null". A float array shows only its size,
  // and a value of a type not tested here adds nothing to the line.
  void Invoke(std::string_view method, std::span<Value> args) override {
    // Thrown before the line is stored, so a failed call leaves no entry in calls.
    if (method == "Throw") throw std::runtime_error("handler broke");
    std::string line(method);
    for (Value& v : args) {
      if (auto* s = std::get_if<std::string>(&v)) line += " " + *s;
      if (auto* f = std::get_if<std::vector<float>>(&v)) line += " [" + std::to_string(f->size()) + "]";
      if (std::holds_alternative<std::monostate>(v)) line += " null";
    }
    calls.push_back(line);
  }
  // No lock guards this list: the test joins its host thread before it makes another call or reads
  // the list.
  std::vector<std::string> calls;
};

TEST(Proxies, CallsFindTheirHandlerUntilTheProxyIsGone) {
  test::LogCapture log;
  auto handler = std::make_shared<Recorder>();
  // Kept outside the block so that the id can still be tried once its proxy is destroyed.
  uint64_t id = 0;
  bool peerReleased = false;
  {
    Proxy proxy("com.example.Callback", handler);
    id = proxy.Id();
    // The deleter sets the flag, which shows that the registry gives up its peer together with the
    // proxy.
    Proxy::SetPeer(id, std::shared_ptr<void>(new int(1), [&](void* p) {
                     delete static_cast<int*>(p);
                     peerReleased = true;
                   }));
    EXPECT_TRUE(Proxy::Peer(id));
    std::vector<Value> args = {std::string("u"), std::vector<float>{1, 2}, std::monostate{}};
    std::thread host([&] { EXPECT_TRUE(InvokeProxy(id, "OnCall", args)); });
    host.join();
    // The result tells whether a handler was found, not whether it succeeded: the exception ends
    // as a log line and the call still returns true.
    EXPECT_TRUE(InvokeProxy(id, "Throw", {}));
    EXPECT_TRUE(log.Contains("E proxy call Throw failed: handler broke"));
    Proxy other("com.example.Callback", handler);
    EXPECT_NE(other.Id(), id);
  }
  EXPECT_TRUE(peerReleased);
  EXPECT_FALSE(InvokeProxy(id, "OnCall", {}));
  EXPECT_EQ(handler->calls, (std::vector<std::string>{"OnCall u [2] null"}));
}

class CallRecorder final : public Backend {
 public:
  // Copies everything into text at once, because the arguments are only views and raw proxy
  // pointers.
  void CallStatic(const std::string& className, std::string_view method, std::span<const Arg> args) override {
    std::string line = className + "." + std::string(method);
    for (const Arg& a : args) {
      if (const auto* s = std::get_if<std::string_view>(&a)) line += " \"" + std::string(*s) + "\"";
      if (const auto* p = std::get_if<const Proxy*>(&a)) line += " <" + (*p)->InterfaceName() + ">";
    }
    lines.push_back(line);
  }
  std::vector<std::string> lines;
};

TEST(StaticCalls, GoToTheBackendOrAreDroppedWithAWarning) {
  test::LogCapture log;
  // Built while no backend is set, yet its later calls reach the recorder: the backend is looked
  // up at each call.
  JavaClass cls("com.example.Host");
  SetBackend(nullptr);
  cls.CallStatic("ping");
  EXPECT_TRUE(log.Contains("W no Java host: com.example.Host.ping dropped"));

  auto recorder = std::make_shared<CallRecorder>();
  SetBackend(recorder);
  Proxy proxy("com.example.Callback", std::make_shared<Recorder>());
  cls.CallStatic("send", {"文字"});
  cls.CallStatic("register", {&proxy});
  // The backend is shared by the whole process, so it is cleared again for the tests that follow.
  SetBackend(nullptr);
  EXPECT_EQ(recorder->lines, (std::vector<std::string>{"com.example.Host.send \"文字\"",
                                                       "com.example.Host.register <com.example.Callback>"}));
}

}  // namespace
}  // namespace engine::java
