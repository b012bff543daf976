// Links for the URLs and e-mail addresses in plain text (urlize, urlizetrunc).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tmpl::text {

struct UrlizeOptions {
  std::optional<std::int64_t> trim_limit;  // link texts longer than this are cut with "…"
  bool autoescape = true;                  // escape the text around and inside links
  bool safe_input = false;                 // the text is marked safe: never escape it
};

// Words that look like http(s) URLs, "www." or bare domains of the classic top-level
// domains, or e-mail addresses become <a> elements (rel="nofollow" except for mailto).
// Punctuation around a word (brackets, trailing ".,:;!") stays outside the link.
std::string Urlize(std::string_view text, const UrlizeOptions& options);

}  // namespace tmpl::text
