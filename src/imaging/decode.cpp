/*
 * Picks a decoder from the format sniffed in the data and wraps its Image in a Decoded. JPEG goes
 * straight through, because its decoder already fills in the format and the full, pre-reduction
 * size. For every other format, the full size is the decoded size. An unrecognised format leaves
 * the "unknown format" error in place.
 */
#include "imaging/decode.h"

namespace imaging {

Result<Decoded> Decode(std::string_view data, const DecodeOptions& options) {
  const Format format = Sniff(data);
  if (format == Format::kJPEG) return DecodeJPEG(data, options);
  Result<Image> image = Fail("image: unknown format");
  switch (format) {
    case Format::kPNG:
      image = DecodePNG(data, options);
      break;
    case Format::kGIF:
      image = DecodeGIF(data, options);
      break;
    case Format::kBMP:
      image = DecodeBMP(data, options);
      break;
    case Format::kTIFF:
      image = DecodeTIFF(data, options);
      break;
    case Format::kWebP:
      image = DecodeWebP(data, options);
      break;
    default:
      break;
  }
  if (!image) return image.error();
  Decoded out;
  out.image = std::move(image).value();
  out.format = format;
  out.full_width = out.image.width();
  out.full_height = out.image.height();
  return out;
}

}  // namespace imaging
