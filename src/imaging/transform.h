// Bringing an image to a requested size: fit, fill (with an anchor) and resize.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "imaging/decode.h"
#include "imaging/image.h"
#include "imaging/resample.h"

namespace imaging {

enum class Process { kFit, kFill, kResize };
enum class Anchor {
  kCenter,
  kTop,
  kBottom,
  kLeft,
  kRight,
  kTopLeft,
  kTopRight,
  kBottomLeft,
  kBottomRight
};

// "fit", "fill", "resize" exactly; the empty text is resize.
std::optional<Process> ParseProcess(std::string_view name);
// The anchor names compared without regard to case; the empty text is center.
std::optional<Anchor> ParseAnchor(std::string_view name);

struct Request {
  Process process = Process::kResize;
  Anchor anchor = Anchor::kCenter;
  int width = 0;
  int height = 0;
};

// fit: scaled down into width x height keeping the aspect ratio, never enlarged.
// fill: exactly width x height, covered by the scaled source and cropped at the anchor;
//   sources of at least 100x100 are cropped to the target's aspect ratio first, smaller
//   ones scaled first.
// resize: exactly width x height; a side of 0 follows the aspect ratio.
// Degenerate requests (fit or fill with a side below 1, resize with a negative side or both
// sides 0, a source without pixels) give an empty image.
struct Plan {
  bool empty = true;
  ResampleGeometry geometry;  // in the pixels of the full-size source
};
Plan MakePlan(const Request& request, int src_width, int src_height);

// The largest shrink-on-load divisor for a plan: the reduced source must stay at least
// twice the scaled size on both axes, so that the Lanczos filter still does the reducing.
int MaxShrink(const Plan& plan);

// Carries out a plan made for a full_width x full_height source on `src`, which is that
// source or a reduction of it by a power of two.
Image Apply(const Image& src, const Plan& plan, int full_width, int full_height);

// The resampling geometry of a plan for a full_width x full_height source, carried out on a
// width x height reduction of it.
ResampleGeometry GeometryFor(const Plan& plan, int width, int height, int full_width,
                             int full_height);

// Decoding options that transform a JPEG or PNG while it is decoded: JPEGs reduced on load
// where the request allows, each row filtered as it arrives, so that the full image is
// never held.
// After a successful Decode with Options(), streamed() tells whether that happened (then the
// Decoded image is empty and Finish gives the result); otherwise the Decoded image is the
// whole source (other formats, turned JPEGs, interlaced PNGs, degenerate or oversized
// results).
class StreamedTransform {
 public:
  explicit StreamedTransform(const Request& request);
  ~StreamedTransform();
  DecodeOptions Options();
  bool streamed() const { return resampler_ != nullptr; }
  Image Finish();

 private:
  Request request_;
  std::unique_ptr<RowResampler> resampler_;
};

// MakePlan and Apply in one.
Image Transform(const Image& src, const Request& request);

}  // namespace imaging
