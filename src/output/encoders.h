// The two formats of the compressed companions, on whole buffers: the encoders, and the
// decoding checks that let a companion from an earlier run stay.
#pragma once

#include <string>
#include <string_view>

#include "helper/result.h"

namespace quorvel::output {

// One gzip member: deflate level 9, no name or comment, MTIME 0, XFL 2, OS 255.
helper::Result<std::string> GzipEncode(std::string_view data);

// One Brotli stream: quality 11, window 22 bits, generic mode.
helper::Result<std::string> BrotliEncode(std::string_view data);

// Whether `compressed` is exactly one complete stream of the format that decodes to `data`:
// a stream cut short, followed by other bytes, or decoding to anything else fails.
bool GzipDecodesTo(std::string_view compressed, std::string_view data);
bool BrotliDecodesTo(std::string_view compressed, std::string_view data);

}  // namespace quorvel::output
