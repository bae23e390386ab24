#include "io/http_freshness.h"

#include <gtest/gtest.h>

namespace engine::io::http {
namespace {

constexpr int64_t kDate = 1700000000;  // Tue, 14 Nov 2023 22:13:20 GMT
constexpr const char* kDateText = "Tue, 14 Nov 2023 22:13:20 GMT";

TEST(HttpFreshness, DirectivesAndDates) {
  const CacheDirectives d = ParseCacheControl(R"(private, Max-Age=60, no-cache="set-cookie, x", max-age=30)");
  EXPECT_TRUE(d.noCache);
  EXPECT_FALSE(d.noStore);
  EXPECT_EQ(d.maxAge, 30);  // the most restrictive of two
  EXPECT_TRUE(ParseCacheControl("no-store").noStore);
  EXPECT_TRUE(ParseCacheControl(" must-revalidate ,max-age=5").mustRevalidate);
  EXPECT_FALSE(ParseCacheControl("max-age=abc").maxAge.has_value());
  EXPECT_EQ(ParseCacheControl("max-age=99999999999999999999").maxAge, int64_t{2147483648});
  EXPECT_EQ(ParseHttpDate(kDateText), kDate);
  EXPECT_EQ(ParseHttpDate("Tuesday, 14-Nov-23 22:13:20 GMT"), kDate);
  EXPECT_EQ(ParseHttpDate("Tue Nov 14 22:13:20 2023"), kDate);
  EXPECT_FALSE(ParseHttpDate("soon").has_value());
  EXPECT_FALSE(ParseHttpDate("").has_value());
}

TEST(HttpFreshness, LifetimeAgeAndUse) {
  struct Case {
    const char* name;
    StoredResponse stored;
    int64_t now;
    int64_t lifetime;
    Use use;
    bool mayServeStale;
  };
  const auto at = [](StoredResponse r) {
    r.date = kDateText;
    r.requestTime = kDate;
    r.responseTime = kDate;
    return r;
  };
  const Case cases[] = {
      {"max-age, young", at({"max-age=100"}), kDate + 99, 100, Use::Fresh, true},
      {"max-age, old", at({"max-age=100"}), kDate + 100, 100, Use::Revalidate, true},
      {"max-age wins over Expires", at({"max-age=10", "Tue, 14 Nov 2023 23:13:20 GMT"}), kDate + 20, 10,
       Use::Revalidate, true},
      {"Expires minus Date", at({"", "Tue, 14 Nov 2023 23:13:20 GMT"}), kDate + 3599, 3600, Use::Fresh, true},
      {"unreadable Expires is stale", at({"", "0"}), kDate, 0, Use::Revalidate, true},
      {"heuristic: a tenth since Last-Modified", at({"", "", "", "Tue, 14 Nov 2023 21:13:20 GMT"}), kDate + 359,
       360, Use::Fresh, true},
      {"nothing to go by", at({}), kDate, 0, Use::Revalidate, true},
      {"no-cache always asks", at({"no-cache, max-age=100"}), kDate, 100, Use::Revalidate, false},
      {"must-revalidate", at({"max-age=100, must-revalidate"}), kDate + 200, 100, Use::Revalidate, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FreshnessLifetime(c.stored), c.lifetime) << c.name;
    EXPECT_EQ(UseOf(c.stored, c.now), c.use) << c.name;
    EXPECT_EQ(MayServeStale(c.stored), c.mayServeStale) << c.name;
  }
}

TEST(HttpFreshness, AgeCountsTheAgeHeaderTheDelayAndTheTimeStored) {
  StoredResponse r;
  r.date = kDateText;
  r.age = "30";
  r.requestTime = kDate + 2;
  r.responseTime = kDate + 5;  // 3 s on the way, Date 5 s behind
  // corrected initial age max(5, 30 + 3) = 33, plus 100 s stored
  EXPECT_EQ(CurrentAge(r, kDate + 105), 133);
  r.age.clear();
  EXPECT_EQ(CurrentAge(r, kDate + 105), 105);
  r.date.clear();  // no Date: the arrival time stands for it
  EXPECT_EQ(CurrentAge(r, kDate + 105), 103);
}

}  // namespace
}  // namespace engine::io::http
