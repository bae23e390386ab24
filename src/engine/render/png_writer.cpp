#include "engine/render/png_writer.h"

#include <fcntl.h>
#include <spng.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine/check.h"
#include "engine/log.h"

namespace engine::render {
namespace {

struct CtxDeleter {
  void operator()(spng_ctx* c) const { spng_ctx_free(c); }
};

std::string SpngFailure(const std::string& what, int code) {
  return "PNG encode failed: " + what + " (" + spng_strerror(code) + ")";
}

}  // namespace

bool EncodePng(const Image& image, std::vector<uint8_t>& out, int level) {
  out.clear();
  if (image.Empty() || image.rgba.size() != image.ByteSize()) {
    return Fail("PNG encode failed: the image is empty or its pixel buffer does not match its size");
  }
  if (!image.TopFirstRgba()) return Fail("PNG encode failed: the image is a raw read-back, not top-first RGBA");
  std::unique_ptr<spng_ctx, CtxDeleter> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!ctx) return Fail("PNG encode failed: out of memory");
  spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
  spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, level);
  spng_ihdr ihdr{};
  ihdr.width = static_cast<uint32_t>(image.width);
  ihdr.height = static_cast<uint32_t>(image.height);
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  if (int rc = spng_set_ihdr(ctx.get(), &ihdr); rc != 0) return Fail(SpngFailure("header", rc));
  if (int rc = spng_encode_image(ctx.get(), image.rgba.data(), image.rgba.size(), SPNG_FMT_PNG,
                                 SPNG_ENCODE_FINALIZE);
      rc != 0) {
    return Fail(SpngFailure("image data", rc));
  }
  size_t size = 0;
  int rc = 0;
  void* buffer = spng_get_png_buffer(ctx.get(), &size, &rc);
  if (buffer == nullptr) return Fail(SpngFailure("buffer", rc));
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  out.assign(bytes, bytes + size);
  std::free(buffer);
  return true;
}

bool WritePngFile(const Image& image, const std::string& path) {
  std::vector<uint8_t> png;
  if (!EncodePng(image, png)) return Fail("PNG not written: " + path);
  // The temporary sits beside the picture (a rename never crosses file systems)
  // under a name nobody can guess, created new and never through a link: a
  // file or link planted in the folder is neither followed nor overwritten.
  std::string temp = path + ".XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    Log::Error("PNG not written: cannot create a temporary file beside " + path + ": " +
               std::strerror(errno));
    return false;
  }
  // mkostemp makes the file private to its owner; a picture is for the host's
  // gallery and sharing too, as a file the host created would be.
  bool wrote = fchmod(fd, 0644) == 0;
  for (size_t done = 0; wrote && done < png.size();) {
    const ssize_t n = write(fd, png.data() + done, png.size() - done);
    if (n < 0 && errno == EINTR) continue;
    wrote = n > 0;
    if (wrote) done += static_cast<size_t>(n);
  }
  const int writeErrno = errno;
  const bool closed = close(fd) == 0;
  if (!wrote || !closed) {
    Log::Error("PNG not written: writing " + temp + " failed: " + std::strerror(wrote ? errno : writeErrno));
    unlink(temp.c_str());
    return false;
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    Log::Error("PNG not written: cannot rename " + temp + " to " + path + ": " +
               std::strerror(errno));
    unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace engine::render
