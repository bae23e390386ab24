// Web GET requests through libcurl.
//
// TLS peers are verified (system CA store). Every request has a connect
// time-out, a low-speed time-out (the transfer is dropped when it moves fewer
// than `lowSpeedBytesPerSecond` for `lowSpeedSeconds`), a time-out on the
// whole transfer, a cap on the body size counted as bytes arrive, and a limit
// on redirects. A URL holding a NUL byte is refused. A "file://" URL is
// read as a local file (status 200, or 404 when it cannot be read).
//
// With a download cache configured (download_cache.h), GETs of web URLs are
// answered through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/io/download_cancel.h"
#include "engine/io/worker_pool.h"

namespace engine::io {

struct WebRequestOptions {
  long connectTimeoutSeconds = 15;
  long lowSpeedBytesPerSecond = 1;
  long lowSpeedSeconds = 20;
  // Bodies longer than this are refused (the transfer stops there).
  size_t maxBodyBytes = size_t{512} << 20;
  long maxRedirects = 5;
  // The whole transfer, connect included: a peer that drips just above the
  // low-speed limit is cut off here. 0: no limit.
  long totalTimeoutSeconds = 300;
  // Set by the owner of the download when it is no longer wanted: the
  // transfer stops (download_cancel.h). None: it runs to its end.
  std::shared_ptr<const CancelFlag> cancel;
};

// The options of requests made without their own: the values above unless a
// host (or a test) changes them. Set on the main thread before requests start.
WebRequestOptions& DefaultWebRequestOptions();

struct WebResponse {
  // The HTTP status (200 for a readable file:// URL); 0 when no response came.
  long responseCode = 0;
  std::vector<uint8_t> body;
  // Empty on success. Otherwise why the request failed: the transport error
  // ("Timeout was reached", "body larger than 1024 bytes") or
  // "HTTP/1.1 404 Not Found" for an error status.
  std::string error;
  // The header fields of the final response (after redirects), names in
  // lower case, in the order they came.
  std::vector<std::pair<std::string, std::string>> headers;
  bool ok() const { return error.empty(); }
  // The values of a header field (name in lower case), joined with ", ";
  // empty when absent.
  std::string Header(std::string_view name) const;
};

// What a caller adds to one transfer: request header lines ("Name: value"),
// and a sink that takes the body as it arrives in place of
// WebResponse::body (returning false stops the transfer).
struct WebTransfer {
  std::vector<std::string> requestHeaders;
  std::function<bool(std::span<const uint8_t>)> onBody;
};

// Performs a GET on the calling thread (a worker); blocks until it ends, or
// until `options.cancel` is set (checked at least every 100 ms; the error is
// then kDownloadCancelled). Without `hooks`, a web URL goes through the
// download cache when one is configured; with them, always to the network.
WebResponse HttpGet(const std::string& url, const WebRequestOptions& options = DefaultWebRequestOptions(),
                    const WebTransfer* hooks = nullptr);

// A GET run on a download worker; the response is visible on the main thread
// once isDone() (after a Poll()). Dropping the request cancels the download.
class WebRequest {
 public:
  ~WebRequest() { cancel_->Cancel(); }

  static std::shared_ptr<WebRequest> Get(std::string url, WebRequestOptions options = DefaultWebRequestOptions());

  const std::string& url() const { return url_; }
  bool isDone() const { return job_ && job_->IsDone(); }
  // Waits for the response (main thread).
  void WaitForCompletion() {
    if (job_) job_->Wait();
  }
  // Valid once isDone().
  const WebResponse& response() const { return response_; }

 private:
  std::string url_;
  std::shared_ptr<CancelFlag> cancel_ = std::make_shared<CancelFlag>();
  std::shared_ptr<PendingJob> job_;
  WebResponse response_;
};

}  // namespace engine::io
