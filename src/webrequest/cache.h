// What one run has fetched: JSON documents and decoded images by the exact URL text, so that
// each URL is fetched at most once per run and kind, and a later run in the same process
// (a rebuild) fetches again. The run owns one and hands it to GetJSON and GetImage.
#pragma once

#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "helper/result.h"
#include "imaging/image.h"
#include "tmpl/value.h"

namespace quorvel::webrequest {

struct wrImageEntry {
  imaging::Image img;
  std::string format;  // the decoder's name: "jpeg", "png", "gif", "bmp", "tiff", "webp"
};
using ImagePtr = std::shared_ptr<const wrImageEntry>;

struct Cache {
  // wrJSONCache: documents by URL; main thread only; only grows.
  std::map<std::string, tmpl::Value, std::less<>> json;

  // Images by URL: finished fetches and fetches under way (failed ones are removed), under
  // `image_mutex`, for image jobs on the worker threads.
  std::mutex image_mutex;
  std::map<std::string, std::shared_future<helper::Result<ImagePtr>>> images;
};

}  // namespace quorvel::webrequest
