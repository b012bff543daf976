/*
 * Compresses whole buffers to gzip (libdeflate, level 9) and Brotli (quality 11, 22-bit window),
 * and checks whether an existing stream decodes to exactly a given buffer. Each call creates and
 * frees its own library state through the unique_ptr deleters, so calls share no state. The checks
 * decode into a buffer one byte larger than the expected data and require the whole input to be
 * used. A stream that decodes to more data, or that carries trailing bytes, is therefore rejected.
 */
#include "output/encoders.h"

#include <brotli/decode.h>
#include <brotli/encode.h>
#include <libdeflate.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

namespace quorvel::output {
namespace {

struct CompressorDeleter {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
struct BrotliDeleter {
  void operator()(BrotliEncoderState* s) const { BrotliEncoderDestroyInstance(s); }
};
struct DecompressorDeleter {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};
struct BrotliDecoderDeleter {
  void operator()(BrotliDecoderState* s) const { BrotliDecoderDestroyInstance(s); }
};

// `decoded` (one byte longer than `data`, so that a longer stream shows) filled to `size`.
bool Equal(const std::string& decoded, size_t size, std::string_view data) {
  // Sizes are compared first, so memcmp never reads past the end of `data`.
  return size == data.size() && std::memcmp(decoded.data(), data.data(), size) == 0;
}

}  // namespace

helper::Result<std::string> GzipEncode(std::string_view data) {
  std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(
      libdeflate_alloc_compressor(9));
  if (!compressor) return helper::Fail("gzip: out of memory");
  std::string out;
  // Sized to the worst case first, then shrunk below to the bytes actually produced.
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
  // With FINISH, each call consumes input and fills up to 64 KiB of output, which is appended; the
  // loop ends once the encoder has flushed the end of the stream.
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

bool GzipDecodesTo(std::string_view compressed, std::string_view data) {
  std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(
      libdeflate_alloc_decompressor());
  if (!decompressor) return false;
  std::string decoded(data.size() + 1, '\0');
  size_t used = 0;
  size_t size = 0;
  const libdeflate_result result =
      libdeflate_gzip_decompress_ex(decompressor.get(), compressed.data(), compressed.size(),
                                    decoded.data(), decoded.size(), &used, &size);
  // The decoder stops after the first gzip member, so trailing bytes leave used below the input
  // size. Output longer than data.size() + 1 fails as too little space.
  return result == LIBDEFLATE_SUCCESS && used == compressed.size() && Equal(decoded, size, data);
}

bool BrotliDecodesTo(std::string_view compressed, std::string_view data) {
  std::unique_ptr<BrotliDecoderState, BrotliDecoderDeleter> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!state) return false;
  std::string decoded(data.size() + 1, '\0');
  const auto* next_in = reinterpret_cast<const uint8_t*>(compressed.data());
  size_t avail_in = compressed.size();
  auto* next_out = reinterpret_cast<uint8_t*>(decoded.data());
  size_t avail_out = decoded.size();
  // One call is enough: with room for only one extra byte, a longer result gives needs-more-output
  // and a cut stream gives needs-more-input, neither of which is success.
  const BrotliDecoderResult result = BrotliDecoderDecompressStream(state.get(), &avail_in, &next_in,
                                                                   &avail_out, &next_out, nullptr);
  // avail_in must be 0 to reject trailing bytes. decoded.size() - avail_out is the count written:
  // for data "abc", the buffer holds 4, and success with 1 left means 3 bytes.
  return result == BROTLI_DECODER_RESULT_SUCCESS && avail_in == 0 &&
         Equal(decoded, decoded.size() - avail_out, data);
}

}  // namespace quorvel::output
