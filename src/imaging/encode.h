// Encoding an Image as JPEG, PNG, GIF or WebP.
#pragma once

#include <string>

#include "imaging/image.h"

namespace imaging {

// `quality` is clamped to 1..100 where the format has one (JPEG, WebP). JPEG has no
// transparency: colours are multiplied by their opacity. GIF is one frame reduced to the
// Plan 9 palette with Floyd-Steinberg diffusion. PNG uses the default compression level.
// An image without pixels cannot be encoded.
Result<std::string> Encode(const Image& image, Format format, int quality);

Result<std::string> EncodeJPEG(const Image& image, int quality);
Result<std::string> EncodePNG(const Image& image);
Result<std::string> EncodeGIF(const Image& image);
Result<std::string> EncodeWebP(const Image& image, int quality);

}  // namespace imaging
