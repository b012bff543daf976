/*
 * Works out the width and height an image has, or the size image_process would give it, for a
 * template filter. ImageSizeFilter takes the page being rendered from the filter arguments and
 * turns the input into a source: an http(s) address as written, anything else resolved against the
 * page. SourceSize looks that source up in the caller's ImageSizes map and reads it only on a
 * miss. Remote images come from the web request cache; local ones come from LocalSize. An optional
 * parameter is parsed into an imaging request, and ProcessedSize runs it through the imaging plan
 * to get the output size.
 */
#include "filter/image_size.h"

#include <map>
#include <string>

#include "filter/image_process.h"
#include "helper/file_io.h"
#include "imaging/decode.h"
#include "imaging/transform.h"
#include "render/site.h"
#include "webrequest/image.h"

namespace quorvel::filter {
namespace {

// Sender name on every error this filter returns.
constexpr const char* kSender = "filter:image_size";

using Size = std::pair<int, int>;

// Reads four bytes most significant first, so 00 00 01 2C gives 300; `b` must hold at least four
// bytes.
std::uint32_t BigEndian32(std::string_view b) {
  return std::uint32_t(static_cast<unsigned char>(b[0])) << 24 |
         std::uint32_t(static_cast<unsigned char>(b[1])) << 16 |
         std::uint32_t(static_cast<unsigned char>(b[2])) << 8 |
         std::uint32_t(static_cast<unsigned char>(b[3]));
}

// The size of a local image file. A PNG's size stands in its header; a JPEG is decoded
// reduced to an eighth (its size is that of the full image, upright); other formats whole.
helper::Result<Size> LocalSize(const std::string& path) {
  auto data = helper::ReadFile(path);
  if (!data) return data.error();
  std::string_view bytes = data.value();
  // The 24-byte minimum keeps the width and height reads at offsets 16 and 20 inside the data; a
  // PNG that fails any test here falls through to a full decode.
  if (imaging::Sniff(bytes) == imaging::Format::kPNG && bytes.size() >= 24 &&
      bytes.substr(12, 4) == "IHDR") {
    std::uint32_t w = BigEndian32(bytes.substr(16, 4)), h = BigEndian32(bytes.substr(20, 4));
    // A zero or oversized header value is not returned; the decoder is asked instead.
    if (w > 0 && h > 0 && w <= INT32_MAX && h <= INT32_MAX) return Size(int(w), int(h));
  }
  imaging::DecodeOptions options;
  options.max_shrink = [](int, int) { return 8; };
  auto decoded = imaging::Decode(bytes, options);
  if (!decoded) return helper::Fail(decoded.error().message);
  return Size(decoded.value().full_width, decoded.value().full_height);
}

helper::Result<Size> SourceSize(const std::string& source, bool remote, ImageSizes& known,
                                webrequest::Cache& web) {
  // A hit answers from the map without touching the file or the network.
  if (auto it = known.find(source); it != known.end()) return it->second;
  helper::Result<Size> size = helper::Fail("");
  if (remote) {
    auto image = webrequest::GetImage(web, source);
    if (!image) return image.error();
    size = Size(image.value()->img.width(), image.value()->img.height());
  } else {
    size = LocalSize(source);
  }
  // Only successes are stored, so a failed source is read again on its next use.
  if (size) known.emplace(source, size.value());
  return size;
}

}  // namespace

std::optional<Size> ProcessedSize(const config::ImagingConfig& c, int width, int height) {
  auto process = imaging::ParseProcess(c.Process);
  if (!process) return std::nullopt;
  imaging::Request request;
  request.process = *process;
  // Clamping before narrowing keeps the int cast defined: 5000000000 becomes INT32_MAX and -7
  // becomes -1.
  request.width = static_cast<int>(std::clamp<std::int64_t>(c.Width, -1, INT32_MAX));
  request.height = static_cast<int>(std::clamp<std::int64_t>(c.Height, -1, INT32_MAX));
  imaging::Plan plan = imaging::MakePlan(request, width, height);
  if (plan.empty) return Size(0, 0);
  return Size(plan.geometry.out_width, plan.geometry.out_height);
}

tmpl::Result<tmpl::Value> ImageSizeFilter(const tmpl::FilterArgs& args, ImageSizes& known) {
  const render::PageScope* scope = render::ScopeOf(args);
  const tree::TreeNode* node = scope ? scope->node : nullptr;
  // Paths are resolved against the current page, so without one there is nothing to resolve.
  if (!node) return tmpl::MakeError(kSender, "no page is being rendered");
  const std::string source_text = args.input.ToString();
  const bool remote = source_text.starts_with("http://") || source_text.starts_with("https://");
  // The resolved path is the map key, so two relative spellings of one file share an entry.
  const std::string source = remote ? source_text : node->ResolveInputPath(source_text);
  auto size = SourceSize(source, remote, known, scope->site.web);
  if (!size) {
    return tmpl::MakeError(
        kSender, "could not read the size of image '" + source + "': " + size.error().message);
  }
  auto [width, height] = size.value();
  const std::string param = args.param ? args.param->ToString() : "";
  if (!param.empty()) {
    // Parameters are parsed against a default-constructed config, so only what the parameter text
    // states shapes the request.
    static const config::ImagingConfig kNone;
    auto request = parseImageParams(param, kNone);
    if (!request) return tmpl::MakeError(kSender, request.error().message);
    auto processed = ProcessedSize(request.value(), width, height);
    // An empty optional here only comes from a Process value that ParseProcess rejects.
    if (!processed) {
      return tmpl::MakeError(kSender, "invalid p parameter '" + request.value().Process + "'");
    }
    std::tie(width, height) = *processed;
  }
  tmpl::Map result;
  result.emplace("Width", tmpl::Value(std::int64_t{width}));
  result.emplace("Height", tmpl::Value(std::int64_t{height}));
  return tmpl::Value(std::move(result));
}

}  // namespace quorvel::filter
