// A real HTTP server on 127.0.0.1 that serves a folder and misbehaves on
// request, for driving the download paths through network faults.
//
//   http://127.0.0.1:PORT/<fault>/<victim>/<path inside the folder>
//
// The file whose name (last path step) is <victim> gets the fault; every
// other file is served whole, so one fault hits one step of a load. "*" as
// the victim faults every file. Faults:
//   ok        served whole
//   404, 500  that status, empty body
//   stall     the request is read, nothing is ever answered
//   drip      the full length is announced, then one byte every 250 ms
//   short     the full length is announced, half the body sent, then closed
//   reset     the request is read, the connection reset (RST, no answer)
//   loop      302 to the same URL, forever
// Each connection runs on its own thread; the destructor closes every socket
// and joins them. Plain POSIX sockets, so that every byte on the wire is
// the test's choice.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tavo::test {

class FaultServer {
 public:
  explicit FaultServer(std::filesystem::path root) : root_(std::move(root)) {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listen_, 64);
    socklen_t len = sizeof addr;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] { AcceptLoop(); });
  }

  ~FaultServer() {
    stopping_ = true;
    ::shutdown(listen_, SHUT_RDWR);
    ::close(listen_);
    acceptor_.join();
    std::vector<std::thread> threads;
    {
      std::lock_guard lock(mutex_);
      for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
      threads.swap(threads_);
    }
    for (std::thread& t : threads) t.join();
  }

  // The folder URL for `fault` on `victim`, ending in "/".
  std::string Url(const std::string& fault, const std::string& victim, const std::string& folder = {}) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + fault + "/" + victim + "/" + folder;
  }

  // Requests seen for files named `name`, faulted or not.
  int RequestsFor(const std::string& name) {
    std::lock_guard lock(mutex_);
    auto it = requests_.find(name);
    return it == requests_.end() ? 0 : it->second;
  }

 private:
  void AcceptLoop() {
    while (!stopping_) {
      const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) {
        if (stopping_) return;
        continue;
      }
      std::lock_guard lock(mutex_);
      open_.push_back(fd);
      threads_.emplace_back([this, fd] { Serve(fd); });
    }
  }

  // Reads up to the end of the request head; false when the peer went first.
  bool ReadRequest(int fd, std::string& target) {
    std::string head;
    char buf[2048];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return false;
      head.append(buf, static_cast<size_t>(n));
    }
    const size_t sp1 = head.find(' ');
    const size_t sp2 = head.find(' ', sp1 + 1);
    if (sp1 == std::string::npos || sp2 == std::string::npos) return false;
    target = head.substr(sp1 + 1, sp2 - sp1 - 1);
    return true;
  }

  static void Send(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }

  // Waits until the peer closes or the server stops; false then.
  bool Wait(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!stopping_ && std::chrono::steady_clock::now() < until) {
      if (::poll(&p, 1, 20) > 0) {
        char c;
        if (::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) <= 0) return false;
      }
    }
    return !stopping_;
  }

  static std::string Head(const std::string& status, size_t length, const std::string& extra = {}) {
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(length) + "\r\n" + extra +
           "Connection: close\r\n\r\n";
  }

  void Serve(int fd) {
    std::string target;
    if (ReadRequest(fd, target)) Answer(fd, target);
    std::lock_guard lock(mutex_);
    for (auto it = open_.begin(); it != open_.end(); ++it) {
      if (*it == fd) {
        open_.erase(it);
        break;
      }
    }
    ::close(fd);
  }

  void Answer(int fd, const std::string& target) {
    // "/<fault>/<victim>/<path>"
    const size_t a = target.find('/', 1);
    const size_t b = a == std::string::npos ? a : target.find('/', a + 1);
    if (b == std::string::npos) {
      Send(fd, Head("400 Bad Request", 0));
      return;
    }
    const std::string fault = target.substr(1, a - 1);
    const std::string victim = target.substr(a + 1, b - a - 1);
    const std::string path = target.substr(b + 1);
    const std::string name = std::filesystem::path(path).filename().string();
    {
      std::lock_guard lock(mutex_);
      ++requests_[name];
    }
    std::string body;
    std::ifstream in(root_ / path, std::ios::binary);
    const bool found = path.find("..") == std::string::npos && in;
    if (found) body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const std::string effective = (victim == "*" || victim == name) ? fault : "ok";
    if (effective == "404" || (!found && effective == "ok")) {
      Send(fd, Head("404 Not Found", 0));
    } else if (effective == "500") {
      Send(fd, Head("500 Internal Server Error", 0));
    } else if (effective == "stall") {
      Wait(fd, 120000);
    } else if (effective == "drip") {
      Send(fd, Head("200 OK", body.size()));
      for (char c : body) {
        Send(fd, std::string(1, c));
        if (!Wait(fd, 250)) return;
      }
    } else if (effective == "short") {
      Send(fd, Head("200 OK", body.size()) + body.substr(0, body.size() / 2));
    } else if (effective == "reset") {
      linger l{1, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    } else if (effective == "loop") {
      Send(fd, Head("302 Found", 0, "Location: " + target + "\r\n"));
    } else {
      Send(fd, Head("200 OK", body.size()) + body);
    }
  }

  std::filesystem::path root_;
  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  std::mutex mutex_;  // guards the three below
  std::vector<std::thread> threads_;
  std::vector<int> open_;
  std::map<std::string, int> requests_;
};

}  // namespace tavo::test
