// Removal of HTML tags for the striptags filter. Tags, comments, declarations and
// processing instructions go; text, the content of script and style elements and
// character references stay (references are written with their ';'). Stripping repeats
// while it removes something, so tags hidden in tags go too.
#pragma once

#include <string>
#include <string_view>

#include "tmpl/result.h"

namespace tmpl::text {

// Fails on markup the tokenizer refuses ("<![name"), on tags nested 50 deep and on long
// unclosed tags holding many '<', which would make stripping slow.
Result<std::string> StripTags(std::string_view html);

}  // namespace tmpl::text
