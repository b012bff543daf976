/*
 * Turns a request (resize, fit or fill, with an anchor) and a source size into a Plan, whose
 * ResampleGeometry names the source box, the size to scale it to and the window to keep. Transform
 * applies such a plan to a decoded image in one go. StreamedTransform instead hands the decoder a
 * DecodeOptions: max_shrink picks a load-time reduction from the plan, and rows builds a
 * RowResampler whose geometry GeometryFor rescales to the reduced image. Its Finish is called
 * after decoding to take the result.
 */
#include "imaging/transform.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace imaging {
namespace {

struct Rect {
  int x, y, w, h;
};

// The w x h rectangle of a W x H area that the anchor keeps, clipped to the area. Centred
// offsets are rounded down.
Rect AnchorRect(int W, int H, int w, int h, Anchor anchor) {
  // Example: keeping 300 of 1000 columns gives x=350 when centred and 700 for kRight. When w
  // exceeds W the offset turns negative, and clipping keeps [0, W).
  int x = (W - w) / 2, y = (H - h) / 2;
  switch (anchor) {
    case Anchor::kTopLeft:
      x = 0, y = 0;
      break;
    case Anchor::kTop:
      y = 0;
      break;
    case Anchor::kTopRight:
      x = W - w, y = 0;
      break;
    case Anchor::kLeft:
      x = 0;
      break;
    case Anchor::kRight:
      x = W - w;
      break;
    case Anchor::kBottomLeft:
      x = 0, y = H - h;
      break;
    case Anchor::kBottom:
      y = H - h;
      break;
    case Anchor::kBottomRight:
      x = W - w, y = H - h;
      break;
    case Anchor::kCenter:
      break;
  }
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = std::min(x + w, W), y1 = std::min(y + h, H);
  return Rect{x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
}

// Scales the rectangle r of the source to width x height (a side of 0 follows the aspect
// ratio), keeping the window of the scaled image.
Plan Scale(Rect r, int width, int height, Rect window) {
  Plan p;
  p.empty = false;
  ResampleGeometry& s = p.geometry;
  // The box and the clip are the same rectangle, so pixels outside the crop never contribute to
  // edge outputs.
  s.x0 = s.clip_x0 = r.x;
  s.y0 = s.clip_y0 = r.y;
  s.x1 = s.clip_x1 = r.x + r.w;
  s.y1 = s.clip_y1 = r.y + r.h;
  s.scaled_width = width;
  s.scaled_height = height;
  s.out_x = window.x;
  s.out_y = window.y;
  s.out_width = window.w;
  s.out_height = window.h;
  return p;
}

// Width and height of a resize of a w x h source; false when the result is empty.
bool ResizeSize(int w, int h, int* width, int* height) {
  // Both sides zero, or any side negative, means nothing to produce. Example: 400x300 with width
  // 200 and height 0 gives height floor(200*300/400 + 0.5) = 150, and never less than 1.
  if (*width < 0 || *height < 0 || (*width == 0 && *height == 0)) return false;
  if (*width == 0) *width = std::max(1, int(std::floor(double(*height) * w / h + 0.5)));
  if (*height == 0) *height = std::max(1, int(std::floor(double(*width) * h / w + 0.5)));
  return true;
}

Plan Resize(int w, int h, int width, int height) {
  if (!ResizeSize(w, h, &width, &height)) return Plan{};
  return Scale({0, 0, w, h}, width, height, {0, 0, width, height});
}

Plan Fill(int w, int h, int width, int height, Anchor anchor) {
  // For sources of at least 100x100, a crop at the target ratio is anchored in the source and
  // scaled. Example: 1000x500 to 200x200 has ratio 2 > 1, so the crop is 500 wide, centred at
  // x=250, and scaled to 200x200.
  if (width <= 0 || height <= 0) return Plan{};
  const double src_ratio = double(w) / h, dst_ratio = double(width) / height;
  if (w >= 100 && h >= 100) {
    Rect crop;
    if (src_ratio < dst_ratio) {
      const double ch = double(w) * height / width;
      crop = AnchorRect(w, h, w, int(std::max(1.0, ch) + 0.5), anchor);
    } else {
      const double cw = double(h) * width / height;
      crop = AnchorRect(w, h, int(std::max(1.0, cw) + 0.5), h, anchor);
    }
    return Scale(crop, width, height, {0, 0, width, height});
  }
  // Smaller sources are scaled whole to cover the target, then the anchored window is kept.
  // Example: 80x40 to 50x50 scales to 100x50 and keeps x from 25 to 75.
  int sw = src_ratio < dst_ratio ? width : 0;
  int sh = src_ratio < dst_ratio ? 0 : height;
  ResizeSize(w, h, &sw, &sh);
  return Scale({0, 0, w, h}, sw, sh, AnchorRect(sw, sh, width, height, anchor));
}

// Sources that already fit are kept at their size as a copy plan; larger ones shrink to the
// limiting side. Example: 1000x500 into 300x300 gives 300 x int(300/2) = 150. A side truncated to
// 0 is then derived from the aspect ratio by ResizeSize and is at least 1.
Plan Fit(int w, int h, int width, int height) {
  if (width <= 0 || height <= 0) return Plan{};
  if (w <= width && h <= height) return Resize(w, h, w, h);
  const double src_ratio = double(w) / h;
  if (src_ratio > double(width) / height) return Resize(w, h, width, int(width / src_ratio));
  return Resize(w, h, int(height * src_ratio), height);
}

}  // namespace

std::optional<Process> ParseProcess(std::string_view name) {
  if (name == "fit") return Process::kFit;
  if (name == "fill") return Process::kFill;
  // An empty process name means resize.
  if (name == "resize" || name.empty()) return Process::kResize;
  return std::nullopt;
}

std::optional<Anchor> ParseAnchor(std::string_view name) {
  std::string lower(name);
  // Lowercases ASCII letters only, so anchor names match in any case; an empty name means centre.
  for (char& c : lower) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  static constexpr std::pair<std::string_view, Anchor> kNames[] = {
      {"", Anchor::kCenter},
      {"center", Anchor::kCenter},
      {"top", Anchor::kTop},
      {"bottom", Anchor::kBottom},
      {"left", Anchor::kLeft},
      {"right", Anchor::kRight},
      {"topleft", Anchor::kTopLeft},
      {"topright", Anchor::kTopRight},
      {"bottomleft", Anchor::kBottomLeft},
      {"bottomright", Anchor::kBottomRight},
  };
  for (const auto& [n, a] : kNames) {
    if (lower == n) return a;
  }
  return std::nullopt;
}

Plan MakePlan(const Request& r, int w, int h) {
  if (w <= 0 || h <= 0) return Plan{};
  switch (r.process) {
    case Process::kFit:
      return Fit(w, h, r.width, r.height);
    case Process::kFill:
      // Filling to the source's own size is a plain copy.
      if (w == r.width && h == r.height) return Resize(w, h, w, h);
      return Fill(w, h, r.width, r.height, r.anchor);
    case Process::kResize:
      break;
  }
  return Resize(w, h, r.width, r.height);
}

// The shrink is at most half the smaller reduction factor, so the Lanczos pass still reduces by at
// least 2 after loading. Example: 4000x3000 to 500x375 gives factors 8 and 8, f=4, and a shrink of
// 4.
int MaxShrink(const Plan& plan) {
  if (plan.empty) return 1;
  const ResampleGeometry& s = plan.geometry;
  const double fx = (s.x1 - s.x0) / s.scaled_width;
  const double fy = (s.y1 - s.y0) / s.scaled_height;
  const double f = std::min(fx, fy) / 2;
  return f >= 8 ? 8 : f >= 4 ? 4 : f >= 2 ? 2 : 1;
}

// Rescales a plan made for the full upright size to an image reduced on load. d is the rounded
// smaller ratio: for example, 4000x3000 loaded as 500x375 gives d=8. Box edges divide as doubles;
// clip starts round down and clip ends round up, capped at the reduced size.
ResampleGeometry GeometryFor(const Plan& plan, int width, int height, int full_width,
                             int full_height) {
  ResampleGeometry s = plan.geometry;
  if (width != full_width || height != full_height) {
    // A reduction on load: pixel i stands for source pixels [i*d, (i+1)*d).
    const double dx = double(full_width) / width;
    const double dy = double(full_height) / height;
    const int d = std::max(1, int(std::lround(std::min(dx, dy))));
    s.x0 /= d, s.x1 /= d, s.y0 /= d, s.y1 /= d;
    s.clip_x0 /= d, s.clip_y0 /= d;
    s.clip_x1 = std::min(width, (s.clip_x1 + d - 1) / d);
    s.clip_y1 = std::min(height, (s.clip_y1 + d - 1) / d);
  }
  return s;
}

Image Apply(const Image& src, const Plan& plan, int full_width, int full_height) {
  if (plan.empty || src.empty()) return Image();
  return Resample(src, GeometryFor(plan, src.width(), src.height(), full_width, full_height));
}

StreamedTransform::StreamedTransform(const Request& request) : request_(request) {}
StreamedTransform::~StreamedTransform() = default;

DecodeOptions StreamedTransform::Options() {
  DecodeOptions o;
  o.max_shrink = [this](int w, int h) { return MaxShrink(MakePlan(request_, w, h)); };
  o.rows = [this](int w, int h, int full_w, int full_h, bool opaque) -> RowResampler* {
    const Plan plan = MakePlan(request_, full_w, full_h);
    // Answering nullptr when there is no plan or the output is too large makes the decoder fill a
    // whole image instead.
    if (plan.empty || !CheckSize(plan.geometry.out_width, plan.geometry.out_height)) return nullptr;
    // Copies and pure crops are taken from the whole image, exactly.
    const ResampleGeometry& s = plan.geometry;
    if (s.x1 - s.x0 == s.scaled_width && s.y1 - s.y0 == s.scaled_height) return nullptr;
    // Both lambdas capture this and the resampler is owned here, so the StreamedTransform must
    // outlive the decode that uses these options.
    resampler_ = std::make_unique<RowResampler>(GeometryFor(plan, w, h, full_w, full_h), opaque);
    return resampler_.get();
  };
  return o;
}

// Valid only after the rows callback has answered a resampler and the decoder has fed it.
Image StreamedTransform::Finish() {
  Image out = resampler_->Finish();
  resampler_.reset();
  return out;
}

// The plan is made for the image's own size, so GeometryFor leaves the geometry unchanged.
Image Transform(const Image& src, const Request& request) {
  return Apply(src, MakePlan(request, src.width(), src.height()), src.width(), src.height());
}

}  // namespace imaging
