#include <cstring>

#include "imaging/decode.h"

namespace imaging {
namespace {

uint32_t Read(const unsigned char* p, int n, bool big_endian) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) {
    v |= uint32_t(p[big_endian ? i : n - 1 - i]) << (8 * (n - 1 - i));
  }
  return v;
}

}  // namespace

int ExifOrientation(std::string_view app1) {
  constexpr std::string_view kHeader("Exif\0\0", 6);
  if (app1.substr(0, kHeader.size()) != kHeader) return 1;
  const std::string_view tiff = app1.substr(kHeader.size());
  const auto* t = reinterpret_cast<const unsigned char*>(tiff.data());
  const size_t n = tiff.size();
  if (n < 8) return 1;
  bool big;
  if (t[0] == 'I' && t[1] == 'I') {
    big = false;
  } else if (t[0] == 'M' && t[1] == 'M') {
    big = true;
  } else {
    return 1;
  }
  if (Read(t + 2, 2, big) != 42) return 1;
  const uint32_t ifd = Read(t + 4, 4, big);
  if (ifd > n || n - ifd < 2) return 1;
  const uint32_t entries = Read(t + ifd, 2, big);
  for (uint32_t i = 0; i < entries; ++i) {
    const size_t at = size_t(ifd) + 2 + size_t(i) * 12;
    if (at + 12 > n) return 1;
    if (Read(t + at, 2, big) != 0x0112) continue;
    // SHORT, one value, stored in the first two bytes of the value field.
    if (Read(t + at + 2, 2, big) != 3 || Read(t + at + 4, 4, big) != 1) return 1;
    const uint32_t v = Read(t + at + 8, 2, big);
    return v >= 1 && v <= 8 ? int(v) : 1;
  }
  return 1;
}

Image Orient(Image image, int orientation) {
  if (orientation < 2 || orientation > 8 || image.empty()) return image;
  const int w = image.width();
  const int h = image.height();
  // Orientations 5 to 8 swap the sides.
  const bool transpose = orientation >= 5;
  Image out(transpose ? h : w, transpose ? w : h);
  const int ow = out.width();
  auto* dst = reinterpret_cast<uint32_t*>(out.data());
  for (int y = 0; y < h; ++y) {
    const auto* src = reinterpret_cast<const uint32_t*>(image.row(y));
    for (int x = 0; x < w; ++x) {
      // Where the stored pixel (x, y) lands in the upright image.
      int ux, uy;
      switch (orientation) {
        case 2:  // mirrored left to right
          ux = w - 1 - x, uy = y;
          break;
        case 3:  // turned 180 degrees
          ux = w - 1 - x, uy = h - 1 - y;
          break;
        case 4:  // mirrored top to bottom
          ux = x, uy = h - 1 - y;
          break;
        case 5:  // mirrored along the top-left to bottom-right diagonal
          ux = y, uy = x;
          break;
        case 6:  // needs a quarter turn clockwise
          ux = h - 1 - y, uy = x;
          break;
        case 7:  // mirrored along the other diagonal
          ux = h - 1 - y, uy = w - 1 - x;
          break;
        default:  // 8: needs a quarter turn anticlockwise
          ux = y, uy = w - 1 - x;
          break;
      }
      dst[size_t(uy) * ow + ux] = src[x];
    }
  }
  return out;
}

}  // namespace imaging
