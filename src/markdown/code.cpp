#include "markdown/code.h"

#include <optional>
#include <string>
#include <vector>

#include "highlight/highlight.h"
#include "markdown/tree.h"

namespace quorvel::markdown {
namespace {

void CollectCodeBlocks(cmark_node* node, std::vector<cmark_node*>& blocks) {
  for (cmark_node* child = cmark_node_first_child(node); child != nullptr;
       child = cmark_node_next(child)) {
    if (cmark_node_get_type(child) == CMARK_NODE_CODE_BLOCK) {
      blocks.push_back(child);
    } else if (!IsInline(child)) {
      CollectCodeBlocks(child, blocks);
    }
  }
}

}  // namespace

void HighlightCodeBlocks(cmark_node* root, std::string_view style) {
  std::vector<cmark_node*> blocks;
  CollectCodeBlocks(root, blocks);
  for (cmark_node* block : blocks) {
    const char* info = cmark_node_get_fence_info(block);
    std::optional<std::string> html =
        highlight::CodeToHtml(Literal(block), info != nullptr ? info : "", style);
    if (html) ReplaceNode(block, NewRawBlock(*html));
  }
}

}  // namespace quorvel::markdown
