// The download cache's folder: one entry per URL, as two files.
//
//   <key>.meta         the entry's record (JSON): URL, body file, size, hash,
//                      the kept header values and times
//   <key>.<tag>.body   the body, never changed once named (a new body gets a
//                      new tag, so a reader holding the old one keeps it)
//   tmp.<pid>.<n>      a body or record being written, locked by its writer
//   lock               the folder lock (flock): shared to read an entry,
//                      exclusive to change, evict or sweep
//
// <key> is a hash of the URL. An entry exists once its record is renamed
// into place, which happens after its body is complete and named: a process
// killed at any point leaves the old entry or none, plus leftovers the next
// sweep removes. The least recently used entry (the record's modification
// time, renewed on each use) is evicted first. Any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "engine/io/download_cache.h"
#include "http_freshness.h"

namespace engine::io {

struct CacheEntry {
  std::string url;
  std::string bodyFile;  // name inside the folder
  uint64_t size = 0;
  std::string hash;  // XXH3-64 of the body, 16 hex digits
  std::string etag;
  http::StoredResponse stored;  // Last-Modified and the freshness inputs
};

// A body being written to a temporary file of the folder, hashed as it
// grows. Removed when dropped without being committed.
class BodyWriter {
 public:
  ~BodyWriter();
  bool Write(std::span<const uint8_t> bytes);
  uint64_t size() const { return size_; }
  // True once a write failed (a full disk): the body is incomplete.
  bool failed() const { return failed_; }
  std::string Hash() const;
  // The written body, open for reading, without an entry (the temporary
  // file is removed, the descriptor stays readable).
  std::optional<CachedFile> Detach();

 private:
  friend class CacheStore;
  BodyWriter() = default;
  std::string path_;
  int fd_ = -1;
  uint64_t size_ = 0;
  struct HashState;
  std::unique_ptr<HashState> hash_;
  bool failed_ = false;
};

class CacheStore {
 public:
  CacheStore(std::string folder, uint64_t maxBytes);

  // Makes the folder and its lock file, or fails with the reason.
  Status Prepare() const;

  // The entry of `url` with its body opened into `body`; nothing when there
  // is none (or its record or body cannot be read).
  std::optional<CacheEntry> Find(const std::string& url, std::optional<CachedFile>& body) const;
  // Marks the entry as just used (for eviction order).
  void Touch(const std::string& url) const;
  // Replaces the entry's record, if it still has the body `entry` names.
  void Update(const CacheEntry& entry) const;
  // Removes the entry of `url` if its body is still `bodyFile` (empty: any).
  void Remove(const std::string& url, const std::string& bodyFile) const;

  Result<std::unique_ptr<BodyWriter>> StartBody() const;
  // Names the body and makes `entry` (its body fields are filled here) the
  // entry of its URL, then evicts down to the size limit, this entry last.
  // The body stays open in `body`. Fails when it cannot be stored (then the
  // body is still handed back, uncommitted, in `body`).
  Status Commit(CacheEntry& entry, BodyWriter& writer, std::optional<CachedFile>& body) const;

  // Removes what a killed writer left (temporary files, bodies without a
  // record, records without a body) and evicts down to the limit.
  void Sweep() const;

  uint64_t entries() const { return entries_; }
  uint64_t bytes() const { return bytes_; }

 private:
  std::string KeyOf(const std::string& url) const;
  std::string PathOf(const std::string& name) const { return folder_ + "/" + name; }
  Status WriteRecord(const CacheEntry& entry) const;
  std::optional<CacheEntry> ReadRecord(const std::string& key) const;
  // Under the exclusive lock: drops leftovers when `sweep`, evicts the least
  // recently used entries but `keep` down to the limit, counts what stays.
  void Tidy(bool sweep, const std::string& keep) const;

  std::string folder_;
  uint64_t max_bytes_;
  mutable std::atomic<uint64_t> entries_{0};
  mutable std::atomic<uint64_t> bytes_{0};
};

}  // namespace engine::io
