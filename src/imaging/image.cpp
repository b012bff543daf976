/*
 * Implements the pixel buffer and the format helpers that decoders and encoders share. Image
 * allocates uninitialised RGBA storage sized from its clamped sides, and Sniff picks a format from
 * the leading signature bytes. CheckSize guards an allocation against the pixel limit before any
 * decoder reserves memory.
 */
#include "imaging/image.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

namespace imaging {

// Negative sides become 0, so a zero-length array is allocated; the byte count is computed in
// size_t rather than int.
Image::Image(int width, int height)
    : width_(width < 0 ? 0 : width),
      height_(height < 0 ? 0 : height),
      pixels_(std::make_unique_for_overwrite<uint8_t[]>(size_t(width_) * 4 * size_t(height_))) {}

Image Image::Clone() const {
  Image copy(width_, height_);
  // The guard keeps memcpy from being called on a default-constructed Image, whose pixel pointer
  // is null.
  if (size_bytes() > 0) std::memcpy(copy.data(), data(), size_bytes());
  return copy;
}

bool Image::Opaque() const {
  const uint8_t* p = data();
  const size_t n = size_bytes();
  // Reads every fourth byte, the alpha channel; an image without pixels counts as opaque.
  for (size_t i = 3; i < n; i += 4) {
    if (p[i] != 255) return false;
  }
  return true;
}

std::string_view FormatName(Format format) {
  switch (format) {
    case Format::kJPEG:
      return "jpeg";
    case Format::kPNG:
      return "png";
    case Format::kGIF:
      return "gif";
    case Format::kBMP:
      return "bmp";
    case Format::kTIFF:
      return "tiff";
    case Format::kWebP:
      return "webp";
    case Format::kUnknown:
      break;
  }
  return "";
}

Format Sniff(std::string_view d) {
  auto starts = [&](std::string_view magic) { return d.substr(0, magic.size()) == magic; };
  // substr clamps to the data's length, so data shorter than a signature simply fails to match;
  // the TIFF signatures are built with explicit lengths because they contain a NUL byte.
  if (starts("\xFF\xD8\xFF")) return Format::kJPEG;
  if (starts("\x89PNG\r\n\x1A\n")) return Format::kPNG;
  if (starts("GIF87a") || starts("GIF89a")) return Format::kGIF;
  if (starts("BM")) return Format::kBMP;
  if (starts(std::string_view("II*\0", 4)) || starts(std::string_view("MM\0*", 4))) {
    return Format::kTIFF;
  }
  // The size check must come first, because substr(8, 4) throws when the data is shorter than 8
  // bytes.
  if (d.size() >= 12 && starts("RIFF") && d.substr(8, 4) == "WEBP") return Format::kWebP;
  return Format::kUnknown;
}

Status CheckSize(int64_t width, int64_t height, int64_t max_pixels) {
  if (width <= 0 || height <= 0) {
    return Fail(fmt::format("invalid image size {}x{}", width, height));
  }
  // A caller's limit can only tighten kMaxPixels.
  max_pixels = std::min(max_pixels, kMaxPixels);
  // Dividing instead of multiplying cannot overflow, and it is exact with integer division. For
  // example, 20000x20000 is refused because 20000 > 268435456 / 20000 = 13421.
  if (width > max_pixels / height) {
    return Fail(fmt::format("image too large: {}x{} pixels exceeds the limit of {} pixels", width,
                            height, max_pixels));
  }
  return {};
}

}  // namespace imaging
