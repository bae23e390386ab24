#include <string>

#include "asset_bundle_impl.h"
#include "engine/io/download_cache.h"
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

namespace {

// A download through the cache: the body is opened where the cache keeps it,
// mapped as a bundle file is, not read into memory.
Result<std::unique_ptr<AssetBundle::Impl>> OpenThroughCache(io::DownloadCache& cache, const std::string& url,
                                                            const io::WebRequestOptions& options, long& responseCode,
                                                            std::string& webError) {
  io::CachedFetch fetched = cache.Fetch(url, options);
  responseCode = fetched.response.responseCode;
  if (!fetched.response.ok()) {
    webError = fetched.response.error;
    return Failure{webError};
  }
  if (!fetched.file) return AssetBundle::Impl::OpenMemory(std::move(fetched.response.body));
  return AssetBundle::Impl::OpenCached(*fetched.file);
}

// Keeps an opening's bundle, or its reason, for the main thread.
void Take(Result<std::unique_ptr<AssetBundle::Impl>> opened, std::unique_ptr<AssetBundle::Impl>& impl,
          std::string& error) {
  if (opened) {
    impl = std::move(*opened);
  } else {
    error = opened.Error();
  }
}

}  // namespace

std::shared_ptr<AssetBundleCreateRequest> AssetBundleCreateRequest::LoadFromFileAsync(std::string location,
                                                                                      uint64_t offset,
                                                                                      std::string folder,
                                                                                      std::string prefab) {
  auto request = std::make_shared<AssetBundleCreateRequest>();
  auto shared = std::make_shared<Shared>();
  shared->what = "AssetBundle open " + location;
  request->shared_ = shared;
  request->job_ = io::RunAsync(
      [shared, location = std::move(location), offset, folder = std::move(folder), prefab = std::move(prefab)] {
        Take(AssetBundle::Impl::OpenFile(location, offset, folder), shared->impl, shared->error);
        if (shared->impl && !prefab.empty()) shared->impl->PrepareMeshesOf(prefab);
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

std::shared_ptr<AssetBundleCreateRequest> AssetBundleCreateRequest::LoadFromWebAsync(std::string url,
                                                                                     io::WebRequestOptions options) {
  auto request = std::make_shared<AssetBundleCreateRequest>();
  auto shared = std::make_shared<Shared>();
  shared->what = "AssetBundle download " + url;
  request->shared_ = shared;
  request->job_ = io::RunAsync(
      [shared, url = std::move(url), options] {
        if (std::shared_ptr<io::DownloadCache> cache = io::ActiveDownloadCache()) {
          Take(OpenThroughCache(*cache, url, options, shared->responseCode, shared->webError), shared->impl,
               shared->error);
          return;
        }
        io::WebResponse response = io::HttpGet(url, options);
        shared->responseCode = response.responseCode;
        if (!response.ok()) {
          shared->webError = response.error;
          shared->error = response.error;
          return;
        }
        Take(AssetBundle::Impl::OpenMemory(std::move(response.body)), shared->impl, shared->error);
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
