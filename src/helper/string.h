// Small text helpers.
#pragma once

#include <string>
#include <string_view>

namespace quorvel::helper {

// Keeps the end of `str` within `num` bytes: unchanged when it fits, otherwise "..." and
// the last num-3 bytes; empty when num is 4 or less. Counts bytes, so a multi-byte
// character may be cut.
std::string ShortenStringLeft(std::string_view str, int num);

// `text` with every occurrence of `from` (not empty) replaced by `to`, left to right, in one
// pass: linear in the size of `text` however many occurrences there are.
std::string ReplaceAllText(std::string_view text, std::string_view from, std::string_view to);

}  // namespace quorvel::helper
