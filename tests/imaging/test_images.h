// Small images made in memory for the imaging tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "imaging/image.h"

namespace imaging::testing {

using Pixel = std::array<uint8_t, 4>;

// Builds a w by h image by calling f once for each pixel, row by row, and copying its four bytes
// to offset 4 * x in row y.
inline Image Make(int w, int h, const std::function<Pixel(int x, int y)>& f) {
  Image img(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const Pixel p = f(x, y);
      std::copy(p.begin(), p.end(), img.row(y) + 4 * x);
    }
  }
  return img;
}

// Reads back the four bytes that Make stores for pixel (x, y), in the same order.
inline Pixel At(const Image& img, int x, int y) {
  const uint8_t* p = img.row(y) + 4 * x;
  return {p[0], p[1], p[2], p[3]};
}

}  // namespace imaging::testing
