// GetImage: a decoded remote image by URL, fetched at most once per run and kept for the
// rest of it.
#pragma once

#include <memory>
#include <string>

#include "helper/result.h"
#include "imaging/image.h"

namespace quorvel::webrequest {

struct wrImageEntry {
  imaging::Image img;
  std::string format;  // the decoder's name: "jpeg", "png", "gif", "bmp", "tiff", "webp"
};
using ImagePtr = std::shared_ptr<const wrImageEntry>;

// The image at `url`, decoded by its first bytes (neither the status nor the content type
// is looked at; a JPEG is turned upright by its EXIF orientation, as local images are),
// from the cache when this exact URL text was fetched before. Any thread: the cache is
// guarded by a lock held only for lookups and insertion; a thread that asks for a URL
// another thread is fetching waits for that fetch instead of fetching again. On failure
// the message is "could not get url '%s': %s" (also for a body beyond the image cap) or
// "could read body from url '%s': %s", and no entry is kept, so a later call tries again.
helper::Result<ImagePtr> GetImage(const std::string& url);

}  // namespace quorvel::webrequest
