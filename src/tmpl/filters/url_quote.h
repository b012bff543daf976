// Percent-encoding of URLs and URL parts, IDNA host names, and the normalization of URLs
// found in text (urlize).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tmpl::text {

// Percent-encodes UTF-8 text; ASCII letters, digits, "_.-~" and the characters of `safe`
// stay. With `plus`, spaces become '+'.
std::string Quote(std::string_view s, std::string_view safe, bool plus = false);
// Decodes %XX escapes; byte sequences that are not UTF-8 become U+FFFD.
std::string Unquote(std::string_view s);

// A host name in IDNA form: ASCII labels as they are, others as "xn--" punycode.
// nullopt for an empty label in the middle or a label of 64 characters or more.
std::optional<std::string> IdnaEncode(std::string_view host);

// Quotes a URL unless it is quoted already: the host in IDNA form, path and fragment
// decoded and re-encoded, query parameters re-encoded.
std::string SmartUrlQuote(std::string_view url);

}  // namespace tmpl::text
