// Image bytes of any format: decoded whole, as the remote image cache does, and scaled to
// a small fit; JPEGs and PNGs also decoded the way a local image job does it (reduced on
// load, rows resampled as they arrive). Images are limited to 4 megapixels: a few hundred
// bytes may rightly declare a GIF canvas or a WebP of a hundred megapixels, and the time
// goes to reading the formats, not to filling such images.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "imaging/decode.h"
#include "imaging/transform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace imaging;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const Request request{Process::kFit, Anchor::kCenter, 7, 5};
  constexpr int64_t kLimit = int64_t{1} << 22;
  DecodeOptions whole_options;
  whole_options.max_pixels = kLimit;
  if (auto whole = Decode(bytes, whole_options)) (void)Transform(whole.value().image, request);
  const Format format = Sniff(bytes);
  if (format != Format::kJPEG && format != Format::kPNG) return 0;
  StreamedTransform streamed(request);
  DecodeOptions options = streamed.Options();
  options.max_pixels = kLimit;
  auto decoded = Decode(bytes, options);
  if (decoded && streamed.streamed()) (void)streamed.Finish();
  return 0;
}
