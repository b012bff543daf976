// Lexical path cleaning: never consults the file system.
#pragma once

#include <string>
#include <string_view>

namespace quorvel::helper {

// Collapses repeated "/", drops "." elements, resolves ".." against the element before it
// (leading ".." of a relative path stay; "/.." is "/"), drops a trailing "/" except for
// "/" itself; an empty result is ".".
std::string CleanPath(std::string_view path);

}  // namespace quorvel::helper
