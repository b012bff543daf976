// GetImage: a decoded remote image by URL, fetched at most once per run and kept for the
// rest of it.
#pragma once

#include <string>

#include "helper/result.h"
#include "webrequest/cache.h"

namespace quorvel::webrequest {

// The image at `url`, decoded by its first bytes (neither the status nor the content type
// is looked at; a JPEG is turned upright by its EXIF orientation, as local images are),
// from the run's `cache` when this exact URL text was fetched before. Any thread: the cache is
// guarded by a lock held only for lookups and insertion; a thread that asks for a URL
// another thread is fetching waits for that fetch instead of fetching again. On failure
// the message is "could not get url '%s': %s" (also for a body beyond the image cap) or
// "could read body from url '%s': %s", and no entry is kept, so a later call tries again.
helper::Result<ImagePtr> GetImage(Cache& cache, const std::string& url);

}  // namespace quorvel::webrequest
