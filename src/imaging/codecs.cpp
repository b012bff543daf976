// The decoders and encoders of the program: calls into the codec plugin, loaded on the first.
#include "imaging/codec_api.h"
#include "plugin/plugin.h"

namespace imaging {
namespace {

// Constant-initialized at compile time, so the wrappers below can reach it from any static
// constructor with no initialization-order dependency. Each wrapper fetches the function table
// through Get(), passes its arguments on unchanged and returns the plugin's result as it is.
constinit plugin::Plugin<CodecApi> codecs(kCodecPlugin, kCodecEntry, "images");

}  // namespace

// The JPEG entry alone returns Decoded rather than Image, because the JPEG decoder itself reports
// the format and the full, pre-reduction size.
Result<Decoded> DecodeJPEG(std::string_view data, const DecodeOptions& options) {
  return codecs.Get().decode_jpeg(data, options);
}

Result<Image> DecodePNG(std::string_view data, const DecodeOptions& options) {
  return codecs.Get().decode_png(data, options);
}

Result<Image> DecodeGIF(std::string_view data, const DecodeOptions& options) {
  return codecs.Get().decode_gif(data, options);
}

Result<Image> DecodeBMP(std::string_view data, const DecodeOptions& options) {
  return codecs.Get().decode_bmp(data, options);
}

Result<Image> DecodeTIFF(std::string_view data, const DecodeOptions& options) {
  return codecs.Get().decode_tiff(data, options);
}

Result<Image> DecodeWebP(std::string_view data, const DecodeOptions& options) {
  return codecs.Get().decode_webp(data, options);
}

Result<std::string> EncodeJPEG(const Image& image, int quality) {
  return codecs.Get().encode_jpeg(image, quality);
}

Result<std::string> EncodePNG(const Image& image) {
  return codecs.Get().encode_png(image);
}

Result<std::string> EncodeGIF(const Image& image) {
  return codecs.Get().encode_gif(image);
}

Result<std::string> EncodeWebP(const Image& image, int quality) {
  return codecs.Get().encode_webp(image, quality);
}

}  // namespace imaging
