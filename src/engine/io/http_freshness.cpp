#include "http_freshness.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string>

namespace engine::io::http {
namespace {

constexpr int64_t kMaxHeuristicLifetime = 24 * 60 * 60;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool NameIs(std::string_view name, std::string_view expected) {
  return name.size() == expected.size() &&
         std::equal(name.begin(), name.end(), expected.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == b;
         });
}

// Delta-seconds: digits only; a value past the range is taken as the largest
// (as the caching standard asks).
std::optional<int64_t> DeltaSeconds(std::string_view v) {
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
  if (v.empty() || !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  int64_t out = 0;
  auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
  if (ec == std::errc::result_out_of_range) return int64_t{2147483648};
  if (ec != std::errc() || ptr != v.data() + v.size()) return std::nullopt;
  return out;
}

}  // namespace

CacheDirectives ParseCacheControl(std::string_view value) {
  CacheDirectives d;
  bool inQuotes = false;
  size_t start = 0;
  for (size_t i = 0; i <= value.size(); ++i) {
    if (i < value.size()) {
      if (value[i] == '"') inQuotes = !inQuotes;
      if (inQuotes || value[i] != ',') continue;
    }
    const std::string_view item = Trim(value.substr(start, i - start));
    start = i + 1;
    const size_t eq = item.find('=');
    const std::string_view name = Trim(item.substr(0, eq));
    const std::string_view arg = eq == std::string_view::npos ? std::string_view() : Trim(item.substr(eq + 1));
    if (NameIs(name, "no-store")) {
      d.noStore = true;
    } else if (NameIs(name, "no-cache")) {
      d.noCache = true;
    } else if (NameIs(name, "must-revalidate")) {
      d.mustRevalidate = true;
    } else if (NameIs(name, "max-age")) {
      // Conflicting values: the most restrictive one.
      if (auto seconds = DeltaSeconds(arg)) d.maxAge = d.maxAge ? std::min(*d.maxAge, *seconds) : *seconds;
    }
  }
  return d;
}

std::optional<int64_t> ParseHttpDate(std::string_view value) {
  const std::string text(Trim(value));
  if (text.empty()) return std::nullopt;
  const time_t t = curl_getdate(text.c_str(), nullptr);
  if (t == -1) return std::nullopt;
  return static_cast<int64_t>(t);
}

int64_t FreshnessLifetime(const StoredResponse& r) {
  const CacheDirectives d = ParseCacheControl(r.cacheControl);
  if (d.maxAge) return *d.maxAge;
  const int64_t date = ParseHttpDate(r.date).value_or(r.responseTime);
  if (!Trim(r.expires).empty()) {
    const auto expires = ParseHttpDate(r.expires);
    return expires ? std::max<int64_t>(0, *expires - date) : 0;
  }
  if (const auto lastModified = ParseHttpDate(r.lastModified)) {
    return std::clamp<int64_t>((date - *lastModified) / 10, 0, kMaxHeuristicLifetime);
  }
  return 0;
}

int64_t CurrentAge(const StoredResponse& r, int64_t now) {
  const int64_t date = ParseHttpDate(r.date).value_or(r.responseTime);
  const int64_t apparentAge = std::max<int64_t>(0, r.responseTime - date);
  const int64_t responseDelay = std::max<int64_t>(0, r.responseTime - r.requestTime);
  const int64_t correctedAgeValue = DeltaSeconds(Trim(r.age)).value_or(0) + responseDelay;
  const int64_t correctedInitialAge = std::max(apparentAge, correctedAgeValue);
  const int64_t residentTime = std::max<int64_t>(0, now - r.responseTime);
  return correctedInitialAge + residentTime;
}

Use UseOf(const StoredResponse& r, int64_t now) {
  if (ParseCacheControl(r.cacheControl).noCache) return Use::Revalidate;
  return FreshnessLifetime(r) > CurrentAge(r, now) ? Use::Fresh : Use::Revalidate;
}

bool MayServeStale(const StoredResponse& r) {
  const CacheDirectives d = ParseCacheControl(r.cacheControl);
  return !d.noCache && !d.mustRevalidate;
}

}  // namespace engine::io::http
