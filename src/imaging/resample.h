// Separable three-lobe Lanczos resampling with premultiplied alpha.
#pragma once

#include "imaging/image.h"

namespace imaging {

// A region of the source scaled to scaled_width x scaled_height, of which the window
// (out_x, out_y, out_width, out_height) is kept. The box may be fractional; only the
// pixels of the clip rectangle contribute (the image's own pixels when cropping first).
struct ResampleSpec {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int clip_x0 = 0, clip_y0 = 0, clip_x1 = 0, clip_y1 = 0;
  int scaled_width = 0, scaled_height = 0;
  int out_x = 0, out_y = 0, out_width = 0, out_height = 0;
};

// The kernel: sinc(x) * sinc(x / 3) for |x| < 3, else 0.
double Lanczos3(double x);

// Resamples horizontally first, then vertically; an axis whose box keeps its size at a
// whole-pixel offset is copied, not filtered. Colours are weighted by their opacity.
Image Resample(const Image& src, const ResampleSpec& spec);

}  // namespace imaging
