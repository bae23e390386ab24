// libFuzzer target for the download cache's HTTP rules: any bytes are read as
// the header values a server sent (Cache-Control, Expires, Date,
// Last-Modified, Age, one a line) and the times of the exchange, then judged
// as the cache judges a stored answer. A lifetime or an age below zero, or a
// fresh answer that must be revalidated, is a fault.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "io/http_freshness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace engine::io::http;
  int64_t times[3] = {};
  const size_t timeBytes = std::min(size, sizeof times);
  std::memcpy(times, data, timeBytes);
  std::string_view text(reinterpret_cast<const char*>(data) + timeBytes, size - timeBytes);
  std::string fields[5];
  for (std::string& field : fields) {
    const size_t end = text.find('\n');
    field = std::string(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  StoredResponse r{fields[0], fields[1], fields[2], fields[3], fields[4]};
  // Times of this era and a bit beyond, as a clock gives them.
  r.requestTime = times[0] % (int64_t{1} << 40);
  r.responseTime = times[1] % (int64_t{1} << 40);
  const int64_t now = times[2] % (int64_t{1} << 40);

  const CacheDirectives d = ParseCacheControl(r.cacheControl);
  if (d.maxAge && *d.maxAge < 0) __builtin_trap();
  const int64_t lifetime = FreshnessLifetime(r);
  const int64_t age = CurrentAge(r, now);
  if (lifetime < 0 || age < 0) __builtin_trap();
  if (UseOf(r, now) == Use::Fresh && (d.noCache || lifetime <= age)) __builtin_trap();
  (void)MayServeStale(r);
  return 0;
}
