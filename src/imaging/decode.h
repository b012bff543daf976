// Decoding JPEG, PNG, GIF (first frame), BMP, TIFF and WebP into an Image.
#pragma once

#include <functional>
#include <string_view>

#include "imaging/image.h"
#include "imaging/resample.h"

namespace imaging {

// Every decoded JPEG is turned upright according to its EXIF orientation tag (values 2 to
// 8), local and remote sources alike.
struct DecodeOptions {
  // Shrink-on-load: asked with the upright size of the full image, answers the largest
  // divisor (1, 2, 4 or 8) by which the decoder may reduce it. Only JPEG decoding reduces.
  std::function<int(int width, int height)> max_shrink;
  // Row streaming, for JPEGs that need no turning and non-interlaced PNGs: asked with the
  // decoded size, the full upright size and whether every pixel is opaque before any pixel
  // is decoded; a resampler it answers is fed the rows instead of an image being filled
  // (the Decoded image then stays empty). nullptr asks for the whole image.
  std::function<RowResampler*(int width, int height, int full_width, int full_height, bool opaque)>
      rows;
  // The largest image, in pixels, that may be decoded; larger declared sizes are refused
  // before any pixel memory is taken. At most kMaxPixels.
  int64_t max_pixels = kMaxPixels;
};

struct Decoded {
  Image image;
  Format format = Format::kUnknown;
  // Upright size of the full image; larger than the image's when it was reduced on load.
  int full_width = 0;
  int full_height = 0;
};

// Recognises the format from the first bytes of `data` and decodes it.
Result<Decoded> Decode(std::string_view data, const DecodeOptions& options = {});

// The individual decoders; `data` is known to carry their signature.
Result<Decoded> DecodeJPEG(std::string_view data, const DecodeOptions& options);
Result<Image> DecodePNG(std::string_view data, const DecodeOptions& options);
Result<Image> DecodeGIF(std::string_view data, const DecodeOptions& options);
Result<Image> DecodeBMP(std::string_view data, const DecodeOptions& options);
Result<Image> DecodeTIFF(std::string_view data, const DecodeOptions& options);
Result<Image> DecodeWebP(std::string_view data, const DecodeOptions& options);

// Turns an image as EXIF orientation `orientation` (1 to 8) says; other values leave it.
Image Orient(Image image, int orientation);

// The EXIF orientation tag of a JPEG APP1 segment's payload (starting "Exif\0\0"), or 1.
int ExifOrientation(std::string_view app1);

}  // namespace imaging
