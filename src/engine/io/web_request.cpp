#include "engine/io/web_request.h"

#include <curl/curl.h>

#include <cctype>
#include <mutex>

#include "engine/io/download_cache.h"
#include "engine/io/files.h"

namespace engine::io {
namespace {

struct Transfer {
  WebResponse* response;
  size_t cap;
  const WebTransfer* hooks = nullptr;
  const CancelFlag* cancel = nullptr;
  size_t received = 0;
  bool overflow = false;
  std::string statusLine;
};

// libcurl's progress callback: non-zero stops the transfer.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* t = static_cast<const Transfer*>(user);
  return t->cancel != nullptr && t->cancel->Cancelled() ? 1 : 0;
}

// How often a transfer in flight looks at its cancel flag, at least.
constexpr int kCancelCheckMs = 100;

// The transfer of `c` to its end, through a multi handle whose wait is cut
// at kCancelCheckMs: libcurl calls the progress callback only about once a
// second while nothing arrives.
CURLcode Perform(CURL* c, const Transfer& transfer) {
  std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi(curl_multi_init(), &curl_multi_cleanup);
  if (!multi || curl_multi_add_handle(multi.get(), c) != CURLM_OK) return CURLE_OUT_OF_MEMORY;
  CURLcode result = CURLE_OK;
  for (int running = 1; running > 0;) {
    if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
      result = CURLE_RECV_ERROR;
      break;
    }
    if (running > 0 && transfer.cancel != nullptr && transfer.cancel->Cancelled()) {
      result = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
    if (running > 0 && curl_multi_poll(multi.get(), nullptr, 0, kCancelCheckMs, nullptr) != CURLM_OK) {
      result = CURLE_RECV_ERROR;
      break;
    }
  }
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi.get(), &left)) {
    if (msg->msg == CURLMSG_DONE) result = msg->data.result;
  }
  curl_multi_remove_handle(multi.get(), c);
  return result;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  if (n > t->cap - t->received) {
    t->overflow = true;
    return 0;  // stops the transfer
  }
  t->received += n;
  if (t->hooks != nullptr && t->hooks->onBody) {
    return t->hooks->onBody(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(data), n)) ? n : 0;
  }
  t->response->body.insert(t->response->body.end(), data, data + n);
  return n;
}

// "Name: value" of the response being read, kept with the name in lower case.
void KeepHeaderField(std::string_view line, WebResponse& response) {
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0) return;
  std::string name(line.substr(0, colon));
  for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  response.headers.emplace_back(std::move(name), std::string(value));
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  std::string_view line(data, n);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ')) {
    line.remove_suffix(1);
  }
  // The last status line wins (after redirects and "100 Continue"), and with
  // it the header fields that follow.
  if (line.substr(0, 5) == "HTTP/") {
    t->statusLine = std::string(line);
    t->response->headers.clear();
  } else {
    KeepHeaderField(line, *t->response);
  }
  return n;
}

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string TooLarge(size_t cap) { return "body larger than " + std::to_string(cap) + " bytes"; }

WebResponse ReadLocal(const std::string& url, const WebRequestOptions& options) {
  WebResponse r;
  auto bytes = ReadAllBytes(url);
  if (!bytes) {
    r.responseCode = 404;
    r.error = bytes.Error();
  } else if (bytes->size() > options.maxBodyBytes) {
    r.responseCode = 200;
    r.error = TooLarge(options.maxBodyBytes);
  } else {
    r.responseCode = 200;
    r.body = std::move(*bytes);
  }
  return r;
}

}  // namespace

WebRequestOptions& DefaultWebRequestOptions() {
  static WebRequestOptions options;
  return options;
}

std::string WebResponse::Header(std::string_view name) const {
  std::string joined;
  for (const auto& [field, value] : headers) {
    if (field != name) continue;
    if (!joined.empty()) joined += ", ";
    joined += value;
  }
  return joined;
}

WebResponse HttpGet(const std::string& url, const WebRequestOptions& options, const WebTransfer* hooks) {
  if (url.find('\0') != std::string::npos) {
    WebResponse refused;
    refused.error = "the URL holds a NUL byte";  // libcurl would read it only up to there
    return refused;
  }
  // Local files and app-package entries ("jar:file://...!/...") are read here.
  if (url.rfind("file://", 0) == 0 || url.rfind("jar:", 0) == 0) return ReadLocal(url, options);
  if (hooks == nullptr) {
    if (std::shared_ptr<DownloadCache> cache = ActiveDownloadCache()) return cache->Get(url, options);
  }
  GlobalInit();
  WebResponse response;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) {
    response.error = "cannot start a transfer";
    return response;
  }
  const CancelFlag* cancel = options.cancel.get();
  if (cancel != nullptr && cancel->Cancelled()) {
    response.error = std::string(kDownloadCancelled);
    return response;
  }
  Transfer transfer{&response, options.maxBodyBytes, hooks, cancel};
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> requestHeaders(nullptr, &curl_slist_free_all);
  if (hooks != nullptr) {
    for (const std::string& line : hooks->requestHeaders) {
      curl_slist* grown = curl_slist_append(requestHeaders.get(), line.c_str());
      if (grown == nullptr) {
        response.error = "cannot start a transfer";
        return response;
      }
      (void)requestHeaders.release();
      requestHeaders.reset(grown);
    }
  }
  char errorBuffer[CURL_ERROR_SIZE] = {};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, options.maxRedirects);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, options.connectTimeoutSeconds);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, options.lowSpeedBytesPerSecond);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, options.lowSpeedSeconds);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, options.totalTimeoutSeconds);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBodyBytes));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &OnBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &OnHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
  if (requestHeaders) curl_easy_setopt(c, CURLOPT_HTTPHEADER, requestHeaders.get());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(c, CURLOPT_USERAGENT, "tavo/0.1");
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &OnProgress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);

  const CURLcode rc = Perform(c, transfer);
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.responseCode);
  if (rc == CURLE_ABORTED_BY_CALLBACK && cancel != nullptr && cancel->Cancelled()) {
    response.error = std::string(kDownloadCancelled);
  } else if (transfer.overflow || rc == CURLE_FILESIZE_EXCEEDED) {
    response.error = TooLarge(options.maxBodyBytes);
  } else if (rc != CURLE_OK) {
    response.error = curl_easy_strerror(rc);
    if (errorBuffer[0] != '\0') response.error += std::string(" (") + errorBuffer + ")";
  } else if (response.responseCode >= 400) {
    response.error = transfer.statusLine.empty() ? "HTTP " + std::to_string(response.responseCode)
                                                 : transfer.statusLine;
  }
  if (!response.ok()) response.body.clear();
  return response;
}

std::shared_ptr<WebRequest> WebRequest::Get(std::string url, WebRequestOptions options) {
  auto request = std::make_shared<WebRequest>();
  request->url_ = std::move(url);
  options.cancel = request->cancel_;
  auto result = std::make_shared<WebResponse>();
  request->job_ = RunAsync(
      [result, url = request->url_, options] { *result = HttpGet(url, options); },
      [result, weak = std::weak_ptr(request)] {
        if (auto alive = weak.lock()) alive->response_ = std::move(*result);
      },
      Lane::Download);
  return request;
}

}  // namespace engine::io
