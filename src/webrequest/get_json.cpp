/*
 * Fetches a JSON document through Get under the run's body cap, then checks the body error, status
 * and content type in that order, decodes within a budget derived from the cap, and caches only
 * successes by exact URL.
 */
#include "webrequest/get_json.h"

#include "logger/logger.h"
#include "webrequest/json_decode.h"
#include "webrequest/limits.h"
#include "webrequest/request.h"

namespace quorvel::webrequest {

helper::Result<tmpl::Value> GetJSON(Cache& run, const std::string& url) {
  auto& cache = run.json;
  // A hit returns the cached value with no request and no log line.
  if (auto it = cache.find(url); it != cache.end()) return it->second;

  const std::int64_t cap = GetLimits().json_bytes;
  auto got = Get(url, cap);
  if (!got) {
    return helper::Failf("could not get url '%s' (Error: %s)", url, got.error().message);
  }
  const Response& r = got.value();
  if (!r.BodyError.empty()) {
    return helper::Failf("could not read body from url '%s' (Error: %s)", url, r.BodyError);
  }
  logger::D("output from url '%s':\n%s", url, r.Body);
  if (r.StatusCode >= 400) {
    return helper::Failf("bad status '%d - %s' from url '%s'", r.StatusCode, r.Status, url);
  }
  const std::string type = r.Header("Content-Type");
  // Any Content-Type text containing "json" passes, such as "application/json; charset=utf-8".
  if (type.find("json") == std::string::npos) {
    return helper::Failf("is not json '%s' from url '%s'", type, url);
  }
  auto doc = DecodeDocument(r.Body, DecodedJSONBudget(cap));
  if (!doc) return helper::Failf("could not read json from '%s': %s", url, doc.error().message);
  cache.emplace(url, doc.value());
  return std::move(doc).value();
}

}  // namespace quorvel::webrequest
