// Texture entries decoded on a worker (AssetBundle::TextureDecoding::OnWorker):
// the texture is handed out empty at once, its pixels follow at a Poll().
#include <new>
#include <set>
#include <string>
#include <utility>

#include "asset_bundle_impl.h"
#include "engine/assets/decode_budget.h"
#include "engine/log.h"

namespace engine {
namespace {

// Main thread.
struct TextureDecodes {
  uint64_t issued = 0;
  std::set<uint64_t> running;
};

TextureDecodes& Decodes() {
  static TextureDecodes decodes;
  return decodes;
}

}  // namespace

uint64_t AssetBundle::TextureDecodeTicket() { return Decodes().issued; }

bool AssetBundle::TextureDecodesDone(uint64_t ticket) {
  const std::set<uint64_t>& running = Decodes().running;
  return running.empty() || *running.begin() > ticket;
}

std::shared_ptr<Texture2D> AssetBundle::Impl::DecodeOnWorker(const bundle::EntryInfo& entry) {
  auto texture = std::make_shared<Texture2D>(entry.name);
  // Its size counts in the budget from now on, so that the next texture's
  // check sees it; the pixels take the count over when they are set.
  const auto reserved = static_cast<int64_t>(DecodedBytes(entry));
  CountDecodedTextureBytes(reserved);
  const uint64_t id = ++Decodes().issued;
  Decodes().running.insert(id);
  struct Decoded {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
    std::shared_ptr<Texture2D> settings;  // wrap, filter, mipmaps, colour space
    std::string error;
  };
  auto decoded = std::make_shared<Decoded>();
  io::RunAsync(
      [decoded, from = source, entry] {
        try {
          Result<std::shared_ptr<Texture2D>> read = DecodeTexture(*from, entry);
          if (!read) decoded->error = read.Error();
          std::shared_ptr<Texture2D> t = read.ValueOr(nullptr);
          if (!t) return;
          decoded->width = t->width();
          decoded->height = t->height();
          decoded->rgba = t->TakePixels();
          decoded->settings = std::move(t);
        } catch (const std::bad_alloc&) {
          decoded->settings.reset();
          decoded->error = "out of memory (" + std::to_string(entry.uncompressedSize) + " bytes unpacked)";
        }
      },
      [decoded, weak = std::weak_ptr<Texture2D>(texture), from = source, entry, reserved, id,
       bundleName = table.bundleName] {
        Decodes().running.erase(id);
        CountDecodedTextureBytes(-reserved);
        std::shared_ptr<Texture2D> texture = weak.lock();
        if (!texture || texture->Destroyed()) return;
        if (!decoded->settings) {
          Log::Error("AssetBundle '" + bundleName + "': load '" + entry.name + "' (texture): " + decoded->error +
                     "; it stays empty");
          return;
        }
        const Texture2D& settings = *decoded->settings;
        texture->wrapMode = settings.wrapMode;
        texture->filterMode = settings.filterMode;
        texture->mipmaps = settings.mipmaps;
        texture->linear = settings.linear;
        texture->SetPixels(decoded->width, decoded->height, std::move(decoded->rgba));
        if (from->FileBacked()) texture->SetPixelSource(PixelsOfEntry(from, entry));
      });
  return texture;
}

}  // namespace engine
