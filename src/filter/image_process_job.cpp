// The image job: load, transform, encode and write one image on a worker thread.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>

#include "filter/image_process.h"
#include "helper/file_io.h"
#include "helper/file_time.h"
#include "helper/produced.h"
#include "imaging/decode.h"
#include "imaging/encode.h"
#include "imaging/transform.h"
#include "logger/logger.h"
#include "webrequest/image.h"

namespace quorvel::filter {
namespace {

// Sides beyond this are no use and would overflow the pixel arithmetic; the size check of
// the transformed image then refuses them.
int Side(int64_t v) {
  return int(std::clamp<int64_t>(v, INT_MIN / 2, INT_MAX / 2));
}

std::string Lower(std::string s) {
  for (char& ch : s) ch = char(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
  return s;
}

// The output formats by name: a remote source's decoder format name, or a local output
// path's extension without its dot (lower-cased).
struct FormatName {
  std::string_view name;
  imaging::Format format;
};
constexpr FormatName kFormats[] = {{"jpeg", imaging::Format::kJPEG},
                                   {"jpg", imaging::Format::kJPEG},
                                   {"png", imaging::Format::kPNG},
                                   {"gif", imaging::Format::kGIF},
                                   {"webp", imaging::Format::kWebP}};

std::optional<imaging::Format> FormatNamed(std::string_view name) {
  for (const FormatName& entry : kFormats) {
    if (entry.name == name) return entry.format;
  }
  return std::nullopt;
}

// The extension of the last element of `path`, lower-cased and without its dot.
std::string Extension(const std::string& path) {
  const size_t dot = path.rfind('.');
  const size_t slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return Lower(path.substr(dot + 1));
}

// The request of the settings, or nothing for an unknown process, or for an unknown anchor
// where one is used (fill).
std::optional<imaging::Request> ParseRequest(const config::ImagingConfig& c) {
  auto process = imaging::ParseProcess(c.Process);
  if (!process) return std::nullopt;
  imaging::Request r;
  r.process = *process;
  r.width = Side(c.Width);
  r.height = Side(c.Height);
  if (r.process == imaging::Process::kFill) {
    auto anchor = imaging::ParseAnchor(c.Anchor);
    if (!anchor) return std::nullopt;
    r.anchor = *anchor;
  }
  return r;
}

// Ends the run for the setting that ParseRequest refused.
[[noreturn]] void ExitInvalidRequest(const config::ImagingConfig& c) {
  if (!imaging::ParseProcess(c.Process)) {
    logger::Exit("filter:image_resize, invalid p parameter '%s'", c.Process);
  }
  logger::Exit("filter:image_resize, unknown anchor a=%s definition", c.Anchor);
}

// Writes the encoded image through a temporary name, so that a run ended meanwhile never
// leaves a partial file that later runs would skip as done.
helper::Status WriteImage(const std::string& path, const std::string& bytes) {
  const std::string tmp = path + ".tmp-image";
  if (auto written = helper::WriteFile(tmp, bytes, 0666); !written) {
    ::unlink(tmp.c_str());
    return written;
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    const int errnum = errno;
    ::unlink(tmp.c_str());
    return helper::Fail(helper::SysError("rename", path, errnum));
  }
  helper::NoteProduced(path);
  return {};
}

// The plan carried out, unless its result would be too large to hold.
helper::Result<imaging::Image> Apply(const imaging::Image& src, int full_width, int full_height,
                                     const imaging::Request& request) {
  const imaging::Plan plan = imaging::MakePlan(request, full_width, full_height);
  if (!plan.empty) {
    auto size = imaging::CheckSize(plan.geometry.out_width, plan.geometry.out_height);
    if (!size) return helper::Fail(size.error().message);
  }
  return imaging::Apply(src, plan, full_width, full_height);
}

// Loads the source and carries out the request on it; ends the run when the source cannot
// be opened, then when the request is invalid (checked before, reported in this order).
helper::Result<imaging::Image> LoadAndTransform(ImageJob& job,
                                                const std::optional<imaging::Request>& request) {
  if (job.Remote) {
    auto fetched = webrequest::GetImage(*job.Web, job.Source);
    if (!fetched) {
      logger::Eexit(fetched.error(), "filter:image_resize, could not open image '%s'", job.Source);
    }
    const webrequest::wrImageEntry& entry = *fetched.value();
    job.Imaging.Format = entry.format;
    if (!request) ExitInvalidRequest(job.Imaging);
    return Apply(entry.img, entry.img.width(), entry.img.height(), *request);
  }
  auto read = helper::ReadFile(job.Source);
  if (!read) {
    logger::Eexit(read.error(), "filter:image_resize, could not open image '%s'", job.Source);
  }
  std::string data = std::move(read).value();
  // A valid request is carried out while the image is decoded (shrink-on-load, rows filtered
  // as they arrive); otherwise the image is decoded whole.
  std::optional<imaging::StreamedTransform> streamed;
  imaging::DecodeOptions options;
  if (request) {
    streamed.emplace(*request);
    options = streamed->Options();
  }
  auto decoded = imaging::Decode(data, options);
  if (!decoded) {
    logger::Eexit(decoded.error(), "filter:image_resize, could not open image '%s'", job.Source);
  }
  data = std::string();
  if (!request) ExitInvalidRequest(job.Imaging);
  if (streamed->streamed()) return streamed->Finish();
  const imaging::Decoded& d = decoded.value();
  return Apply(d.image, d.full_width, d.full_height, *request);
}

}  // namespace

bool ImageUpToDate(const std::string& source, bool remote, const std::string& output) {
  struct stat made, from;
  if (::stat(output.c_str(), &made) != 0 || S_ISDIR(made.st_mode)) return false;
  // A remote image has no time to compare; a local source that cannot be read is reported
  // by the job that uses it, not by remaking the image here.
  if (remote || ::stat(source.c_str(), &from) != 0) return true;
  return !helper::Earlier(made.st_mtim, from.st_mtim);
}

void RunImageJob(ImageJob job) {
  logger::N("processing image from %s to %s", job.Source, job.Output);
  const config::ImagingConfig& c = job.Imaging;
  const std::optional<imaging::Request> request = ParseRequest(c);
  helper::Result<imaging::Image> result = LoadAndTransform(job, request);

  // A remote image keeps the source's own format, whatever the output name says; a local
  // one gets the format of the output's extension.
  const std::optional<imaging::Format> format =
      FormatNamed(job.Remote ? c.Format : Extension(job.Output));
  if (!format && job.Remote) {
    logger::Exit("filter:image_resize, unknown format '%s' for '%s'", c.Format, job.Source);
  }
  if (!format) {
    logger::Exit("filter:image_resize, invalid filename extension for image: %s", job.Output);
  }
  const int default_quality = job.Remote ? 75 : 95;
  const int quality = c.Quality <= 0 ? default_quality : int(std::min<int64_t>(c.Quality, 100));
  auto bytes = result ? imaging::Encode(result.value(), *format, quality)
                      : helper::Result<std::string>(result.error());

  if (job.Remote) {
    if (!bytes) {
      logger::Eexit(bytes.error(), "filter:image_resize, could not encode image file '%s'",
                    job.Output);
    }
    logger::Eexit(WriteImage(job.Output, bytes.value()),
                  "filter:image_resize, could not create image file '%s'", job.Output);
  } else {
    // A local image that cannot be saved is reported, and the run goes on without it.
    const helper::Status failure =
        bytes ? WriteImage(job.Output, bytes.value()) : helper::Status(bytes.error());
    if (!failure) {
      logger::Eerr(failure, "filter:image_resize, could save image '%s'", job.Output);
      return;
    }
  }
  logger::N("finished image: %s", job.Output);
}

}  // namespace quorvel::filter
