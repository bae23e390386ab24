// A real HTTP server on 127.0.0.1 for web request tests (cpp-httplib), with
// the routes the tests need. Started in the constructor, stopped in the
// destructor.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace engine::test {

class LocalHttpServer {
 public:
  LocalHttpServer() {
    server_.Get("/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
    server_.Get("/bytes", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(served.begin(), served.end()), "application/octet-stream");
    });
    server_.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
      // Sends nothing until released (or for 10 s at most).
      for (int i = 0; i < 1000 && !release_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      res.set_content("late", "text/plain");
    });
    server_.Get("/short", [](const httplib::Request&, httplib::Response& res) {
      // Declares 1000 bytes, sends 500, then drops the connection.
      res.set_content_provider(1000, "application/octet-stream",
                               [](size_t offset, size_t, httplib::DataSink& sink) {
                                 if (offset != 0) return false;
                                 const std::string half(500, 'x');
                                 sink.write(half.data(), half.size());
                                 return true;
                               });
    });
    server_.Get("/big", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(4096, 'b'), "application/octet-stream");
    });
    server_.Get("/big-chunked", [](const httplib::Request&, httplib::Response& res) {
      // No length announced: the cap is met while bytes arrive.
      res.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
        if (offset >= 4096) {
          sink.done();
          return true;
        }
        const std::string chunk(512, 'c');
        sink.write(chunk.data(), chunk.size());
        return true;
      });
    });
    server_.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
    server_.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("file:///etc/hostname");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~LocalHttpServer() {
    release_ = true;
    server_.stop();
    thread_.join();
  }

  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  // The body of "/bytes".
  std::vector<uint8_t> served;

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<bool> release_{false};
};

}  // namespace engine::test
