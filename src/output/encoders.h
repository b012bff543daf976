// The two encoders of the compressed companions, on whole buffers.
#pragma once

#include <string>
#include <string_view>

#include "helper/result.h"

namespace quorvel::output {

// One gzip member: deflate level 9, no name or comment, MTIME 0, XFL 2, OS 255.
helper::Result<std::string> GzipEncode(std::string_view data);

// One Brotli stream: quality 11, window 22 bits, generic mode.
helper::Result<std::string> BrotliEncode(std::string_view data);

}  // namespace quorvel::output
