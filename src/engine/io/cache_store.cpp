#include "cache_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/io/files.h"

namespace engine::io {
namespace {

namespace fs = std::filesystem;

constexpr const char* kLockFile = "lock";
constexpr const char* kRecordSuffix = ".meta";
constexpr const char* kBodySuffix = ".body";
constexpr const char* kTempPrefix = "tmp.";

std::string Hex64(uint64_t v) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
  return text;
}

bool EndsWith(const std::string& s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool StartsWith(const std::string& s, std::string_view prefix) { return s.rfind(prefix, 0) == 0; }

int LockFd(int fd, int operation) {
  int rc;
  do {
    rc = ::flock(fd, operation);
  } while (rc != 0 && errno == EINTR);
  return rc;
}

// The folder lock for one operation. Each holder opens the lock file itself:
// flock locks belong to an open file, so threads of one process exclude each
// other as processes do.
class FolderLock {
 public:
  FolderLock(const std::string& path, bool exclusive) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ >= 0 && LockFd(fd_, exclusive ? LOCK_EX : LOCK_SH) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);  // releases the lock
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// A new temporary file of the folder, locked by this process while it lives.
Result<int> CreateTemp(const std::string& folder, std::string& path) {
  static std::atomic<uint64_t> counter{0};
  for (int attempt = 0; attempt < 8; ++attempt) {
    path = folder + "/" + kTempPrefix + std::to_string(::getpid()) + "." + std::to_string(++counter);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      LockFd(fd, LOCK_EX);
      return fd;
    }
    if (errno != EEXIST) break;
  }
  return Failure{std::string("cannot write in the cache folder: ") + std::strerror(errno)};
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// A name no other body has had: the URL's key, then a tag from the process,
// the time and a counter.
std::string NewBodyName(const std::string& key) {
  static std::atomic<uint64_t> counter{0};
  const uint64_t parts[3] = {static_cast<uint64_t>(::getpid()),
                             static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()),
                             ++counter};
  return key + "." + Hex64(XXH3_64bits(parts, sizeof parts)) + kBodySuffix;
}

}  // namespace

// ---- BodyWriter ----------------------------------------------------------

struct BodyWriter::HashState {
  XXH3_state_t* state = XXH3_createState();
  HashState() { XXH3_64bits_reset(state); }
  ~HashState() { XXH3_freeState(state); }
};

BodyWriter::~BodyWriter() {
  if (fd_ >= 0) ::close(fd_);
  if (!path_.empty()) ::unlink(path_.c_str());
}

bool BodyWriter::Write(std::span<const uint8_t> bytes) {
  if (failed_ || !WriteAll(fd_, bytes.data(), bytes.size())) {
    failed_ = true;
    return false;
  }
  XXH3_64bits_update(hash_->state, bytes.data(), bytes.size());
  size_ += bytes.size();
  return true;
}

std::string BodyWriter::Hash() const { return Hex64(XXH3_64bits_digest(hash_->state)); }

std::optional<CachedFile> BodyWriter::Detach() {
  if (failed_ || fd_ < 0) return std::nullopt;
  if (!path_.empty()) ::unlink(path_.c_str());
  path_.clear();
  CachedFile file(fd_, size_);
  fd_ = -1;
  return file;
}

// ---- CacheStore ----------------------------------------------------------

CacheStore::CacheStore(std::string folder, uint64_t maxBytes) : folder_(std::move(folder)), max_bytes_(maxBytes) {
  while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
}

Status CacheStore::Prepare() const {
  std::error_code ec;
  fs::create_directories(folder_, ec);
  if (ec) return Failure{"cannot make the cache folder " + folder_ + ": " + ec.message()};
  FolderLock lock(PathOf(kLockFile), false);
  if (!lock.held()) return Failure{"cannot lock the cache folder " + folder_ + ": " + std::strerror(errno)};
  return {};
}

std::string CacheStore::KeyOf(const std::string& url) const {
  const XXH128_hash_t h = XXH3_128bits(url.data(), url.size());
  return Hex64(h.high64) + Hex64(h.low64);
}

std::optional<CacheEntry> CacheStore::ReadRecord(const std::string& key) const {
  auto text = ReadAllText(PathOf(key + kRecordSuffix));
  if (!text) return std::nullopt;
  try {
    const nlohmann::json j = nlohmann::json::parse(*text);
    CacheEntry e;
    e.url = j.at("url").get<std::string>();
    e.bodyFile = j.at("body").get<std::string>();
    e.size = j.at("size").get<uint64_t>();
    e.hash = j.at("hash").get<std::string>();
    e.etag = j.value("etag", "");
    e.stored.lastModified = j.value("lastModified", "");
    e.stored.cacheControl = j.value("cacheControl", "");
    e.stored.expires = j.value("expires", "");
    e.stored.date = j.value("date", "");
    e.stored.age = j.value("age", "");
    e.stored.requestTime = j.value("requestTime", int64_t{0});
    e.stored.responseTime = j.value("responseTime", int64_t{0});
    // The body must be this entry's own file of the folder.
    if (!StartsWith(e.bodyFile, key + ".") || !EndsWith(e.bodyFile, kBodySuffix) ||
        e.bodyFile.find('/') != std::string::npos) {
      return std::nullopt;
    }
    return e;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

Status CacheStore::WriteRecord(const CacheEntry& e) const {
  const nlohmann::json j = {{"url", e.url},
                            {"body", e.bodyFile},
                            {"size", e.size},
                            {"hash", e.hash},
                            {"etag", e.etag},
                            {"lastModified", e.stored.lastModified},
                            {"cacheControl", e.stored.cacheControl},
                            {"expires", e.stored.expires},
                            {"date", e.stored.date},
                            {"age", e.stored.age},
                            {"requestTime", e.stored.requestTime},
                            {"responseTime", e.stored.responseTime}};
  const std::string text = j.dump();
  std::string temp;
  const Result<int> created = CreateTemp(folder_, temp);
  if (!created) return created.ToStatus();
  const int fd = *created;
  const bool written = WriteAll(fd, reinterpret_cast<const uint8_t*>(text.data()), text.size()) &&
                       ::fdatasync(fd) == 0;
  ::close(fd);
  if (!written || ::rename(temp.c_str(), PathOf(KeyOf(e.url) + kRecordSuffix).c_str()) != 0) {
    const Failure failed{std::string("cannot write a cache record: ") + std::strerror(errno)};
    ::unlink(temp.c_str());
    return failed;
  }
  return {};
}

std::optional<CacheEntry> CacheStore::Find(const std::string& url, std::optional<CachedFile>& body) const {
  FolderLock lock(PathOf(kLockFile), false);
  if (!lock.held()) return std::nullopt;
  std::optional<CacheEntry> entry = ReadRecord(KeyOf(url));
  if (!entry || entry->url != url) return std::nullopt;
  const int fd = ::open(PathOf(entry->bodyFile).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  const uint64_t size = ::fstat(fd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
  body.emplace(fd, size);
  return entry;
}

void CacheStore::Touch(const std::string& url) const {
  ::utimensat(AT_FDCWD, PathOf(KeyOf(url) + kRecordSuffix).c_str(), nullptr, 0);
}

void CacheStore::Update(const CacheEntry& entry) const {
  FolderLock lock(PathOf(kLockFile), true);
  if (!lock.held()) return;
  const std::optional<CacheEntry> current = ReadRecord(KeyOf(entry.url));
  if (!current || current->bodyFile != entry.bodyFile) return;  // replaced meanwhile
  // A record that cannot be written leaves the old one in place.
  static_cast<void>(WriteRecord(entry));
}

void CacheStore::Remove(const std::string& url, const std::string& bodyFile) const {
  FolderLock lock(PathOf(kLockFile), true);
  if (!lock.held()) return;
  const std::string key = KeyOf(url);
  const std::optional<CacheEntry> current = ReadRecord(key);
  if (current && !bodyFile.empty() && current->bodyFile != bodyFile) return;
  ::unlink(PathOf(key + kRecordSuffix).c_str());
  if (current) ::unlink(PathOf(current->bodyFile).c_str());
  Tidy(false, "");
}

Result<std::unique_ptr<BodyWriter>> CacheStore::StartBody() const {
  std::unique_ptr<BodyWriter> writer(new BodyWriter());
  const Result<int> created = CreateTemp(folder_, writer->path_);
  if (!created) {
    writer->path_.clear();
    return created.ToStatus();
  }
  writer->fd_ = *created;
  writer->hash_ = std::make_unique<BodyWriter::HashState>();
  return writer;
}

Status CacheStore::Commit(CacheEntry& entry, BodyWriter& writer, std::optional<CachedFile>& body) const {
  if (writer.failed_ || ::fdatasync(writer.fd_) != 0) {
    const Failure failed{std::string("cannot write the body: ") + std::strerror(errno)};
    body = writer.Detach();
    return failed;
  }
  FolderLock lock(PathOf(kLockFile), true);
  if (!lock.held()) {
    const Failure failed{std::string("cannot lock the cache folder: ") + std::strerror(errno)};
    body = writer.Detach();
    return failed;
  }
  const std::string key = KeyOf(entry.url);
  entry.bodyFile = NewBodyName(key);
  entry.size = writer.size();
  entry.hash = writer.Hash();
  if (::rename(writer.path_.c_str(), PathOf(entry.bodyFile).c_str()) != 0) {
    const Failure failed{std::string("cannot name the body: ") + std::strerror(errno)};
    body = writer.Detach();
    return failed;
  }
  writer.path_ = PathOf(entry.bodyFile);  // removed again if the record cannot be written
  const std::optional<CacheEntry> old = ReadRecord(key);
  if (Status recorded = WriteRecord(entry); !recorded) {
    body = writer.Detach();
    return recorded;
  }
  writer.path_.clear();
  if (old && old->bodyFile != entry.bodyFile) ::unlink(PathOf(old->bodyFile).c_str());
  body = writer.Detach();
  Tidy(false, key);
  return {};
}

void CacheStore::Sweep() const {
  FolderLock lock(PathOf(kLockFile), true);
  if (lock.held()) Tidy(true, "");
}

void CacheStore::Tidy(bool sweep, const std::string& keep) const {
  struct Item {
    fs::file_time_type used;
    uint64_t bytes = 0;
    bool hasRecord = false;
    std::vector<std::string> bodies;
  };
  std::map<std::string, Item> items;
  std::vector<std::string> temps;
  std::error_code ec;
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (StartsWith(name, kTempPrefix)) {
      temps.push_back(name);
    } else if (EndsWith(name, kRecordSuffix)) {
      Item& item = items[name.substr(0, name.size() - std::strlen(kRecordSuffix))];
      item.hasRecord = true;
      std::error_code timeError;
      item.used = it->last_write_time(timeError);
    } else if (EndsWith(name, kBodySuffix) && name.find('.') != std::string::npos) {
      Item& item = items[name.substr(0, name.find('.'))];
      std::error_code sizeError;
      const uintmax_t size = it->file_size(sizeError);
      item.bytes += sizeError ? 0 : size;
      item.bodies.push_back(name);
    }
  }
  if (sweep) {
    // A temporary file whose lock can be taken has no writer any more.
    for (const std::string& name : temps) {
      const int fd = ::open(PathOf(name).c_str(), O_RDWR | O_CLOEXEC);
      if (fd < 0) continue;
      if (LockFd(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(PathOf(name).c_str());
      ::close(fd);
    }
    for (auto it = items.begin(); it != items.end();) {
      Item& item = it->second;
      const std::optional<CacheEntry> record = item.hasRecord ? ReadRecord(it->first) : std::nullopt;
      for (auto body = item.bodies.begin(); body != item.bodies.end();) {
        if (record && *body == record->bodyFile) {
          ++body;
          continue;
        }
        std::error_code sizeError;
        const uintmax_t size = fs::file_size(PathOf(*body), sizeError);
        item.bytes -= sizeError ? 0 : std::min<uint64_t>(item.bytes, size);
        ::unlink(PathOf(*body).c_str());
        body = item.bodies.erase(body);
      }
      if (!record || item.bodies.empty()) {
        ::unlink(PathOf(it->first + kRecordSuffix).c_str());
        for (const std::string& body : item.bodies) ::unlink(PathOf(body).c_str());
        it = items.erase(it);
      } else {
        ++it;
      }
    }
  }
  std::vector<std::pair<fs::file_time_type, std::string>> order;
  uint64_t total = 0;
  for (const auto& [key, item] : items) {
    if (!item.hasRecord) continue;
    total += item.bytes;
    if (key != keep) order.emplace_back(item.used, key);
  }
  std::sort(order.begin(), order.end());
  uint64_t entries = order.size() + (items.count(keep) != 0 && items[keep].hasRecord ? 1 : 0);
  for (const auto& [used, key] : order) {
    if (total <= max_bytes_) break;
    const Item& item = items[key];
    ::unlink(PathOf(key + kRecordSuffix).c_str());
    for (const std::string& body : item.bodies) ::unlink(PathOf(body).c_str());
    total -= item.bytes;
    --entries;
  }
  entries_ = entries;
  bytes_ = total;
}

}  // namespace engine::io
