#include "engine/assets/texture_request.h"

#include <algorithm>

#include "engine/assets/decode_budget.h"
#include "image_decode.h"

namespace engine {

std::shared_ptr<TextureRequest> TextureRequest::Get(std::string url, TextureLimits limits,
                                                    io::WebRequestOptions options) {
  struct Result {
    io::WebResponse response;
    assets::DecodedImage image;
    std::string error;
    bool undecodable = false;
  };
  auto request = std::make_shared<TextureRequest>();
  request->url_ = std::move(url);
  limits.maxBytes = std::min(limits.maxBytes, DecodeBudgetRoom());
  options.cancel = request->cancel_;
  auto result = std::make_shared<Result>();
  request->job_ = io::RunAsync(
      [result, url = request->url_, limits, options] {
        result->response = io::HttpGet(url, options);
        if (!result->response.ok()) {
          result->error = result->response.error;
          return;
        }
        engine::Result<assets::DecodedImage> decoded = assets::DecodeImage(result->response.body, limits);
        result->undecodable = !decoded;
        if (decoded) {
          result->image = std::move(*decoded);
        } else {
          result->error = decoded.Error();
        }
        result->response.body.clear();
      },
      [result, weak = std::weak_ptr(request)] {
        auto request = weak.lock();
        if (!request) return;
        request->response_code_ = result->response.responseCode;
        request->error_ = std::move(result->error);
        request->undecodable_ = result->undecodable;
        if (!request->error_.empty()) return;
        const std::string& url = request->url_;
        auto texture = std::make_shared<Texture2D>(url.substr(url.find_last_of('/') + 1));
        texture->SetPixels(result->image.width, result->image.height, std::move(result->image.rgba));
        request->texture_ = std::move(texture);
      },
      io::Lane::Download);
  return request;
}

}  // namespace engine
