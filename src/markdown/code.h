// Highlighted code blocks: each code block is replaced by the highlighter's HTML; a block the
// highlighter cannot take keeps cmark's plain rendering.
#pragma once

#include <string_view>

#include <cmark-gfm.h>

namespace quorvel::markdown {

void HighlightCodeBlocks(cmark_node* root, std::string_view style);

}  // namespace quorvel::markdown
