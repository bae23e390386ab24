// The failure family: refusals that log and return, the status of fallible
// parsing and loading, the catch-all guard and the contract assert.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/check.h"
#include "engine/guard.h"
#include "engine/status.h"
#include "test_support.h"

namespace engine {
namespace {

Result<std::unique_ptr<int>> ParsePositive(int n) {
  if (n <= 0) return Failure{"not positive: " + std::to_string(n)};
  return std::make_unique<int>(n);
}

Status CheckEven(int n) {
  if (n % 2 != 0) return Failure{"odd"};
  return {};
}

Result<int> Half(int n) {
  if (Status even = CheckEven(n); !even) return even;
  return n / 2;
}

TEST(FailureStatus, CarriesTheValueOrTheErrorText) {
  Result<std::unique_ptr<int>> good = ParsePositive(3);
  ASSERT_TRUE(good.Ok());
  EXPECT_EQ(**good, 3);
  EXPECT_TRUE(good.Error().empty());
  std::unique_ptr<int> taken = std::move(good).Value();
  EXPECT_EQ(*taken, 3);

  Result<std::unique_ptr<int>> bad = ParsePositive(-2);
  EXPECT_FALSE(bad);
  EXPECT_EQ(bad.Error(), "not positive: -2");
  EXPECT_EQ(bad.ToStatus().Error(), "not positive: -2");

  EXPECT_TRUE(CheckEven(4).Ok());
  EXPECT_EQ(Half(8).Value(), 4);
  EXPECT_EQ(Half(7).Error(), "odd");
  // A failure with no text is still a failure.
  EXPECT_FALSE(Status(Failure{}).Ok());

  EXPECT_EQ(Half(8).ValueOr(-1), 4);
  EXPECT_EQ(Half(7).ValueOr(-1), -1);
  // A value that converts (a pointer to const, here) is taken as it is.
  const Result<std::shared_ptr<const int>> shared = std::make_shared<int>(5);
  ASSERT_TRUE(shared);
  EXPECT_EQ(**shared, 5);
}

std::vector<std::string> g_channelLines;
void ToChannel(std::string_view line) { g_channelLines.emplace_back(line); }

void CheckedVoid(int n, int& reached) {
  TAVO_CHECK(n > 0, "n must be positive");
  reached = n;
}

void CheckedToChannel(int n) {
  TAVO_CHECK(n > 0, "channel: n is " + std::to_string(n), &ToChannel);
  g_channelLines.emplace_back("passed");
}

int CheckedValue(int n) {
  TAVO_CHECK_OR(n > 0, -1, "n is " + std::to_string(n));
  return n * 10;
}

TEST(FailureChecks, LogTheLineAsGivenAndReturn) {
  test::LogCapture log;
  EXPECT_FALSE(Fail("PNG encode failed: out of memory"));
  EXPECT_EQ(FailWith<const int*>(nullptr, "no entry"), nullptr);
  int reached = 0;
  CheckedVoid(0, reached);
  EXPECT_EQ(reached, 0);
  CheckedVoid(2, reached);
  EXPECT_EQ(reached, 2);
  EXPECT_EQ(CheckedValue(-3), -1);
  EXPECT_EQ(CheckedValue(4), 40);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"E PNG encode failed: out of memory", "E no entry",
                                                 "E n must be positive", "E n is -3"}));

  g_channelLines.clear();
  EXPECT_EQ(FailWith(7, "to the layer's own channel", &ToChannel), 7);
  CheckedToChannel(0);
  CheckedToChannel(1);
  EXPECT_EQ(g_channelLines, (std::vector<std::string>{"to the layer's own channel", "channel: n is 0", "passed"}));
  EXPECT_EQ(log.lines.size(), 4u);
}

TEST(FailureGuard, KeepsEveryThrowAndWordsItsLine) {
  test::LogCapture log;
  EXPECT_TRUE(Guard("tavo_start", [] {}));
  EXPECT_FALSE(Guard("tavo_start", [] { throw std::runtime_error("no bundle"); }));
  EXPECT_FALSE(Guard("tavo_stop", [] { throw 42; }));
  EXPECT_EQ(GuardOr("tavo_send", -1, []() -> int { throw std::bad_alloc(); }), -1);
  EXPECT_EQ(GuardOr("tavo_send", -1, [] { return 5; }), 5);
  // A report that throws stays inside the guard too.
  EXPECT_FALSE(GuardReport([] { throw 1; }, [](const char*) { throw std::runtime_error("report"); }));
  ASSERT_EQ(log.lines.size(), 3u);
  EXPECT_EQ(log.lines[0], "E tavo_start: no bundle");
  EXPECT_EQ(log.lines[1], "E tavo_stop: unknown error");
  EXPECT_EQ(log.lines[2], "E tavo_send: std::bad_alloc");
}

TEST(FailureGuard, CaughtLineWordings) {
  struct Case {
    const char* what;
    std::string_view separator;
    std::string_view unknown;
    std::string expected;
  };
  const Case cases[] = {
      {"bad", ": ", "unknown error", "ctx: bad"},
      {nullptr, ": ", "unknown error", "ctx: unknown error"},
      {"bad", " ", "unknown error", "ctx bad"},
      {nullptr, " ", "", "ctx"},
      {nullptr, ": ", "", "ctx"},
  };
  for (const Case& c : cases) EXPECT_EQ(CaughtLine("ctx", c.what, c.separator, c.unknown), c.expected);
  EXPECT_EQ(CaughtLine("", nullptr, "", "unknown error in the main loop"), "unknown error in the main loop");
}

#ifndef NDEBUG
TEST(FailureAssertDeathTest, StopsWithTheConditionAndMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const int count = 3;
  EXPECT_DEATH(TAVO_ASSERT(count < 2, "count within the table"),
               "assertion failed: count < 2 \\(count within the table\\) at .*failure_test.cpp:");
  const Result<int> failed = Failure{"no value"};
  EXPECT_DEATH(static_cast<void>(failed.Value()), "the value of a failed Result");
}
#endif

}  // namespace
}  // namespace engine
