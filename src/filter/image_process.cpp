/*
 * Turns the image_process parameter text into imaging settings, derives the output name and place,
 * and decides on the main thread whether a worker job must make the file. ImageProcessFilter
 * parses parameters against the page's Imaging defaults, names the file through ImageFilePrefix
 * (and RemoteImageName for addresses), keeps it inside the output directory, and consults the
 * run's ImageClaims before enqueueing. The page's link to the image is returned whether or not a
 * job was queued.
 */
#include "filter/image_process.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "config/merge.h"
#include "helper/copy.h"
#include "helper/file_io.h"
#include "helper/path_clean.h"
#include "helper/produced.h"
#include "jobm/jobm.h"
#include "logger/logger.h"
#include "render/site.h"
#include "tree/output_paths.h"
#include "webrequest/request.h"

namespace quorvel::filter {
namespace {

constexpr const char* kSender = "filter:image_resize";

// Always yields at least one part: empty text gives one empty view, and "a,,b" gives a, an empty
// view, b.
std::vector<std::string_view> Split(std::string_view text, char sep) {
  std::vector<std::string_view> parts;
  for (size_t start = 0;;) {
    const size_t end = text.find(sep, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// A decimal integer with an optional sign, nothing else.
helper::Result<int64_t> ParseInt(std::string_view s) {
  std::string_view digits = s;
  bool negative = false;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return helper::Fail(fmt::format("parsing \"{}\": invalid syntax", s));
  uint64_t v = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return helper::Fail(fmt::format("parsing \"{}\": invalid syntax", s));
    // The bound is INT64_MAX+1, checked before multiplying so the value cannot wrap; it lets
    // "-9223372036854775808" through, while the positive limit is checked after the loop.
    if (v > (uint64_t(INT64_MAX) + 1 - uint64_t(c - '0')) / 10) {
      return helper::Fail(fmt::format("parsing \"{}\": value out of range", s));
    }
    v = v * 10 + uint64_t(c - '0');
  }
  if (!negative && v > uint64_t(INT64_MAX)) {
    return helper::Fail(fmt::format("parsing \"{}\": value out of range", s));
  }
  // Negation is done in unsigned arithmetic so that 2^63 becomes INT64_MIN without signed
  // overflow.
  return negative ? int64_t(0 - v) : int64_t(v);
}

// The last element of the URL's percent-decoded path; "." for an empty path (or "/"), ""
// when the URL cannot be parsed.
std::string UrlPathBase(const std::string& url) {
  std::optional<std::string> decoded = webrequest::UrlPath(url);
  if (!decoded) return "";
  std::string path = std::move(*decoded);
  // A decoded NUL would cut the file name short.
  if (path.find('\0') != std::string::npos) return "";
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path.empty() || path == "/") return ".";
  // With no slash left, rfind gives npos and npos+1 wraps to 0, so the whole path is returned.
  return path.substr(path.rfind('/') + 1);
}

}  // namespace

// Empty text takes the defaults but clears Filename and Format, so the filter generates the name;
// other text starts from a default ImagingConfig and ignores the defaults. Only an element's
// second '=' part is kept ("f=a=b" sets a), and a repeated key overwrites the earlier value.
helper::Result<config::ImagingConfig> parseImageParams(std::string_view text,
                                                       const config::ImagingConfig& defaults) {
  config::ImagingConfig c;
  if (text.empty()) {
    config::Merge(c, defaults);
    c.Filename.clear();
    c.Format.clear();
    return c;
  }
  for (std::string_view element : Split(text, ',')) {
    const std::vector<std::string_view> parts = Split(element, '=');
    if (parts.size() < 2 || parts[0].size() != 1) {
      return helper::Fail(fmt::format("invalid image parameter: {}", element));
    }
    const std::string_view value = parts[1];
    switch (parts[0][0]) {
      case 'w':
      case 'h':
      case 'q': {
        auto n = ParseInt(value);
        std::string problem = n ? "" : n.error().message;
        // w and h accept any int64, negatives included; the job clamps them later.
        if (n && parts[0][0] == 'q' && (n.value() < 0 || n.value() > 100)) {
          problem = "q= must be between 1 and 100";
        }
        if (!problem.empty()) {
          return helper::Fail(
              fmt::format("could not convert image parameter to correct value type for '{}': {}",
                          element, problem));
        }
        (parts[0][0] == 'w' ? c.Width : parts[0][0] == 'h' ? c.Height : c.Quality) = n.value();
        break;
      }
      case 'p':
        c.Process = value;
        break;
      case 'a':
        c.Anchor = value;
        break;
      case 't':
        c.TargetDir = value;
        break;
      case 'f':
        c.Filename = value;
        break;
      default:
        return helper::Fail(fmt::format("invalid image parameter: {}", element));
    }
  }
  return c;
}

// Quality is zero-padded to three digits: an empty process with 800, 0 and 0 gives
// "resize_800x0_q000".
std::string ImageFilePrefix(const config::ImagingConfig& c) {
  return fmt::format("{}_{}x{}_q{:03d}", c.Process.empty() ? "resize" : c.Process, c.Width,
                     c.Height, c.Quality);
}

// An address whose path cannot be parsed leaves the name ending in "_".
std::string RemoteImageName(const std::string& prefix, const std::string& url) {
  return prefix + "_" + webrequest::Md5Hex(url) + "_" + UrlPathBase(url);
}

tmpl::Result<tmpl::Value> ImageProcessFilter(const tmpl::FilterArgs& args, ImageClaims& claims) {
  const render::PageScope* scope = render::ScopeOf(args);
  const tree::TreeNode* node = scope ? scope->node : nullptr;
  if (!node) return tmpl::MakeError(kSender, "no page is being rendered");
  const std::string source_text = args.input.ToString();
  static const config::ImagingConfig kNone;
  auto parsed = parseImageParams(args.param ? args.param->ToString() : "",
                                 node->Config.Imaging ? *node->Config.Imaging : kNone);
  if (!parsed) return tmpl::MakeError(kSender, parsed.error().message);
  config::ImagingConfig c = std::move(parsed).value();
  // Filled in after parsing so the prefix and the claim text name resize rather than an empty
  // process.
  if (c.Process.empty()) c.Process = "resize";
  const std::string prefix = ImageFilePrefix(c);

  const bool remote = source_text.rfind("http://", 0) == 0 || source_text.rfind("https://", 0) == 0;
  const std::string source = remote ? source_text : node->ResolveInputPath(source_text);
  // A local source keeps its last path element after the prefix: "photos/cat.jpg" with prefix
  // resize_300x0_q000 gives resize_300x0_q000_cat.jpg.
  if (c.Filename.empty()) {
    const size_t slash = source.rfind('/');
    c.Filename =
        remote ? RemoteImageName(prefix, source)
               : prefix + "_" + (slash == std::string::npos ? source : source.substr(slash + 1));
  }

  const std::string output = tree::ImageOutputFile(*node, c.TargetDir, c.Filename);
  const std::string page_path = c.TargetDir.empty() ? c.Filename : c.TargetDir + "/" + c.Filename;
  // Image files are written only inside the output directory.
  const std::string out_root = helper::CleanPath(scope->site.Config.Directories.Output);
  if (!tree::InsideOutput(out_root, output)) {
    return tmpl::MakeError(kSender, fmt::format("image output path '{}' is outside the output "
                                                "directory '{}'",
                                                output, out_root));
  }
  // A link on the way (copied from the content, or left by an earlier run) must not lead
  // the image out of the output directory.
  const std::string dir = helper::ParentDir(output);
  if (auto replaced = tree::ClearWayTo(out_root, output); !replaced) {
    return tmpl::MakeError(kSender, fmt::format("could not create image target dir '{}': {}", dir,
                                                replaced.error().message));
  }
  // A directory is made only for an explicit target directory, and only when stat finds nothing
  // there.
  if (!c.TargetDir.empty()) {
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0) {
      logger::I("create image target dir: %s", dir);
      if (auto made = helper::MakeDirs(dir, 0755); !made) {
        return tmpl::MakeError(kSender, fmt::format("could not create image target dir '{}': {}",
                                                    dir, made.error().message));
      }
    }
  }

  // The claim text identifies what would be made. A repeat of the same text counts as done without
  // checking the file, a different text for the same output is skipped and not noted as produced,
  // and only a first claim whose file is missing or older than its source queues a job.
  std::string request = source + " as " + prefix + (c.Anchor.empty() ? "" : " a=" + c.Anchor);
  auto [claim, first] = claims.try_emplace(output, request);
  if (!first && claim->second != request) {
    logger::N("skipped processing image from %s to %s, the run already makes it from %s", source,
              output, claim->second);
  } else if (!first || ImageUpToDate(source, remote, output)) {
    logger::N("skipped processing image from %s to %s, file already exists", source, output);
    helper::NoteProduced(output);
  } else {
    // c is moved into the job; prefix and page_path were taken before. The job gets a pointer to
    // the run's web cache, not a copy.
    ImageJob job{source, remote, output, std::move(c), &scope->site.web};
    std::vector<jobm::Job> list;
    list.push_back(jobm::Job{[job = std::move(job)]() mutable { RunImageJob(std::move(job)); },
                             source, "image process", output});
    jobm::Enqueue(std::move(list));
  }
  // The link is the same whether the image was queued, skipped or already present.
  tmpl::Value link(node->ResolveNavPath(page_path));
  return link;
}

}  // namespace quorvel::filter
