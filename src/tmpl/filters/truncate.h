// Truncation of text and HTML by characters or words, for the truncate* filters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tmpl::text {

// At most `length` characters (combining marks not counted), the last being an ellipsis
// when the text was cut. The text comes back in NFC form.
std::string TruncateChars(std::string_view s, std::int64_t length);
// The first `length` words (Python slicing for negative counts) joined by spaces, " …"
// added when words were dropped.
std::string TruncateWords(std::string_view s, std::int64_t length);
// As above for HTML: tags and comments do not count, and tags still open at the cut are
// closed.
std::string TruncateHtmlChars(std::string_view s, std::int64_t length);
std::string TruncateHtmlWords(std::string_view s, std::int64_t length);

}  // namespace tmpl::text
