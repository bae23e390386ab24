#include "engine/io/download_cache.h"

#include <sys/mman.h>
#include <unistd.h>
#include <xxhash.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>

#include "cache_store.h"
#include "engine/io/files.h"
#include "engine/log.h"
#include "http_freshness.h"

namespace engine::io {
namespace {

std::mutex g_activeMutex;
std::shared_ptr<DownloadCache> g_active;

int64_t Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The body's hash as the store records it; nothing when it cannot be read.
std::optional<std::string> HashOf(const CachedFile& file) {
  uint64_t h = XXH3_64bits(nullptr, 0);
  if (file.size() > 0) {
    void* map = ::mmap(nullptr, static_cast<size_t>(file.size()), PROT_READ, MAP_PRIVATE, file.fd(), 0);
    if (map == MAP_FAILED) return std::nullopt;
    h = XXH3_64bits(map, static_cast<size_t>(file.size()));
    ::munmap(map, static_cast<size_t>(file.size()));
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return std::string(text);
}

http::StoredResponse StoredFrom(const WebResponse& r, int64_t requestTime, int64_t responseTime) {
  http::StoredResponse s;
  s.cacheControl = r.Header("cache-control");
  s.expires = r.Header("expires");
  s.date = r.Header("date");
  s.lastModified = r.Header("last-modified");
  s.age = r.Header("age");
  s.requestTime = requestTime;
  s.responseTime = responseTime;
  return s;
}

// A 304 renews the stored header values it carries (the caching standard's
// "freshening"); the others stay.
void Freshen(CacheEntry& entry, const WebResponse& notModified, int64_t requestTime, int64_t responseTime) {
  auto renew = [&](const char* name, std::string& into) {
    std::string value = notModified.Header(name);
    if (!value.empty()) into = std::move(value);
  };
  renew("etag", entry.etag);
  renew("cache-control", entry.stored.cacheControl);
  renew("expires", entry.stored.expires);
  renew("last-modified", entry.stored.lastModified);
  entry.stored.date = notModified.Header("date");
  entry.stored.age = notModified.Header("age");
  entry.stored.requestTime = requestTime;
  entry.stored.responseTime = responseTime;
}

// No usable answer came: no connection, a time-out, a transfer cut short, or
// a server error (5xx); not a refusal of the request (4xx).
bool ServerCouldNotAnswer(const WebResponse& r) {
  return !r.ok() && (r.responseCode < 400 || r.responseCode >= 500);
}

// An entity tag without its weak marker, for the weak comparison.
std::string_view Opaque(std::string_view tag) { return tag.substr(0, 2) == "W/" ? tag.substr(2) : tag; }

WebResponse Served(long code) {
  WebResponse r;
  r.responseCode = code;
  return r;
}

std::string TooLarge(size_t cap) { return "body larger than " + std::to_string(cap) + " bytes"; }

}  // namespace

// ---- CachedFile ----------------------------------------------------------

CachedFile::CachedFile(CachedFile&& other) noexcept : fd_(other.fd_), size_(other.size_) { other.fd_ = -1; }

CachedFile& CachedFile::operator=(CachedFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    size_ = other.size_;
    other.fd_ = -1;
  }
  return *this;
}

CachedFile::~CachedFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<std::vector<uint8_t>> CachedFile::ReadAll() const {
  std::vector<uint8_t> bytes(static_cast<size_t>(size_));
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pread(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    done += static_cast<size_t>(n);
  }
  return bytes;
}

// ---- DownloadCache -------------------------------------------------------

DownloadCache::DownloadCache(DownloadCacheSettings settings)
    : settings_(std::move(settings)), store_(std::make_unique<CacheStore>(settings_.folder, settings_.maxBytes)) {}

DownloadCache::~DownloadCache() = default;

void DownloadCache::SweepOnce() {
  std::call_once(swept_, [this] { store_->Sweep(); });
}

DownloadCacheStats DownloadCache::Stats() const {
  DownloadCacheStats s;
  s.entries = store_->entries();
  s.bytes = store_->bytes();
  s.hits = hits_;
  s.revalidations = revalidations_;
  s.misses = misses_;
  return s;
}

WebResponse DownloadCache::Get(const std::string& url, const WebRequestOptions& options) {
  CachedFetch fetched = Fetch(url, options);
  WebResponse response = std::move(fetched.response);
  if (!response.ok() || !fetched.file) return response;
  if (fetched.file->size() > options.maxBodyBytes) {
    response.error = TooLarge(options.maxBodyBytes);
    return response;
  }
  if (auto bytes = fetched.file->ReadAll()) {
    response.body = std::move(*bytes);
  } else {
    response.error = "cannot read the cached body";
  }
  return response;
}

CachedFetch DownloadCache::Fetch(const std::string& url, const WebRequestOptions& options) {
  if (!IsWebUrl(url)) {
    // A local file (file://) is read as it is, never kept.
    const WebTransfer direct;
    return {HttpGet(url, options, &direct), std::nullopt};
  }
  SweepOnce();
  return FetchOnce(url, options, true);
}

CachedFetch DownloadCache::FetchOnce(const std::string& url, const WebRequestOptions& options, bool mayRevalidate) {
  std::optional<CachedFile> stored;
  std::optional<CacheEntry> entry = mayRevalidate ? store_->Find(url, stored) : std::nullopt;
  if (entry && (stored->size() != entry->size || HashOf(*stored) != entry->hash)) {
    Log::Warning("download cache: the stored copy of " + url + " is damaged: it is fetched again");
    store_->Remove(url, entry->bodyFile);
    entry.reset();
    stored.reset();
  }
  if (entry && http::UseOf(entry->stored, Now()) == http::Use::Fresh) {
    ++hits_;
    store_->Touch(url);
    return {Served(200), std::move(stored)};
  }

  Result<std::unique_ptr<BodyWriter>> started = store_->StartBody();
  if (!started) return PastTheCache(url, options, started.Error());
  std::unique_ptr<BodyWriter> writer = std::move(*started);
  WebTransfer transfer;
  if (entry) {
    if (!entry->etag.empty()) transfer.requestHeaders.push_back("If-None-Match: " + entry->etag);
    if (!entry->stored.lastModified.empty()) {
      transfer.requestHeaders.push_back("If-Modified-Since: " + entry->stored.lastModified);
    }
  }
  transfer.onBody = [&writer](std::span<const uint8_t> bytes) { return writer->Write(bytes); };
  const int64_t requestTime = Now();
  WebResponse response = HttpGet(url, options, &transfer);
  const int64_t responseTime = Now();
  if (writer->failed()) return PastTheCache(url, options, "cannot write in the cache folder");

  if (response.responseCode == 304 && entry && response.ok()) {
    // A 304 naming another entity tag is not about the stored body.
    const std::string tag = response.Header("etag");
    if (!tag.empty() && !entry->etag.empty() && Opaque(tag) != Opaque(entry->etag)) {
      return FetchOnce(url, options, false);
    }
    ++revalidations_;
    Freshen(*entry, response, requestTime, responseTime);
    store_->Update(*entry);
    response.responseCode = 200;
    return {std::move(response), std::move(stored)};
  }
  if (ServerCouldNotAnswer(response) && entry && http::MayServeStale(entry->stored)) {
    ++hits_;
    Log::Warning("download cache: " + url + " cannot be fetched (" +
                 (response.error.empty() ? "HTTP " + std::to_string(response.responseCode) : response.error) +
                 "): the stored copy is used");
    store_->Touch(url);
    return {Served(200), std::move(stored)};
  }
  if (!response.ok() || response.responseCode == 304) {
    if (response.ok()) response.error = "HTTP 304 without a stored copy";
    // The server has no such body any more (4xx): the stored one is outdated.
    if (entry && response.responseCode >= 400 && response.responseCode < 500) store_->Remove(url, entry->bodyFile);
    return {std::move(response), std::nullopt};
  }

  ++misses_;
  CachedFetch out;
  out.response = std::move(response);
  const http::CacheDirectives directives = http::ParseCacheControl(out.response.Header("cache-control"));
  const bool storable = out.response.responseCode == 200 && !directives.noStore &&
                        out.response.Header("vary").find('*') == std::string::npos &&
                        writer->size() <= settings_.maxBytes;
  if (!storable) {
    if (entry) store_->Remove(url, entry->bodyFile);
    out.file = writer->Detach();
    return out;
  }
  CacheEntry fresh;
  fresh.url = url;
  fresh.etag = out.response.Header("etag");
  fresh.stored = StoredFrom(out.response, requestTime, responseTime);
  if (Status committed = store_->Commit(fresh, *writer, out.file); !committed) {
    Log::Warning("download cache: " + url + " is not stored: " + committed.Error());
  }
  if (!out.file) out.response.error = "cannot read the downloaded body";
  return out;
}

CachedFetch DownloadCache::PastTheCache(const std::string& url, const WebRequestOptions& options,
                                       const std::string& why) {
  Log::Warning("download cache: " + why + ": " + url + " is fetched without it");
  const WebTransfer direct;
  return {HttpGet(url, options, &direct), std::nullopt};
}

// ---- configuration -------------------------------------------------------

Status ConfigureDownloadCache(const DownloadCacheSettings& settings) {
  std::shared_ptr<DownloadCache> cache;
  Status usable;
  if (!settings.folder.empty()) {
    CacheStore probe(settings.folder, settings.maxBytes);
    usable = probe.Prepare();
    if (usable) cache = std::make_shared<DownloadCache>(settings);
  }
  std::lock_guard lock(g_activeMutex);
  g_active = std::move(cache);
  return usable;
}

std::shared_ptr<DownloadCache> ActiveDownloadCache() {
  std::lock_guard lock(g_activeMutex);
  return g_active;
}

}  // namespace engine::io
