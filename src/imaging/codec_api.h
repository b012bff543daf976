// The table of functions of the codec plugin, quorvel-imaging.so (codecs/): libjpeg, libpng,
// giflib, libtiff (with the compression libraries it links) and libwebp are loaded with it,
// on the first image decoded or encoded, never before.
#pragma once

#include <string>
#include <string_view>

#include "imaging/decode.h"
#include "imaging/encode.h"

namespace imaging {

// The individual decoders and encoders of decode.h and encode.h.
struct CodecApi {
  Result<Decoded> (*decode_jpeg)(std::string_view data, const DecodeOptions& options);
  Result<Image> (*decode_png)(std::string_view data, const DecodeOptions& options);
  Result<Image> (*decode_gif)(std::string_view data, const DecodeOptions& options);
  Result<Image> (*decode_bmp)(std::string_view data, const DecodeOptions& options);
  Result<Image> (*decode_tiff)(std::string_view data, const DecodeOptions& options);
  Result<Image> (*decode_webp)(std::string_view data, const DecodeOptions& options);
  Result<std::string> (*encode_jpeg)(const Image& image, int quality);
  Result<std::string> (*encode_png)(const Image& image);
  Result<std::string> (*encode_gif)(const Image& image);
  Result<std::string> (*encode_webp)(const Image& image, int quality);
};

// The plugin's file and its entry, a C function returning `const CodecApi*`. The entry's name
// carries the table's version: a plugin of an older table is refused, not called.
inline constexpr char kCodecPlugin[] = "quorvel-imaging.so";
inline constexpr char kCodecEntry[] = "quorvel_imaging_codecs_v1";

}  // namespace imaging
