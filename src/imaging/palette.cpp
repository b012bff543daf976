#include "imaging/palette.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace imaging {
namespace {

// The map is built as Plan 9 defines it: 16 blocks of 16 colours, each block one red level
// and one "value" level, with the grey ramp where red, green and blue are all 0.
Palette MakePlan9() {
  Palette p{};
  for (int r = 0, i = 0; r != 4; ++r) {
    for (int v = 0; v != 4; ++v, i += 16) {
      for (int g = 0, j = v - r; g != 4; ++g) {
        for (int b = 0; b != 4; ++b, ++j) {
          const int den = std::max({r, g, b});
          auto& c = p[size_t(i + (j & 0x0F))];
          if (den == 0) {
            c = {uint8_t(0x11 * v), uint8_t(0x11 * v), uint8_t(0x11 * v)};
          } else {
            const int num = 17 * (4 * den + v);
            c = {uint8_t(r * num / den), uint8_t(g * num / den), uint8_t(b * num / den)};
          }
        }
      }
    }
  }
  return p;
}

int Distance(const std::array<uint8_t, 3>& c, int r, int g, int b) {
  const int dr = c[0] - r, dg = c[1] - g, db = c[2] - b;
  return dr * dr + dg * dg + db * db;
}

// Nearest-colour search through a grid of 16x16x16 cells, each listing the palette colours
// that can be nearest to some point of the cell: a colour whose nearest possible distance
// to the cell exceeds the smallest farthest distance of any colour cannot win.
class Plan9Index {
 public:
  Plan9Index() : palette_(MakePlan9()) {
    for (int cell = 0; cell < kCells * kCells * kCells; ++cell) {
      const int lo[3] = {(cell >> 8) * 16, ((cell >> 4) & 15) * 16, (cell & 15) * 16};
      int best_far = INT_MAX;
      int near[256];
      for (int i = 0; i < 256; ++i) {
        int n = 0, f = 0;
        for (int k = 0; k < 3; ++k) {
          const int c = palette_[size_t(i)][size_t(k)];
          const int a = lo[k], z = lo[k] + 15;
          const int dn = c < a ? a - c : c > z ? c - z : 0;
          const int df = std::max(std::abs(c - a), std::abs(c - z));
          n += dn * dn;
          f += df * df;
        }
        near[i] = n;
        best_far = std::min(best_far, f);
      }
      start_[cell] = uint16_t(candidates_.size());
      for (int i = 0; i < 256; ++i) {
        if (near[i] <= best_far) candidates_.push_back(uint8_t(i));
      }
    }
    start_[kCells * kCells * kCells] = uint16_t(candidates_.size());
  }

  const Palette& palette() const { return palette_; }

  int Nearest(int r, int g, int b) const {
    const int cell = ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4);
    int best = 0, best_d = INT_MAX;
    for (int k = start_[cell]; k < start_[cell + 1]; ++k) {
      const int i = candidates_[size_t(k)];
      const int d = Distance(palette_[size_t(i)], r, g, b);
      if (d < best_d) best_d = d, best = i;
    }
    return best;
  }

 private:
  static constexpr int kCells = 16;
  Palette palette_;
  uint16_t start_[kCells * kCells * kCells + 1];
  std::vector<uint8_t> candidates_;
};

const Plan9Index& Index() {
  static const Plan9Index index;
  return index;
}

}  // namespace

const Palette& Plan9Palette() {
  return Index().palette();
}

int NearestPlan9(int r, int g, int b) {
  return Index().Nearest(r, g, b);
}

std::vector<uint8_t> DitherPlan9(const Image& image) {
  const Plan9Index& index = Index();
  const Palette& pal = index.palette();
  const int w = image.width();
  std::vector<uint8_t> out(size_t(w) * size_t(image.height()));
  // Errors in sixteenths, for this row and the next, one pixel of margin on both sides.
  std::vector<int> cur(size_t(w + 2) * 3), next(size_t(w + 2) * 3);
  for (int y = 0; y < image.height(); ++y) {
    std::fill(next.begin(), next.end(), 0);
    const uint8_t* src = image.row(y);
    for (int x = 0; x < w; ++x) {
      const unsigned a = src[4 * x + 3];
      int want[3];
      for (int c = 0; c < 3; ++c) {
        const int v = a == 255 ? src[4 * x + c] : int((src[4 * x + c] * a + 127) / 255);
        want[c] = std::clamp(v + ((cur[size_t(x + 1) * 3 + c] + 8) >> 4), 0, 255);
      }
      const int i = index.Nearest(want[0], want[1], want[2]);
      out[size_t(y) * w + x] = uint8_t(i);
      for (int c = 0; c < 3; ++c) {
        const int e = want[c] - pal[size_t(i)][size_t(c)];
        cur[size_t(x + 2) * 3 + c] += e * 7;
        next[size_t(x) * 3 + c] += e * 3;
        next[size_t(x + 1) * 3 + c] += e * 5;
        next[size_t(x + 2) * 3 + c] += e;
      }
    }
    std::swap(cur, next);
  }
  return out;
}

}  // namespace imaging
