// Percent-encoding of URL paths (RFC 3986).
#pragma once

#include <string>
#include <string_view>

namespace quorvel::helper {

// `path` with every byte but the unreserved characters and "/" written as %XX (upper case).
std::string PercentEncodePath(std::string_view path);

// `text` with every %XX (either case) replaced by its byte; a "%" without two hexadecimal
// digits stays as it is.
std::string PercentDecode(std::string_view text);

}  // namespace quorvel::helper
