// The image_size filter: the width and height of an image, so that templates can write
// <img width height> and pages do not shift while images load.
//
//   {% with s="photo.jpg"|image_size %}            the source's own size
//   {% with s="photo.jpg"|image_size:"w=300,p=fit" %}  the size image_process makes from it
//
// The result is a map with the integers `Width` and `Height`. The source is found as
// image_process finds it (local path or http(s) address); a JPEG counts upright, as
// image_process turns it. Sizes are kept per source for the run. Main thread, inside template
// execution; failures are engine errors with the sender "filter:image_size".
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "config/path_config.h"
#include "tmpl/filter.h"

namespace quorvel::filter {

// The sizes a run has read, by source: each image is read once per run (a later run of the
// process reads it again, as it may have changed).
using ImageSizes = std::map<std::string, std::pair<int, int>, std::less<>>;

tmpl::Result<tmpl::Value> ImageSizeFilter(const tmpl::FilterArgs& args, ImageSizes& known);

// The size image_process makes of a `width` x `height` source with the request `c`
// (Process, Width, Height; an empty Process is resize); 0 x 0 for requests that give an
// empty image. An unknown Process answers nothing.
std::optional<std::pair<int, int>> ProcessedSize(const config::ImagingConfig& c, int width,
                                                 int height);

}  // namespace quorvel::filter
