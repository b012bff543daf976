// The image job: load, transform, encode and write one image on a worker thread.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>

#include "filter/image_process.h"
#include "helper/file_io.h"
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

// The request of the settings; ends the run for an unknown process, and for an unknown
// anchor where one is used (fill).
imaging::Request MakeRequest(const config::ImagingConfig& c) {
  imaging::Request r;
  r.width = Side(c.Width);
  r.height = Side(c.Height);
  auto process = imaging::ParseProcess(c.Process);
  if (!process) logger::Exit("filter:image_resize, invalid p parameter '%s'", c.Process);
  r.process = *process;
  if (r.process == imaging::Process::kFill) {
    auto anchor = imaging::ParseAnchor(c.Anchor);
    if (!anchor) logger::Exit("filter:image_resize, unknown anchor a=%s definition", c.Anchor);
    r.anchor = *anchor;
  }
  return r;
}

// Writes the encoded image through a temporary name, so that a run ended meanwhile never
// leaves a partial file that later runs would skip as done.
std::optional<std::string> WriteImage(const std::string& path, const std::string& bytes) {
  const std::string tmp = path + ".tmp-image";
  if (auto written = helper::WriteFile(tmp, bytes, 0666); !written) {
    ::unlink(tmp.c_str());
    return written.error().message;
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    const int errnum = errno;
    ::unlink(tmp.c_str());
    return helper::SysError("rename", path, errnum);
  }
  return std::nullopt;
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

}  // namespace

void RunImageJob(ImageJob job) {
  logger::N("processing image from %s to %s", job.Source, job.Output);
  config::ImagingConfig& c = job.Imaging;
  const auto valid_request = [&]() -> std::optional<imaging::Request> {
    if (!imaging::ParseProcess(c.Process)) return std::nullopt;
    imaging::Request r{*imaging::ParseProcess(c.Process),
                       imaging::ParseAnchor(c.Anchor).value_or(imaging::Anchor::kCenter),
                       Side(c.Width), Side(c.Height)};
    return r;
  }();

  helper::Result<imaging::Image> result = imaging::Image();
  if (job.Remote) {
    auto fetched = webrequest::GetImage(job.Source);
    if (!fetched) {
      logger::Eexit(fetched.error().message, "filter:image_resize, could not open image '%s'",
                    job.Source);
    }
    const webrequest::wrImageEntry& entry = *fetched.value();
    c.Format = entry.format;
    result = Apply(entry.img, entry.img.width(), entry.img.height(), MakeRequest(c));
  } else {
    auto read = helper::ReadFile(job.Source);
    if (!read) {
      logger::Eexit(read.error().message, "filter:image_resize, could not open image '%s'",
                    job.Source);
    }
    std::string data = std::move(read).value();
    // A valid request is carried out while the image is decoded (shrink-on-load, rows
    // filtered as they arrive); otherwise the image is decoded whole.
    std::optional<imaging::StreamedTransform> streamed;
    imaging::DecodeOptions options;
    if (valid_request) {
      streamed.emplace(*valid_request);
      options = streamed->Options();
    }
    auto decoded = imaging::Decode(data, options);
    if (!decoded) {
      logger::Eexit(decoded.error().message, "filter:image_resize, could not open image '%s'",
                    job.Source);
    }
    data = std::string();
    const imaging::Decoded& d = decoded.value();
    const imaging::Request request = MakeRequest(c);
    if (streamed && streamed->streamed()) {
      result = streamed->Finish();
    } else {
      result = Apply(d.image, d.full_width, d.full_height, request);
    }
  }

  if (job.Remote) {
    // Encoded in the source's own format, whatever the output name says.
    imaging::Format format;
    if (c.Format == "jpeg" || c.Format == "jpg") {
      format = imaging::Format::kJPEG;
    } else if (c.Format == "png") {
      format = imaging::Format::kPNG;
    } else if (c.Format == "gif") {
      format = imaging::Format::kGIF;
    } else if (c.Format == "webp") {
      format = imaging::Format::kWebP;
    } else {
      logger::Exit("filter:image_resize, unknown format '%s' for '%s'", c.Format, job.Source);
    }
    auto bytes = result
                     ? imaging::Encode(result.value(), format,
                                       c.Quality < 1 ? 75 : int(std::min<int64_t>(c.Quality, 100)))
                     : helper::Result<std::string>(result.error());
    if (!bytes) {
      logger::Eexit(bytes.error().message, "filter:image_resize, could not encode image file '%s'",
                    job.Output);
    }
    if (auto err = WriteImage(job.Output, bytes.value())) {
      logger::Eexit(*err, "filter:image_resize, could not create image file '%s'", job.Output);
    }
  } else {
    const size_t dot = job.Output.rfind('.');
    const size_t slash = job.Output.rfind('/');
    const std::string ext = dot == std::string::npos || (slash != std::string::npos && dot < slash)
                                ? ""
                                : Lower(job.Output.substr(dot));
    imaging::Format format;
    if (ext == ".jpg" || ext == ".jpeg") {
      format = imaging::Format::kJPEG;
    } else if (ext == ".png") {
      format = imaging::Format::kPNG;
    } else if (ext == ".gif") {
      format = imaging::Format::kGIF;
    } else if (ext == ".webp") {
      format = imaging::Format::kWebP;
    } else {
      logger::Exit("filter:image_resize, invalid filename extension for image: %s", job.Output);
    }
    auto bytes = result
                     ? imaging::Encode(result.value(), format,
                                       c.Quality <= 0 ? 95 : int(std::min<int64_t>(c.Quality, 100)))
                     : helper::Result<std::string>(result.error());
    // A failure here is logged and the run goes on.
    logger::Eerr(bytes ? WriteImage(job.Output, bytes.value()) : bytes.error().message,
                 "filter:image_resize, could save image '%s'", job.Output);
  }
  logger::N("finished image: %s", job.Output);
}

}  // namespace quorvel::filter
