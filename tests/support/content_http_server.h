// A real HTTP server on 127.0.0.1 (cpp-httplib) for the download cache: it
// serves files of a folder and bodies put in by the test, each with an ETag
// (a hash of the body) and a Last-Modified, answers If-None-Match and
// If-Modified-Since with 304, and records every request it answered. Options:
// a Cache-Control value for every answer, a delay before each answer,
// paths whose body drips slowly, and bodies cut short. Started in the constructor, stopped by Stop()
// or the destructor.
#pragma once

#include <httplib.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace tavo::test {

class ContentHttpServer {
 public:
  struct Resource {
    std::string body;
    std::string cacheControl;  // empty: the server's own
    std::string redirectTo;    // a 302 to this path instead of a body
    int status = 200;
    bool noValidators = false;
    bool cutShort = false;  // half the body, then the connection drops
  };
  struct Answered {
    std::string path;
    bool conditional = false;
    int status = 0;
    size_t bytes = 0;  // status line, header fields and body
  };

  explicit ContentHttpServer(std::string root = {}, std::string cacheControl = {}, int latencyMs = 0)
      : root_(std::move(root)), cache_control_(std::move(cacheControl)), latency_ms_(latencyMs) {
    server_.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) { Answer(req, res); });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~ContentHttpServer() { Stop(); }
  ContentHttpServer(const ContentHttpServer&) = delete;
  ContentHttpServer& operator=(const ContentHttpServer&) = delete;

  void Stop() {
    if (!thread_.joinable()) return;
    server_.stop();
    thread_.join();
  }

  int port() const { return port_; }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  void Put(const std::string& path, Resource resource) {
    std::lock_guard lock(mutex_);
    resources_[path] = std::move(resource);
  }
  void SetCacheControl(std::string value) {
    std::lock_guard lock(mutex_);
    cache_control_ = std::move(value);
  }
  // Bodies of these paths are sent 1 KiB at a time, 20 ms apart.
  void DripPath(const std::string& path) {
    std::lock_guard lock(mutex_);
    drip_.insert(path);
  }
  // Called with each request once it is answered (on a server thread).
  void OnAnswered(std::function<void(const Answered&)> f) {
    std::lock_guard lock(mutex_);
    on_answered_ = std::move(f);
  }

  std::vector<Answered> Log() const {
    std::lock_guard lock(mutex_);
    return log_;
  }
  void ClearLog() {
    std::lock_guard lock(mutex_);
    log_.clear();
  }

 private:
  static std::string HttpDate(std::time_t t) {
    char text[64];
    std::tm tm{};
    gmtime_r(&t, &tm);
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &tm);
    return text;
  }

  std::optional<std::pair<std::string, std::time_t>> FileBody(const std::string& path) const {
    if (root_.empty() || path.find("..") != std::string::npos) return std::nullopt;
    const std::filesystem::path file = std::filesystem::path(root_) / path.substr(1);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    struct stat st {};
    ::stat(file.c_str(), &st);
    return std::make_pair(bytes.str(), st.st_mtime);
  }

  void Answer(const httplib::Request& req, httplib::Response& res) {
    if (latency_ms_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(latency_ms_));
    Resource resource;
    std::time_t modified = 1700000000;
    std::string cacheControl;
    bool found = false;
    bool drip = false;
    {
      std::lock_guard lock(mutex_);
      cacheControl = cache_control_;
      drip = drip_.count(req.path) != 0;
      if (auto it = resources_.find(req.path); it != resources_.end()) {
        resource = it->second;
        found = true;
      }
    }
    if (!found) {
      if (auto file = FileBody(req.path)) {
        resource.body = std::move(file->first);
        modified = file->second;
        found = true;
      }
    }
    const bool conditional = req.has_header("If-None-Match") || req.has_header("If-Modified-Since");
    size_t bodyBytes = 0;
    if (!found) {
      res.status = 404;
    } else if (!resource.redirectTo.empty()) {
      res.set_redirect(resource.redirectTo);
    } else {
      if (!resource.cacheControl.empty()) cacheControl = resource.cacheControl;
      if (!cacheControl.empty()) res.set_header("Cache-Control", cacheControl);
      const std::string etag = "\"" + std::to_string(std::hash<std::string>{}(resource.body)) + "\"";
      const std::string lastModified = HttpDate(modified);
      if (!resource.noValidators) {
        res.set_header("ETag", etag);
        res.set_header("Last-Modified", lastModified);
      }
      const bool unchanged = !resource.noValidators && resource.status == 200 &&
                             (req.has_header("If-None-Match") ? req.get_header_value("If-None-Match") == etag
                                                              : req.get_header_value("If-Modified-Since") ==
                                                                    lastModified);
      if (unchanged) {
        res.status = 304;
      } else {
        res.status = resource.status;
        bodyBytes = resource.body.size();
        if (resource.cutShort) {
          auto body = std::make_shared<std::string>(std::move(resource.body));
          res.set_content_provider(body->size(), "application/octet-stream",
                                   [body](size_t offset, size_t, httplib::DataSink& sink) {
                                     if (offset != 0) return false;
                                     sink.write(body->data(), body->size() / 2);
                                     return true;
                                   });
        } else if (drip) {
          auto body = std::make_shared<std::string>(std::move(resource.body));
          res.set_content_provider(body->size(), "application/octet-stream",
                                   [body](size_t offset, size_t, httplib::DataSink& sink) {
                                     const size_t n = std::min<size_t>(1024, body->size() - offset);
                                     std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                     return sink.write(body->data() + offset, n);
                                   });
        } else {
          res.set_content(resource.body, "application/octet-stream");
        }
      }
    }
    Answered a{req.path, conditional, res.status, 0};
    a.bytes = 17 + bodyBytes;
    for (const auto& [name, value] : res.headers) a.bytes += name.size() + value.size() + 4;
    std::function<void(const Answered&)> notify;
    {
      std::lock_guard lock(mutex_);
      log_.push_back(a);
      notify = on_answered_;
    }
    if (notify) notify(a);
  }

  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::string root_;
  mutable std::mutex mutex_;
  std::string cache_control_;
  int latency_ms_ = 0;
  std::map<std::string, Resource> resources_;
  std::set<std::string> drip_;
  std::vector<Answered> log_;
  std::function<void(const Answered&)> on_answered_;
};

}  // namespace tavo::test
