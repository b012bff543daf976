// The image_process filter: works out the name and place of a resized copy of an image,
// answers its path at once and queues a job that makes the file on a worker thread.
//
// The filter runs on the main thread inside template execution and reads the page being
// rendered and the run from the execution's scope (render::PageScope); its failures are engine
// errors with the sender "filter:image_resize". The job runs on a worker and touches only what it
// was given; it logs its own failures and ends the run from the worker for those the documentation
// calls fatal.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "config/path_config.h"
#include "helper/result.h"
#include "tmpl/filter.h"
#include "webrequest/cache.h"

namespace quorvel::filter {

// The request that claimed an output path first in a run, by path: a later request for the
// same path is skipped, so the file holds the first request in page order whatever the
// workers' timing. Main thread only, as the filter is.
using ImageClaims = std::unordered_map<std::string, std::string>;

tmpl::Result<tmpl::Value> ImageProcessFilter(const tmpl::FilterArgs& args, ImageClaims& claims);

// The parameter text as a request: empty text gives a copy of `defaults` (the directory's
// Imaging settings); otherwise only the given keys are set.
helper::Result<config::ImagingConfig> parseImageParams(std::string_view text,
                                                       const config::ImagingConfig& defaults);

// "fit_1920x1920_q075": process (empty is resize), width, height and quality.
std::string ImageFilePrefix(const config::ImagingConfig& c);

// The generated output name for a remote source: prefix, the MD5 of the address in hex and
// the last element of its percent-decoded path ("." for an empty path, "" for an address
// that cannot be parsed).
std::string RemoteImageName(const std::string& prefix, const std::string& url);

// What one image job is given.
struct ImageJob {
  std::string Source;  // resolved local path, or the address
  bool Remote = false;
  std::string Output;  // path of the file to write
  config::ImagingConfig Imaging;
  webrequest::Cache* Web = nullptr;  // the run's fetched images, for a remote source
};

// Whether the image at `output` exists and need not be made again: its local source is not
// newer than it (an edited photo gets a new thumbnail); a remote source has no time to compare.
bool ImageUpToDate(const std::string& source, bool remote, const std::string& output);

// The job's work: load, transform, encode, write (see the guide for its log lines).
void RunImageJob(ImageJob job);

}  // namespace quorvel::filter
