/*
 * Sends an image to the encoder of the requested format, passing quality only to JPEG and WebP;
 * BMP, TIFF and unknown formats fail with a message naming the format.
 */
#include "imaging/encode.h"

namespace imaging {

Result<std::string> Encode(const Image& image, Format format, int quality) {
  switch (format) {
    case Format::kJPEG:
      return EncodeJPEG(image, quality);
    case Format::kPNG:
      return EncodePNG(image);
    case Format::kGIF:
      return EncodeGIF(image);
    case Format::kWebP:
      return EncodeWebP(image, quality);
    default:
      break;
  }
  return Fail("no encoder for format '" + std::string(FormatName(format)) + "'");
}

}  // namespace imaging
