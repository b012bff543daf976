// The table of functions of the web transfer plugin, quorvel-curl.so (curl/): libcurl and the
// TLS libraries behind it are loaded with it, on the first remote request, URL parse or
// digest, never before.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "webrequest/request.h"

namespace quorvel::webrequest {

// How one transfer ended.
struct Transfer {
  enum class End {
    kResponse,   // `response` holds it; its BodyError is set when the body broke off
    kOverLimit,  // the body was announced or grew past the cap: the transfer was stopped
    kFailed,     // `error` says why (no connection, refused URL, redirects, certificate)
  };
  End end = End::kFailed;
  Response response;
  std::string error;
};

struct TransferApi {
  // One GET of `url` (Get in request.h says what is followed and verified). A body of more
  // than `max_body` bytes ends as kOverLimit; a transfer that receives nothing for
  // `stall_seconds` is given up. Any thread; each thread keeps its own connection.
  void (*get)(const std::string& url, std::int64_t max_body, long stall_seconds, Transfer& out);
  // The percent-decoded path of `url` ("/a b/c.jpg"); nullopt when it cannot be parsed.
  std::optional<std::string> (*url_path)(const std::string& url);
  // The MD5 digest of `text` in lower-case hexadecimal.
  std::string (*md5_hex)(std::string_view text);
};

// The plugin's file and its entry, a C function returning `const TransferApi*`. The entry's
// name carries the table's version: a plugin of an older table is refused, not called.
inline constexpr char kTransferPlugin[] = "quorvel-curl.so";
inline constexpr char kTransferEntry[] = "quorvel_curl_transfer_v1";

}  // namespace quorvel::webrequest
