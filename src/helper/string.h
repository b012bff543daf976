// Small text helpers.
#pragma once

#include <string>
#include <string_view>

namespace quorvel::helper {

// Keeps the end of `str` within `num` bytes: unchanged when it fits, otherwise "..." and
// the last num-3 bytes; empty when num is 4 or less. Counts bytes, so a multi-byte
// character may be cut.
std::string ShortenStringLeft(std::string_view str, int num);

}  // namespace quorvel::helper
