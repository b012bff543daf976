#include "markdown/code.h"

#include <optional>
#include <string>

#include "highlight/highlight.h"
#include "logger/logger.h"
#include "markdown/code_cache.h"
#include "markdown/tree.h"

namespace quorvel::markdown {
void HighlightCodeBlocks(cmark_node* root, std::string_view style) {
  for (cmark_node* block : CollectBlocks(root, CMARK_NODE_CODE_BLOCK)) {
    const char* info = cmark_node_get_fence_info(block);
    if (size_t longest = highlight::LongestLine(Literal(block));
        longest > highlight::kMaxHighlightedLine) {
      logger::D("code block with a line of %d bytes written without highlighting", longest);
    }
    std::optional<std::string> html =
        CachedCodeToHtml(Literal(block), info != nullptr ? info : "", style);
    if (html) ReplaceNode(block, NewRawBlock(*html));
  }
}

}  // namespace quorvel::markdown
