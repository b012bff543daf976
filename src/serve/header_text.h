// Small text operations on HTTP header values, shared by the file server's header readers.
#pragma once

#include <string>
#include <string_view>

namespace quorvel::serve {

// `text` without the spaces and tabs at its ends.
std::string_view TrimBlanks(std::string_view text);

// `text` with ASCII letters in lower case.
std::string AsciiLower(std::string_view text);

}  // namespace quorvel::serve
