// Writes the seed corpora of the picture targets from the content's PNG
// pictures: each picture scaled down (nearest pixel) to 32 x 32 and 8 x 8,
// then encoded as PNG, and as JPEG in four forms (4:4:4, 4:2:0, greyscale,
// progressive). Small seeds keep the fuzzer fast; the forms reach the
// decoders' different paths.
//   image_fuzz_seeds PNG_DIR PNG_OUT JPEG_OUT   (the out folders are created)
#include <turbojpeg.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/assets/texture2d.h"
#include "engine/render/image.h"
#include "engine/render/png_writer.h"

namespace {

namespace fs = std::filesystem;

bool WriteFile(const fs::path& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(out);
}

engine::render::Image Scaled(const engine::Texture2D& t, int side) {
  engine::render::Image image;
  image.width = side;
  image.height = side;
  image.rgba.resize(image.ByteSize());
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const size_t sx = static_cast<size_t>(x) * static_cast<size_t>(t.width()) / static_cast<size_t>(side);
      const size_t sy = static_cast<size_t>(y) * static_cast<size_t>(t.height()) / static_cast<size_t>(side);
      const uint8_t* p = t.pixels().data() + (sy * static_cast<size_t>(t.width()) + sx) * 4;
      std::copy(p, p + 4, image.Pixel(x, y));
    }
  }
  return image;
}

bool WriteJpeg(const engine::render::Image& image, int subsamp, int flags, const fs::path& path) {
  tjhandle tj = tjInitCompress();
  if (tj == nullptr) return false;
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  const int rc = tjCompress2(tj, image.rgba.data(), image.width, 0, image.height, TJPF_RGBA, &jpeg, &size,
                             subsamp, 85, flags);
  const bool ok = rc == 0 && WriteFile(path, jpeg, size);
  tjFree(jpeg);
  tjDestroy(tj);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: image_fuzz_seeds PNG_DIR PNG_OUT JPEG_OUT\n");
    return 2;
  }
  const fs::path pngOut = argv[2], jpegOut = argv[3];
  std::error_code ec;
  fs::create_directories(pngOut, ec);
  fs::create_directories(jpegOut, ec);
  int written = 0;
  for (const auto& entry : fs::directory_iterator(argv[1], ec)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    engine::Texture2D texture("seed");
    if (const engine::Status loaded = texture.LoadImage(bytes); !loaded) {
      std::fprintf(stderr, "image_fuzz_seeds: %s: %s\n", entry.path().c_str(), loaded.Error().c_str());
      return 1;
    }
    const std::string stem = entry.path().filename().string();
    for (int side : {32, 8}) {
      const engine::render::Image image = Scaled(texture, side);
      const std::string base = stem + "_" + std::to_string(side);
      std::vector<uint8_t> png;
      if (!engine::render::EncodePng(image, png) || !WriteFile(pngOut / (base + ".png"), png.data(), png.size())) {
        return 1;
      }
      const bool ok = WriteJpeg(image, TJSAMP_444, 0, jpegOut / (base + "_444.jpg")) &&
                      WriteJpeg(image, TJSAMP_420, 0, jpegOut / (base + "_420.jpg")) &&
                      WriteJpeg(image, TJSAMP_GRAY, 0, jpegOut / (base + "_gray.jpg")) &&
                      WriteJpeg(image, TJSAMP_420, TJFLAG_PROGRESSIVE, jpegOut / (base + "_prog.jpg"));
      if (!ok) {
        std::fprintf(stderr, "image_fuzz_seeds: cannot encode %s\n", base.c_str());
        return 1;
      }
      written += 5;
    }
  }
  if (written == 0) {
    std::fprintf(stderr, "image_fuzz_seeds: no pictures in %s\n", argv[1]);
    return 1;
  }
  std::printf("image_fuzz_seeds: %d seeds\n", written);
  return 0;
}
