// Word wrapping as the wordwrap filter does it: each line of the text is wrapped on its
// own at `width` characters; long words are never broken, added breaks consume the space
// they replace, tabs expand to columns of 8, and a line that holds only blanks disappears.
#pragma once

#include <string>
#include <string_view>

namespace tmpl::text {

// `width` must be positive.
std::string Wrap(std::string_view text, int width);

}  // namespace tmpl::text
