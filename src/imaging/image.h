// Raster images for decoding, resampling and encoding; knows nothing of the program that
// uses it.
//
// Callers: the image jobs of the site generator (worker threads) and the remote image cache.
// Every function of this folder may run on any thread, many at once: there is no shared
// mutable state. Failures (corrupt, truncated or unsupported data, codec errors, images too
// large to decode) are answered as error values; nothing throws, aborts or prints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"

namespace imaging {

using base::Error;
using base::Fail;
using base::Result;
using base::Status;

// Largest image, in pixels, that a decoder allocates (1 GiB of RGBA); larger declared sizes
// are refused before any pixel memory is taken.
inline constexpr int64_t kMaxPixels = int64_t{1} << 28;

// Eight-bit RGBA pixels with straight (not premultiplied) alpha, rows top to bottom, each
// row width * 4 bytes. Move-only: copies are explicit (Clone).
class Image {
 public:
  Image() = default;
  // Uninitialised pixels of the given size; both sides at least 0.
  Image(int width, int height);
  Image(Image&&) = default;
  Image& operator=(Image&&) = default;

  Image Clone() const;

  int width() const { return width_; }
  int height() const { return height_; }
  bool empty() const { return width_ <= 0 || height_ <= 0; }
  size_t stride() const { return size_t(width_) * 4; }
  size_t size_bytes() const { return stride() * size_t(height_); }
  uint8_t* data() { return pixels_.get(); }
  const uint8_t* data() const { return pixels_.get(); }
  uint8_t* row(int y) { return pixels_.get() + stride() * size_t(y); }
  const uint8_t* row(int y) const { return pixels_.get() + stride() * size_t(y); }

  // True when every pixel is fully opaque (scans the pixels).
  bool Opaque() const;

 private:
  int width_ = 0;
  int height_ = 0;
  std::unique_ptr<uint8_t[]> pixels_;
};

enum class Format { kUnknown, kJPEG, kPNG, kGIF, kBMP, kTIFF, kWebP };

// "jpeg", "png", "gif", "bmp", "tiff", "webp"; "" for kUnknown.
std::string_view FormatName(Format format);

// The format whose signature opens `data`, or kUnknown.
Format Sniff(std::string_view data);

// Whether width x height may be allocated (both positive, at most max_pixels in all).
Status CheckSize(int64_t width, int64_t height, int64_t max_pixels = kMaxPixels);

}  // namespace imaging
