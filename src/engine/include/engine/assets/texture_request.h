// Texture downloads: a web GET (or a "file://" read) whose bytes are decoded
// as PNG or JPEG on a worker; the texture is made on the main thread at the
// next Poll() (see engine/io/worker_pool.h).
#pragma once

#include <memory>
#include <string>

#include "engine/assets/texture2d.h"
#include "engine/io/web_request.h"

namespace engine {

// Dropping the request cancels its download.
class TextureRequest {
 public:
  ~TextureRequest() { cancel_->Cancel(); }
  static std::shared_ptr<TextureRequest> Get(std::string url, TextureLimits limits = {},
                                             io::WebRequestOptions options = io::DefaultWebRequestOptions());

  const std::string& url() const { return url_; }
  bool isDone() const { return job_ && job_->IsDone(); }
  // Waits for the result (main thread).
  void WaitForCompletion() {
    if (job_) job_->Wait();
  }
  // Once done: the texture (named after the last part of the URL), or nullptr
  // with the reason in error() (the transfer's error, or why the image was
  // refused); responseCode() is the HTTP status.
  const std::shared_ptr<Texture2D>& texture() const { return texture_; }
  const std::string& error() const { return error_; }
  // True when the bytes came and were refused as a picture (error() says why);
  // false when the transfer failed.
  bool undecodable() const { return undecodable_; }
  long responseCode() const { return response_code_; }

 private:
  std::string url_;
  std::shared_ptr<io::CancelFlag> cancel_ = std::make_shared<io::CancelFlag>();
  std::shared_ptr<io::PendingJob> job_;
  std::shared_ptr<Texture2D> texture_;
  std::string error_;
  bool undecodable_ = false;
  long response_code_ = 0;
};

}  // namespace engine
