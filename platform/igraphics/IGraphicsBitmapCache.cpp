// Image and font loading: the lookup among the resources, PNG decoding, and the process-wide
// caches that let every control and context share one decoded image per file name and scale.

#include <climits>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/igraphics/IGraphics.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb_image.h>

namespace iplug::igraphics {
namespace {

struct BitmapCache {
  std::mutex mutex;
  // By file name and scale: the scale asked for and the scale found both lead to the image.
  std::map<std::pair<std::string, int>, std::shared_ptr<const APIBitmap>> images;
  std::uint64_t decodes = 0;
};

BitmapCache& Bitmaps()
{
  static BitmapCache cache;
  return cache;
}

struct FontCache {
  std::mutex mutex;
  // Font bytes that came from a file, never freed (a drawing layer may hold on to them);
  // embedded ones live as long as the module.
  std::map<std::string, std::shared_ptr<const std::vector<std::uint8_t>>> files;
  std::vector<std::shared_ptr<const std::vector<std::uint8_t>>> kept;
};

FontCache& Fonts()
{
  static FontCache cache;
  return cache;
}

std::shared_ptr<const APIBitmap> Decode(const LocatedResource& found)
{
  if (found.Size() > static_cast<std::size_t>(INT_MAX)) return nullptr;
  int w = 0, h = 0, channels = 0;
  stbi_uc* pixels =
      stbi_load_from_memory(found.Data(), static_cast<int>(found.Size()), &w, &h, &channels, 4);
  if (!pixels) return nullptr;
  std::vector<std::uint8_t> rgba(pixels, pixels + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  stbi_image_free(pixels);
  return std::make_shared<const APIBitmap>(w, h, std::max(found.scale, 1), std::move(rgba));
}

}  // namespace

IBitmap IGraphics::LoadBitmap(const char* fileName, int nStates, bool framesAreHorizontal, int targetScale)
{
  const std::string name = fileName ? fileName : "";
  if (targetScale <= 0) targetScale = TargetScale(mScreenScale);

  BitmapCache& cache = Bitmaps();
  std::shared_ptr<const APIBitmap> image;
  {
    std::lock_guard<std::mutex> lock(cache.mutex);
    auto it = cache.images.find({name, targetScale});
    if (it != cache.images.end()) {
      image = it->second;
    } else {
      const LocatedResource found = LocateBitmap(GetResourceSource(), name, targetScale);
      if (found.found) {
        auto atScale = cache.images.find({name, found.scale});
        if (atScale != cache.images.end()) {
          image = atScale->second;
        } else if ((image = Decode(found))) {
          ++cache.decodes;
          cache.images[{name, found.scale}] = image;
        }
        if (image) cache.images[{name, targetScale}] = image;
      }
    }
  }
  if (!image) return IBitmap();
  return IBitmap(std::move(image), nStates, framesAreHorizontal, name);
}

std::uint64_t IGraphics::NBitmapDecodes()
{
  std::lock_guard<std::mutex> lock(Bitmaps().mutex);
  return Bitmaps().decodes;
}

void IGraphics::ClearBitmapCache()
{
  std::lock_guard<std::mutex> lock(Bitmaps().mutex);
  Bitmaps().images.clear();
}

bool IGraphics::LoadFont(const char* fontID, const char* fileName)
{
  if (!fontID || !fileName) return false;
  LocatedResource found = LocateFont(GetResourceSource(), fileName);
  if (!found.found || found.Size() == 0) return false;
  if (!found.storedName.empty()) return LoadAPIFont(fontID, found.Data(), found.Size());

  std::shared_ptr<const std::vector<std::uint8_t>> bytes;
  {
    FontCache& cache = Fonts();
    std::lock_guard<std::mutex> lock(cache.mutex);
    auto& slot = cache.files[fileName];
    if (!slot || *slot != found.fileData) {
      slot = std::make_shared<const std::vector<std::uint8_t>>(std::move(found.fileData));
      cache.kept.push_back(slot);
    }
    bytes = slot;
  }
  return LoadAPIFont(fontID, bytes->data(), bytes->size());
}

}  // namespace iplug::igraphics
