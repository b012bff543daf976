// Separable three-lobe Lanczos resampling with premultiplied alpha.
#pragma once

#include <memory>
#include <vector>

#include "imaging/image.h"

namespace imaging {

// A region of the source scaled to scaled_width x scaled_height, of which the window
// (out_x, out_y, out_width, out_height) is kept. The box may be fractional; only the
// pixels of the clip rectangle contribute (the image's own pixels when cropping first).
struct ResampleGeometry {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int clip_x0 = 0, clip_y0 = 0, clip_x1 = 0, clip_y1 = 0;
  int scaled_width = 0, scaled_height = 0;
  int out_x = 0, out_y = 0, out_width = 0, out_height = 0;
};

// The kernel: sinc(x) * sinc(x / 3) for |x| < 3, else 0.
double Lanczos3(double x);

// The resampling fed one source row at a time, in order, so that a decoder can hand over
// rows as it makes them: each row of [first_row, end_row) is filtered horizontally at once
// (others are ignored); Finish makes the vertical pass. Only the rows the result needs are
// ever held, already narrowed to the output width.
class RowResampler {
 public:
  // `opaque`: every source pixel is fully opaque (skips the weighting by opacity).
  RowResampler(const ResampleGeometry& geometry, bool opaque);
  ~RowResampler();
  int first_row() const { return y0_; }
  int end_row() const { return y1_; }
  void Row(int y, const uint8_t* rgba);
  Image Finish();

 private:
  struct Axes;
  std::unique_ptr<Axes> axes_;
  bool opaque_;
  Image out_;
  int x0_ = 0, x1_ = 0, y0_ = 0, y1_ = 0;
  std::unique_ptr<uint8_t[]> tmp_;  // horizontally filtered rows y0_..y1_, premultiplied
  std::vector<float __attribute__((vector_size(16)))> row_;
};

// Resamples horizontally first, then vertically; an axis whose box keeps its size at a
// whole-pixel offset is copied, not filtered. Colours are weighted by their opacity.
Image Resample(const Image& src, const ResampleGeometry& geometry);

}  // namespace imaging
