#include <string>

#include "asset_bundle_impl.h"
#include "engine/log.h"

namespace engine {

// Filled on the worker, read on the main thread after the hand-off.
struct AssetBundleCreateRequest::Shared {
  std::unique_ptr<AssetBundle::Impl> impl;
  std::string what;
  std::string error;
  long responseCode = 0;
  std::string webError;
};

std::shared_ptr<AssetBundleCreateRequest> AssetBundleCreateRequest::LoadFromFileAsync(std::string location,
                                                                                      uint64_t offset,
                                                                                      std::string folder) {
  auto request = std::make_shared<AssetBundleCreateRequest>();
  auto shared = std::make_shared<Shared>();
  shared->what = "AssetBundle open " + location;
  request->shared_ = shared;
  request->job_ = io::RunAsync(
      [shared, location = std::move(location), offset, folder = std::move(folder)] {
        shared->impl = AssetBundle::Impl::OpenFile(location, offset, shared->error, folder);
      },
      [shared, weak = std::weak_ptr(request)] {
        auto request = weak.lock();
        if (!request) return;  // nobody waits for it any more: the bundle closes with `shared`
        if (shared->impl) {
          request->bundle_ = AssetBundle::Adopt(std::move(shared->impl));
        } else {
          Log::Error(shared->what + ": " + shared->error);
        }
      });
  return request;
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundleCreateRequest::LoadFromWebAsync(
    std::string url, io::WebRequestOptions options, std::shared_ptr<const io::CancelFlag> cancel) {
  auto request = std::make_shared<AssetBundleCreateRequest>();
  auto shared = std::make_shared<Shared>();
  shared->what = "AssetBundle download " + url;
  request->shared_ = shared;
  request->job_ = io::RunAsync(
      [shared, url = std::move(url), options, cancel = std::move(cancel)] {
        io::WebResponse response = io::HttpGet(url, options, cancel.get());
        shared->responseCode = response.responseCode;
        if (!response.ok()) {
          shared->webError = response.error;
          shared->error = response.error;
          return;
        }
        shared->impl = AssetBundle::Impl::OpenMemory(std::move(response.body), shared->error);
      },
      [shared, weak = std::weak_ptr(request)] {
        auto request = weak.lock();
        if (!request) return;
        request->response_code_ = shared->responseCode;
        request->web_error_ = shared->webError;
        if (shared->impl) {
          request->bundle_ = AssetBundle::Adopt(std::move(shared->impl));
        } else {
          Log::Error(shared->what + ": " + shared->error);
        }
      },
      io::Lane::Download);
  return request;
}

bool AssetBundleCreateRequest::isDone() const { return job_ && job_->IsDone(); }

std::shared_ptr<AssetBundle> AssetBundleCreateRequest::assetBundle() {
  if (job_ && !job_->IsDone()) job_->Wait();
  return bundle_;
}

}  // namespace engine
