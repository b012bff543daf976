// The entry of the codec plugin: the decoders and encoders compiled into it.
#include "imaging/codec_api.h"

namespace imaging {
namespace {

constexpr CodecApi kCodecs{DecodeJPEG, DecodePNG,  DecodeGIF, DecodeBMP, DecodeTIFF,
                           DecodeWebP, EncodeJPEG, EncodePNG, EncodeGIF, EncodeWebP};

}  // namespace
}  // namespace imaging

extern "C" __attribute__((visibility("default"))) const void* quorvel_imaging_codecs_v1() {
  return &imaging::kCodecs;
}
