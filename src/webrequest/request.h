// Web requests: one HTTP(S) GET with libcurl, for JSON documents (collections, fnRequest)
// and remote images (image_process). libcurl lives in the plugin quorvel-curl.so (curl/),
// loaded on the first request, URL parse or digest; one that cannot be loaded ends the
// process.
//
// Any thread may call Get; each thread keeps its own connection handle. Only http and
// https are fetched, also after redirects (at most 10 are followed); server certificates
// are verified; proxies come from the usual environment variables. Failures are returned.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "helper/result.h"

namespace quorvel::webrequest {

struct Response {
  long StatusCode = 0;
  std::string Status;  // the code and the reason phrase: "404 Not Found"
  // Header lines of the final response (after redirects), in order, names as sent.
  std::vector<std::pair<std::string, std::string>> Headers;
  std::string Body;
  // Set when the response arrived but its body could not be read whole (connection lost,
  // body shorter than announced, stalled).
  std::string BodyError;

  // The first value of header `name`, compared without regard to case; empty when absent.
  std::string Header(std::string_view name) const;
};

// GET `url`. Logs "requesting url via GET %s" at NOTICE and counts one "web request" on the
// progress display, done also when the request fails. An HTTP error status is a response,
// not an error; the error is the transport's (no connection, bad or refused URL, too many
// redirects, certificate not trusted) or a body of more than `max_body` bytes, which stops
// the transfer as soon as it is announced or received.
helper::Result<Response> Get(const std::string& url, std::int64_t max_body);

// The percent-decoded path of `url` ("/a b/c.jpg"), as the transfer reads it; nullopt when
// the URL cannot be parsed. Any thread.
std::optional<std::string> UrlPath(const std::string& url);

// The MD5 digest of `text` in lower-case hexadecimal, the key of a remote file's local name.
// Any thread.
std::string Md5Hex(std::string_view text);

// A transfer that receives nothing for this many seconds is given up (default 120); a slow
// server that keeps sending is waited for. For tests.
void SetStallTimeout(long seconds);

}  // namespace quorvel::webrequest
