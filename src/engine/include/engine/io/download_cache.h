// The download cache: web GETs answered from a folder on disk, as a private
// HTTP client cache does it.
//
// Each entry is keyed by the URL asked for and holds the final answer's body
// (after redirects) with its validators (ETag, Last-Modified), Cache-Control,
// Expires, Date and Age, and a hash of the body checked whenever the body is
// used. A fresh entry is used without a request; a stale one is asked for
// again with If-None-Match / If-Modified-Since, and a 304 keeps it; a
// no-store answer is never stored; a changed body replaces the entry. When the
// server cannot answer (no connection, time-out, cut short, 5xx), a stale
// entry is used with one warning naming the URL (unless its answer said
// no-cache or must-revalidate).
//
// The folder is bounded (least recently used entries go first) and safe
// against crashes and against other processes using it: bodies are written
// to a temporary file and renamed, entries change under a file lock, and a
// body whose hash does not match is deleted and fetched again.
//
// Configured on the main thread; used from workers.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/io/web_request.h"
#include "engine/status.h"

namespace engine::io {

class CacheStore;

struct DownloadCacheSettings {
  std::string folder;  // empty: no cache
  uint64_t maxBytes = uint64_t{256} << 20;
};

struct DownloadCacheStats {
  uint64_t entries = 0;  // in the folder, when this process last looked
  uint64_t bytes = 0;    // bodies of those entries
  uint64_t hits = 0;     // used without asking the server, or when the server could not answer
  uint64_t revalidations = 0;  // asked again and kept (304)
  uint64_t misses = 0;         // the body downloaded
};

// A body, open for reading: it stays readable through the descriptor when
// the entry is replaced or evicted meanwhile. Move-only.
class CachedFile {
 public:
  CachedFile() = default;
  CachedFile(int fd, uint64_t size) : fd_(fd), size_(size) {}
  CachedFile(CachedFile&& other) noexcept;
  CachedFile& operator=(CachedFile&& other) noexcept;
  CachedFile(const CachedFile&) = delete;
  CachedFile& operator=(const CachedFile&) = delete;
  ~CachedFile();

  int fd() const { return fd_; }
  uint64_t size() const { return size_; }
  // The whole body, read from the descriptor; nothing on a read error.
  std::optional<std::vector<uint8_t>> ReadAll() const;

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
};

// The outcome of a GET through the cache: `response` carries the status
// (200 whenever a body is there, also when it came from the cache), the
// error and the header fields; the body is in `file`, or, when the folder
// could not take it, in `response.body`.
struct CachedFetch {
  WebResponse response;
  std::optional<CachedFile> file;
};

class DownloadCache {
 public:
  explicit DownloadCache(DownloadCacheSettings settings);
  ~DownloadCache();

  const DownloadCacheSettings& settings() const { return settings_; }

  // A GET of a web URL through the cache, the body as an open file (a
  // file:// URL is read as it is, into the response). Any thread; blocks.
  CachedFetch Fetch(const std::string& url, const WebRequestOptions& options);
  // The same, the body read into the response (as HttpGet gives it).
  WebResponse Get(const std::string& url, const WebRequestOptions& options);

  DownloadCacheStats Stats() const;

 private:
  CachedFetch FetchOnce(const std::string& url, const WebRequestOptions& options, bool mayRevalidate);
  void SweepOnce();
  // A GET that leaves the cache aside (the folder cannot take the body), with
  // a warning saying why.
  static CachedFetch PastTheCache(const std::string& url, const WebRequestOptions& options, const std::string& why);

  DownloadCacheSettings settings_;
  std::unique_ptr<CacheStore> store_;
  std::once_flag swept_;
  std::atomic<uint64_t> hits_{0};
  std::atomic<uint64_t> revalidations_{0};
  std::atomic<uint64_t> misses_{0};
};

// Turns the cache on (a folder, created when missing) or off (an empty
// folder) for the requests started from now on. Fails, with the reason, when
// the folder cannot be made or used: the cache is then off. Main thread.
Status ConfigureDownloadCache(const DownloadCacheSettings& settings);
// The cache in use, or nullptr. Any thread.
std::shared_ptr<DownloadCache> ActiveDownloadCache();

}  // namespace engine::io
