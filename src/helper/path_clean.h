// Lexical path cleaning: never consults the file system.
#pragma once

#include <string>
#include <string_view>

namespace quorvel::helper {

// Collapses repeated "/", drops "." elements, resolves ".." against the element before it
// (leading ".." of a relative path stay; "/.." is "/"), drops a trailing "/" except for
// "/" itself; an empty result is ".".
std::string CleanPath(std::string_view path);

// The directory part of `path`, lexically: everything before its last "/" ("a/b/c" gives
// "a/b"), "/" for "/c", and "." for a name without "/". `path` is not cleaned.
std::string ParentDir(std::string_view path);

// Whether `path`, once cleaned, is `base` (cleaned) or lies below it: "html/a/../b" is within
// "html", "html/../x" and "/etc/x" are not; within "." is every relative path that does not
// start with "..".
bool IsWithin(std::string_view base, std::string_view path);

// `path` (cleaned) relative to `base` (cleaned) when it lies below it ("html/a/b.html" below
// "html" is "a/b.html"; `base` itself is "."); otherwise `path` cleaned.
std::string PathBelow(std::string_view base, std::string_view path);

}  // namespace quorvel::helper
