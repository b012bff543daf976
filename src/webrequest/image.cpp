/*
 * GetImage looks the URL up in the cache's map of shared futures while holding the cache's mutex.
 * The first caller stores the future of its own promise, drops the lock, downloads and decodes
 * through Download, then sets the promise; later callers for the same URL text wait on the stored
 * future instead. A failure is erased from the map before the promise is set, so threads already
 * waiting still receive it, but the next call fetches anew.
 */
#include "webrequest/image.h"

#include <future>
#include <map>
#include <mutex>

#include "imaging/decode.h"
#include "webrequest/limits.h"
#include "webrequest/request.h"

namespace quorvel::webrequest {
namespace {

using Fetch = std::shared_future<helper::Result<ImagePtr>>;

helper::Result<ImagePtr> Download(const std::string& url) {
  // The cap is read at each download; a body larger than it is an error of Get, not a BodyError.
  auto response = Get(url, GetLimits().image_bytes);
  if (!response) {
    return helper::Fail("could not get url '" + url + "': " + response.error().message);
  }
  const Response& r = response.value();
  if (!r.BodyError.empty()) {
    return helper::Fail("could read body from url '" + url + "': " + r.BodyError);
  }
  // Decoded whole and upright, as local images are, and kept for every size made of it.
  auto decoded = imaging::Decode(r.Body);
  if (!decoded) {
    return helper::Fail("could read body from url '" + url + "': " + decoded.error().message);
  }
  auto entry = std::make_shared<wrImageEntry>();
  entry->img = std::move(decoded.value().image);
  entry->format = std::string(imaging::FormatName(decoded.value().format));
  return ImagePtr(std::move(entry));
}

}  // namespace

helper::Result<ImagePtr> GetImage(Cache& cache, const std::string& url) {
  std::promise<helper::Result<ImagePtr>> promise;
  Fetch fetch;
  {
    std::lock_guard lock(cache.image_mutex);
    auto it = cache.images.find(url);
    if (it != cache.images.end()) {
      fetch = it->second;
    } else {
      cache.images.emplace(url, promise.get_future().share());
    }
  }
  // Cached, or being fetched by another thread: wait for that one.
  if (fetch.valid()) return fetch.get();
  helper::Result<ImagePtr> result = Download(url);
  if (!result) {
    std::lock_guard lock(cache.image_mutex);
    cache.images.erase(url);
  }
  promise.set_value(result);
  return result;
}

}  // namespace quorvel::webrequest
