// The two encoders of the compressed companions, on whole buffers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvel::output {

// One gzip member: deflate level 9, no name or comment, MTIME 0, XFL 2, OS 255.
// Returns the error text on failure.
std::optional<std::string> GzipEncode(std::string_view data, std::string& out);

// One Brotli stream: quality 11, window 22 bits, generic mode. Returns the error text on
// failure.
std::optional<std::string> BrotliEncode(std::string_view data, std::string& out);

}  // namespace quorvel::output
