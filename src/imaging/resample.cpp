/*
 * Builds per-axis Lanczos-3 weight tables and applies them in two passes. RowResampler filters
 * each incoming source row horizontally into a buffer of premultiplied rows; Finish then filters
 * those rows vertically and undoes the premultiplication. Resample drives a RowResampler over a
 * whole image, or copies rows directly when neither axis needs filtering. Both paths use MakeAxis,
 * so the row range a RowResampler asks for is exactly the span its vertical taps touch.
 */
#include "imaging/resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace imaging {
namespace {

// One RGBA pixel as four floats, so a single vector operation accumulates all channels of a tap.
typedef float v4f __attribute__((vector_size(16)));

// Weights of one axis: output i takes count[i] source pixels from first[i] on, with the
// weights at taps * i.
struct Axis {
  // Stride between consecutive outputs' weights; count[i] may be smaller.
  int taps = 1;
  bool copy = false;  // output i is source first[i] unchanged
  std::vector<int> first;
  std::vector<int> count;
  std::vector<float> weights;
};

// Maps the box [in0, in1) onto `scaled` outputs but builds only outputs out0 to out0+n-1. Example:
// in0=0, in1=1000, scaled=250 gives scale 4, support 12 and taps 25; output 0 centres at 2.0, its
// span floor(-9.5)=-10 is clipped to 0, and it takes pixels 0 to 13.
Axis MakeAxis(double in0, double in1, int clip0, int clip1, int scaled, int out0, int n) {
  Axis a;
  a.first.resize(size_t(n));
  a.count.resize(size_t(n));
  const double scale = (in1 - in0) / scaled;
  // Copy mode applies when the size is kept at a whole-pixel offset: output i is source
  // in0+out0+i, clamped to the clip.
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
    // Pixel x has its centre at x+0.5, hence the +0.5 here and in the kernel argument below.
    int lo = std::max(int(std::floor(center - support + 0.5)), clip0);
    int hi = std::min(int(std::floor(center + support + 0.5)), clip1);
    // Keeps the span within the taps slots reserved for each output, so one output's weights never
    // reach the next output's slot.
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
    // If the weights cancel to zero, the nearest pixel is taken alone, which also avoids dividing
    // by zero.
    if (sum == 0) {
      lo = std::clamp(int(std::floor(center)), clip0, clip1 - 1);
      hi = lo + 1;
      w[0] = sum = 1;
    }
    a.first[size_t(i)] = lo;
    a.count[size_t(i)] = hi - lo;
    // Normalising to a sum of 1 keeps flat areas at their value.
    for (int x = lo; x < hi; ++x) {
      a.weights[size_t(i) * size_t(a.taps) + size_t(x - lo)] = float(w[size_t(x - lo)] / sum);
    }
  }
  return a;
}

inline uint8_t Clamp8(float v) {
  // Rounds to nearest and saturates, since the negative lobes can push sums outside 0..255.
  return v <= 0.0f ? 0 : v >= 255.0f ? 255 : uint8_t(int(v + 0.5f));
}

}  // namespace

struct RowResampler::Axes {
  Axis x, y;
};

RowResampler::RowResampler(const ResampleGeometry& s, bool opaque)
    : axes_(std::make_unique<Axes>()), opaque_(opaque), out_(s.out_width, s.out_height) {
  // With an empty output the row range stays 0..0, so no rows are asked for and Finish returns an
  // empty image.
  if (out_.empty()) return;
  axes_->x = MakeAxis(s.x0, s.x1, s.clip_x0, s.clip_x1, s.scaled_width, s.out_x, s.out_width);
  axes_->y = MakeAxis(s.y0, s.y1, s.clip_y0, s.clip_y1, s.scaled_height, s.out_y, s.out_height);
  const Axis& ax = axes_->x;
  const Axis& ay = axes_->y;
  // The span of each axis is the maximum of first+count over all outputs.
  y0_ = ay.first.front();
  y1_ = y0_;
  for (size_t i = 0; i < ay.first.size(); ++i) y1_ = std::max(y1_, ay.first[i] + ay.count[i]);
  x0_ = ax.first.front();
  x1_ = x0_;
  for (size_t i = 0; i < ax.first.size(); ++i) x1_ = std::max(x1_, ax.first[i] + ax.count[i]);
  // One output-width row per source row in [y0_, y1_), already filtered horizontally and stored as
  // 8-bit premultiplied values.
  tmp_.reset(new uint8_t[out_.stride() * size_t(y1_ - y0_)]);
  row_.resize(size_t(x1_ - x0_));
}

RowResampler::~RowResampler() = default;

void RowResampler::Row(int y, const uint8_t* src) {
  // Rows outside the vertical taps' span are dropped, so a decoder may feed every row it makes.
  if (y < y0_ || y >= y1_) return;
  const Axis& ax = axes_->x;
  for (int x = x0_; x < x1_; ++x) {
    const uint8_t* p = src + size_t(x) * 4;
    const float a = p[3];
    v4f v = {float(p[0]), float(p[1]), float(p[2]), a};
    // Weighting by opacity before filtering stops the colours of transparent pixels from bleeding
    // into their neighbours.
    if (!opaque_ && p[3] != 255) {
      const float k = a * (1.0f / 255.0f);
      v = v4f{v[0] * k, v[1] * k, v[2] * k, a};
    }
    row_[size_t(x - x0_)] = v;
  }
  uint8_t* d = tmp_.get() + out_.stride() * size_t(y - y0_);
  for (int i = 0, n = out_.width(); i < n; ++i) {
    const v4f* p = row_.data() + (ax.first[size_t(i)] - x0_);
    v4f acc = {0, 0, 0, 0};
    if (ax.copy) {
      acc = p[0];
    } else {
      const float* w = ax.weights.data() + size_t(i) * size_t(ax.taps);
      for (int k = 0, c = ax.count[size_t(i)]; k < c; ++k) acc += w[k] * p[k];
    }
    // The intermediate is rounded to 8 bits, so the vertical pass works on quantised premultiplied
    // values.
    d[4 * i + 0] = Clamp8(acc[0]);
    d[4 * i + 1] = Clamp8(acc[1]);
    d[4 * i + 2] = Clamp8(acc[2]);
    d[4 * i + 3] = Clamp8(acc[3]);
  }
}

// Expects every row of [first_row, end_row) to have been fed. It frees the intermediate buffer and
// moves the result out.
Image RowResampler::Finish() {
  if (out_.empty()) return Image();
  const Axis& ay = axes_->y;
  const size_t n = out_.stride();
  std::vector<float> acc(n);
  for (int y = 0; y < out_.height(); ++y) {
    const int first = ay.first[size_t(y)] - y0_;
    uint8_t* d = out_.row(y);
    if (ay.copy) {
      std::memcpy(d, tmp_.get() + n * size_t(first), n);
    } else {
      std::fill(acc.begin(), acc.end(), 0.0f);
      const float* w = ay.weights.data() + size_t(y) * size_t(ay.taps);
      for (int k = 0, c = ay.count[size_t(y)]; k < c; ++k) {
        const uint8_t* r = tmp_.get() + n * size_t(first + k);
        const float wk = w[k];
        for (size_t i = 0; i < n; ++i) acc[i] += wk * float(r[i]);
      }
      for (size_t i = 0; i < n; ++i) d[i] = Clamp8(acc[i]);
    }
    // Undoes the premultiplication with rounding, for example 50 at alpha 100 gives (12750 + 50) /
    // 100 = 128. Fully transparent pixels become black, and the min caps colours that rounding
    // left above their alpha.
    if (!opaque_) {
      for (size_t i = 0; i < n; i += 4) {
        const unsigned a = d[i + 3];
        if (a == 255) continue;
        for (int c = 0; c < 3; ++c) {
          d[i + c] = a == 0 ? 0 : uint8_t(std::min(255u, (d[i + c] * 255u + a / 2) / a));
        }
      }
    }
  }
  tmp_.reset();
  return std::move(out_);
}

double Lanczos3(double x) {
  // x = 0 is handled on its own because the formula divides by x squared.
  if (x == 0.0) return 1.0;
  if (x <= -3.0 || x >= 3.0) return 0.0;
  const double px = M_PI * x;
  return 3.0 * std::sin(px) * std::sin(px / 3.0) / (px * px);
}

Image Resample(const Image& src, const ResampleGeometry& s) {
  if (src.empty() || s.out_width <= 0 || s.out_height <= 0) return Image();
  const Axis ax = MakeAxis(s.x0, s.x1, s.clip_x0, s.clip_x1, s.scaled_width, s.out_x, s.out_width);
  const Axis ay =
      MakeAxis(s.y0, s.y1, s.clip_y0, s.clip_y1, s.scaled_height, s.out_y, s.out_height);
  // When both axes are copies, rows are copied straight from the source, from column ax.first[0]
  // on, with no float pass.
  if (ax.copy && ay.copy) {
    Image out(s.out_width, s.out_height);
    for (int y = 0; y < out.height(); ++y) {
      std::memcpy(out.row(y), src.row(ay.first[size_t(y)]) + size_t(ax.first[0]) * 4, out.stride());
    }
    return out;
  }
  // Opacity is scanned once so that fully opaque images skip the weighting.
  RowResampler r(s, src.Opaque());
  for (int y = r.first_row(); y < r.end_row(); ++y) r.Row(y, src.row(y));
  return r.Finish();
}

}  // namespace imaging
