#include "output/encoders.h"

#include <brotli/encode.h>
#include <libdeflate.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace quorvel::output {
namespace {

struct CompressorDeleter {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
struct BrotliDeleter {
  void operator()(BrotliEncoderState* s) const { BrotliEncoderDestroyInstance(s); }
};

}  // namespace

helper::Result<std::string> GzipEncode(std::string_view data) {
  std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(
      libdeflate_alloc_compressor(9));
  if (!compressor) return helper::Fail("gzip: out of memory");
  std::string out;
  out.resize(libdeflate_gzip_compress_bound(compressor.get(), data.size()));
  // The bound always suffices; a zero result means the library refused the input.
  size_t size =
      libdeflate_gzip_compress(compressor.get(), data.data(), data.size(), out.data(), out.size());
  if (size == 0) return helper::Fail("gzip: compression failed");
  out.resize(size);
  return out;
}

helper::Result<std::string> BrotliEncode(std::string_view data) {
  std::unique_ptr<BrotliEncoderState, BrotliDeleter> state(
      BrotliEncoderCreateInstance(nullptr, nullptr, nullptr));
  if (!state || !BrotliEncoderSetParameter(state.get(), BROTLI_PARAM_QUALITY, 11) ||
      !BrotliEncoderSetParameter(state.get(), BROTLI_PARAM_LGWIN, 22) ||
      !BrotliEncoderSetParameter(state.get(), BROTLI_PARAM_MODE, BROTLI_MODE_GENERIC) ||
      // The whole input is known: the encoder sizes its tables for it, which makes small
      // files faster to encode (same stream format and window).
      !BrotliEncoderSetParameter(state.get(), BROTLI_PARAM_SIZE_HINT,
                                 static_cast<uint32_t>(std::min<size_t>(data.size(), 1u << 30)))) {
    return helper::Fail("brotli: could not set up the encoder");
  }
  std::string out;
  const auto* next_in = reinterpret_cast<const uint8_t*>(data.data());
  size_t avail_in = data.size();
  uint8_t buffer[1 << 16];
  while (!BrotliEncoderIsFinished(state.get())) {
    uint8_t* next_out = buffer;
    size_t avail_out = sizeof buffer;
    if (!BrotliEncoderCompressStream(state.get(), BROTLI_OPERATION_FINISH, &avail_in, &next_in,
                                     &avail_out, &next_out, nullptr)) {
      return helper::Fail("brotli: compression failed");
    }
    out.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(next_out - buffer));
  }
  return out;
}

}  // namespace quorvel::output
