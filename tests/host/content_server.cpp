// A real HTTP server on 127.0.0.1 for the host tests and benchmarks of the
// download cache: serves a folder with validators and conditional answers
// (support/content_http_server.h).
//
//   tavo_content_server --root DIR [--cache-control VALUE] [--latency-ms N] [--drip PATH]...
//
// Prints "port N" once listening, then one JSON line per answered request
// ({"path", "conditional", "status", "bytes"}), and stops when stdin closes.
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include "support/content_http_server.h"

int main(int argc, char** argv) {
  std::string root;
  std::string cacheControl;
  int latencyMs = 0;
  std::vector<std::string> drip;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--root") {
      root = argv[i + 1];
    } else if (a == "--cache-control") {
      cacheControl = argv[i + 1];
    } else if (a == "--latency-ms") {
      latencyMs = std::stoi(argv[i + 1]);
    } else if (a == "--drip") {
      drip.emplace_back(argv[i + 1]);
    } else {
      std::fprintf(stderr, "unknown argument %s\n", a.c_str());
      return 2;
    }
  }
  if (root.empty()) {
    std::fprintf(stderr, "usage: tavo_content_server --root DIR [--cache-control V] [--latency-ms N] [--drip PATH]\n");
    return 2;
  }
  tavo::test::ContentHttpServer server(root, cacheControl, latencyMs);
  for (const std::string& path : drip) server.DripPath(path);
  std::mutex out;
  server.OnAnswered([&out](const tavo::test::ContentHttpServer::Answered& a) {
    std::lock_guard lock(out);
    std::printf("{\"path\":\"%s\",\"conditional\":%s,\"status\":%d,\"bytes\":%zu}\n", a.path.c_str(),
                a.conditional ? "true" : "false", a.status, a.bytes);
    std::fflush(stdout);
  });
  {
    std::lock_guard lock(out);
    std::printf("port %d\n", server.port());
    std::fflush(stdout);
  }
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  server.Stop();
  return 0;
}
