#include "imaging/resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace imaging {
namespace {

typedef float v4f __attribute__((vector_size(16)));

// Weights of one axis: output i takes count[i] source pixels from first[i] on, with the
// weights at taps * i.
struct Axis {
  int taps = 1;
  bool copy = false;  // output i is source first[i] unchanged
  std::vector<int> first;
  std::vector<int> count;
  std::vector<float> weights;
};

Axis MakeAxis(double in0, double in1, int clip0, int clip1, int scaled, int out0, int n) {
  Axis a;
  a.first.resize(size_t(n));
  a.count.resize(size_t(n));
  const double scale = (in1 - in0) / scaled;
  if (scale == 1.0 && in0 == std::floor(in0)) {
    a.copy = true;
    for (int i = 0; i < n; ++i) {
      a.first[size_t(i)] = std::clamp(int(in0) + out0 + i, clip0, clip1 - 1);
      a.count[size_t(i)] = 1;
    }
    return a;
  }
  // Reducing widens the kernel by the scale factor, so that every source pixel counts.
  const double fscale = std::max(scale, 1.0);
  const double support = 3.0 * fscale;
  a.taps = int(std::ceil(support)) * 2 + 1;
  a.weights.assign(size_t(n) * size_t(a.taps), 0.0f);
  std::vector<double> w(size_t(a.taps));
  for (int i = 0; i < n; ++i) {
    const double center = in0 + (out0 + i + 0.5) * scale;
    int lo = std::max(int(std::floor(center - support + 0.5)), clip0);
    int hi = std::min(int(std::floor(center + support + 0.5)), clip1);
    if (hi - lo > a.taps) hi = lo + a.taps;
    if (hi <= lo) {  // the box lies outside the clip: take the nearest edge pixel
      lo = std::clamp(int(std::floor(center)), clip0, clip1 - 1);
      hi = lo + 1;
    }
    double sum = 0;
    for (int x = lo; x < hi; ++x) {
      w[size_t(x - lo)] = Lanczos3((x - center + 0.5) / fscale);
      sum += w[size_t(x - lo)];
    }
    if (sum == 0) {
      lo = std::clamp(int(std::floor(center)), clip0, clip1 - 1);
      hi = lo + 1;
      w[0] = sum = 1;
    }
    a.first[size_t(i)] = lo;
    a.count[size_t(i)] = hi - lo;
    for (int x = lo; x < hi; ++x) {
      a.weights[size_t(i) * size_t(a.taps) + size_t(x - lo)] = float(w[size_t(x - lo)] / sum);
    }
  }
  return a;
}

inline uint8_t Clamp8(float v) {
  return v <= 0.0f ? 0 : v >= 255.0f ? 255 : uint8_t(int(v + 0.5f));
}

// Filters source rows [y0, y1) along x into premultiplied pixels, out_width wide.
void Horizontal(const Image& src, const Axis& ax, int y0, int y1, bool opaque, uint8_t* out,
                size_t out_stride) {
  const int n = int(ax.first.size());
  const int lo = ax.first.empty() ? 0 : ax.first.front();
  int hi = lo;
  for (int i = 0; i < n; ++i) hi = std::max(hi, ax.first[size_t(i)] + ax.count[size_t(i)]);
  std::vector<v4f> row(size_t(hi - lo));
  for (int y = y0; y < y1; ++y) {
    const uint8_t* s = src.row(y);
    for (int x = lo; x < hi; ++x) {
      const uint8_t* p = s + size_t(x) * 4;
      const float a = p[3];
      v4f v = {float(p[0]), float(p[1]), float(p[2]), a};
      if (!opaque && p[3] != 255) {
        const float k = a * (1.0f / 255.0f);
        v = v4f{v[0] * k, v[1] * k, v[2] * k, a};
      }
      row[size_t(x - lo)] = v;
    }
    uint8_t* d = out + out_stride * size_t(y - y0);
    for (int i = 0; i < n; ++i) {
      const v4f* p = row.data() + (ax.first[size_t(i)] - lo);
      v4f acc = {0, 0, 0, 0};
      if (ax.copy) {
        acc = p[0];
      } else {
        const float* w = ax.weights.data() + size_t(i) * size_t(ax.taps);
        for (int k = 0, c = ax.count[size_t(i)]; k < c; ++k) acc += w[k] * p[k];
      }
      d[4 * i + 0] = Clamp8(acc[0]);
      d[4 * i + 1] = Clamp8(acc[1]);
      d[4 * i + 2] = Clamp8(acc[2]);
      d[4 * i + 3] = Clamp8(acc[3]);
    }
  }
}

}  // namespace

double Lanczos3(double x) {
  if (x == 0.0) return 1.0;
  if (x <= -3.0 || x >= 3.0) return 0.0;
  const double px = M_PI * x;
  return 3.0 * std::sin(px) * std::sin(px / 3.0) / (px * px);
}

Image Resample(const Image& src, const ResampleSpec& s) {
  Image out(s.out_width, s.out_height);
  if (out.empty() || src.empty()) return Image();
  const Axis ax = MakeAxis(s.x0, s.x1, s.clip_x0, s.clip_x1, s.scaled_width, s.out_x, s.out_width);
  const Axis ay =
      MakeAxis(s.y0, s.y1, s.clip_y0, s.clip_y1, s.scaled_height, s.out_y, s.out_height);
  if (ax.copy && ay.copy) {
    for (int y = 0; y < out.height(); ++y) {
      std::memcpy(out.row(y), src.row(ay.first[size_t(y)]) + size_t(ax.first[0]) * 4, out.stride());
    }
    return out;
  }
  const bool opaque = src.Opaque();
  // Only the source rows the vertical pass reads are filtered horizontally.
  const int y0 = ay.first.front();
  int y1 = y0;
  for (size_t i = 0; i < ay.first.size(); ++i) y1 = std::max(y1, ay.first[i] + ay.count[i]);
  const size_t tmp_stride = out.stride();
  std::unique_ptr<uint8_t[]> tmp(new uint8_t[tmp_stride * size_t(y1 - y0)]);
  Horizontal(src, ax, y0, y1, opaque, tmp.get(), tmp_stride);

  const size_t n = tmp_stride;
  std::vector<float> acc(n);
  for (int y = 0; y < out.height(); ++y) {
    const int first = ay.first[size_t(y)] - y0;
    uint8_t* d = out.row(y);
    if (ay.copy) {
      std::memcpy(d, tmp.get() + tmp_stride * size_t(first), n);
    } else {
      std::fill(acc.begin(), acc.end(), 0.0f);
      const float* w = ay.weights.data() + size_t(y) * size_t(ay.taps);
      for (int k = 0, c = ay.count[size_t(y)]; k < c; ++k) {
        const uint8_t* r = tmp.get() + tmp_stride * size_t(first + k);
        const float wk = w[k];
        for (size_t i = 0; i < n; ++i) acc[i] += wk * float(r[i]);
      }
      for (size_t i = 0; i < n; ++i) d[i] = Clamp8(acc[i]);
    }
    if (!opaque) {
      for (size_t i = 0; i < n; i += 4) {
        const unsigned a = d[i + 3];
        if (a == 255) continue;
        for (int c = 0; c < 3; ++c) {
          d[i + c] = a == 0 ? 0 : uint8_t(std::min(255u, (d[i + c] * 255u + a / 2) / a));
        }
      }
    }
  }
  return out;
}

}  // namespace imaging
