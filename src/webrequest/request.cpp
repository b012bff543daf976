/*
 * Every public function here goes through the plugin's function table, reached with
 * transfer.Get(), and Get also logs the request and brackets it with progress counts. Perform maps
 * the plugin's Transfer outcome to a Result: any received response is a success, even with an
 * error status or a BodyError, while an over-limit body or a transport failure becomes the error.
 * The stall timeout is read at the start of each transfer, so a change affects only later ones.
 */
#include "webrequest/request.h"

#include <strings.h>

#include <atomic>

#include "logger/logger.h"
#include "plugin/plugin.h"
#include "progress/progress.h"
#include "webrequest/limits.h"
#include "webrequest/transfer_api.h"

namespace quorvel::webrequest {
namespace {

std::atomic<long> stall_timeout{120};

constinit plugin::Plugin<TransferApi> transfer(kTransferPlugin, kTransferEntry,
                                               "remote data and images");

helper::Result<Response> Perform(const std::string& url, std::int64_t max_body) {
  Transfer t;
  transfer.Get().get(url, max_body, stall_timeout.load(), t);
  switch (t.end) {
    case Transfer::End::kResponse:
      return std::move(t.response);
    case Transfer::End::kOverLimit:
      return helper::Fail("the response body is larger than the limit of " + SizeText(max_body));
    case Transfer::End::kFailed:
      break;
  }
  return helper::Fail(t.error);
}

}  // namespace

std::string Response::Header(std::string_view name) const {
  for (const auto& [key, value] : Headers) {
    // Sizes are compared first so that strncasecmp matches whole names only; the first matching
    // header wins.
    if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0) {
      return value;
    }
  }
  return std::string();
}

std::optional<std::string> UrlPath(const std::string& url) {
  return transfer.Get().url_path(url);
}

std::string Md5Hex(std::string_view text) {
  return transfer.Get().md5_hex(text);
}

void SetStallTimeout(long seconds) {
  stall_timeout.store(seconds);
}

helper::Result<Response> Get(const std::string& url, std::int64_t max_body) {
  logger::N("requesting url via GET %s", url);
  progress::IncrTotal("web request");
  progress::DescribeCurrent("web request", url);
  auto result = Perform(url, max_body);
  progress::IncrDone("web request");
  return result;
}

}  // namespace quorvel::webrequest
