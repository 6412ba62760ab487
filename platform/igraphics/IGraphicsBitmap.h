#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace iplug::igraphics {

// A decoded image: RGBA pixels, 8 bits a channel, straight alpha, rows top to bottom, at the
// scale of the resource it came from (2 for a double-resolution image). Shared, never changed
// once made, so any number of controls and contexts may draw it.
class APIBitmap {
public:
  APIBitmap(int width, int height, int scale, std::vector<std::uint8_t> pixels)
      : mWidth(width), mHeight(height), mScale(scale), mPixels(std::move(pixels)) {}

  int Width() const { return mWidth; }    // pixels
  int Height() const { return mHeight; }  // pixels
  int Scale() const { return mScale; }
  const std::uint8_t* Pixels() const { return mPixels.data(); }

private:
  int mWidth;
  int mHeight;
  int mScale;
  std::vector<std::uint8_t> mPixels;
};

// What a control keeps of an image: the shared decoded image, its size at scale 1 (pixels
// divided by the image's scale, truncated), its frame count and direction, and its file name.
// A bitmap whose image was not found has no image, size 0 by 0 and 0 frames.
class IBitmap {
public:
  IBitmap() = default;
  IBitmap(std::shared_ptr<const APIBitmap> image, int nFrames, bool framesAreHorizontal, std::string name)
      : mImage(std::move(image)), mN(mImage ? nFrames : 0), mFramesAreHorizontal(framesAreHorizontal),
        mName(std::move(name))
  {
    if (mImage) {
      mW = mImage->Width() / mImage->Scale();
      mH = mImage->Height() / mImage->Scale();
    }
  }

  const APIBitmap* GetAPIBitmap() const { return mImage.get(); }
  const std::shared_ptr<const APIBitmap>& GetSharedAPIBitmap() const { return mImage; }
  int W() const { return mW; }
  int H() const { return mH; }
  int N() const { return mN; }
  bool GetFramesAreHorizontal() const { return mFramesAreHorizontal; }
  const std::string& GetResourceName() const { return mName; }
  bool IsValid() const { return mImage != nullptr && mN > 0; }
  // One frame at scale 1, by integer division; 0 by 0 without frames.
  int FrameWidth() const { return mN > 0 ? (mFramesAreHorizontal ? mW / mN : mW) : 0; }
  int FrameHeight() const { return mN > 0 ? (mFramesAreHorizontal ? mH : mH / mN) : 0; }

private:
  std::shared_ptr<const APIBitmap> mImage;
  int mW = 0;
  int mH = 0;
  int mN = 0;
  bool mFramesAreHorizontal = false;
  std::string mName;
};

}  // namespace iplug::igraphics
