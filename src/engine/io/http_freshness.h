// HTTP caching rules for the download cache, as a private (single-user)
// client cache applies them: which responses may be stored, how long a stored
// one stays fresh, whether a stale one may still be used when the server
// cannot be reached. Pure functions over header values and times (seconds
// since the epoch); any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine::io::http {

// The response directives of Cache-Control this cache acts on (several
// header fields are joined with ", " before parsing). Unknown directives are
// ignored; a malformed max-age counts as none.
struct CacheDirectives {
  bool noStore = false;
  bool noCache = false;  // also the field-qualified form, taken as unqualified
  bool mustRevalidate = false;
  std::optional<int64_t> maxAge;
};
CacheDirectives ParseCacheControl(std::string_view value);

// An HTTP date (IMF-fixdate, and the obsolete RFC 850 and asctime forms), in
// seconds since the epoch; nothing when it cannot be read.
std::optional<int64_t> ParseHttpDate(std::string_view value);

// What is kept of a response to judge its freshness later.
struct StoredResponse {
  std::string cacheControl;
  std::string expires;
  std::string date;
  std::string lastModified;
  std::string age;
  int64_t requestTime = 0;   // when the request was sent
  int64_t responseTime = 0;  // when the response arrived
};

// The freshness lifetime: max-age, else Expires minus Date (an unreadable
// Expires: 0), else a tenth of the time since Last-Modified, at most a day.
int64_t FreshnessLifetime(const StoredResponse& r);
// The current age at `now` (age calculation of the caching standard).
int64_t CurrentAge(const StoredResponse& r, int64_t now);

enum class Use {
  Fresh,       // used without asking the server
  Revalidate,  // asked again with its validators first
};
Use UseOf(const StoredResponse& r, int64_t now);

// True when a stale copy may stand in for an answer the server could not give
// (no connection, time-out, cut short, 5xx): not after no-cache or
// must-revalidate.
bool MayServeStale(const StoredResponse& r);

}  // namespace engine::io::http
