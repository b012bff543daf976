// Small helpers for the passes that finish cmark-gfm's syntax tree before rendering.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <cmark-gfm.h>

namespace quorvel::markdown {

inline bool IsInline(cmark_node* node) {
  return (cmark_node_get_type(node) & CMARK_NODE_TYPE_MASK) == CMARK_NODE_TYPE_INLINE;
}

// A block whose children are inlines: paragraph, heading, table cell, our wrappers.
inline bool HoldsInlines(cmark_node* node) {
  cmark_node* child = cmark_node_first_child(node);
  return !IsInline(node) && child != nullptr && IsInline(child);
}

inline std::string_view Literal(cmark_node* node) {
  const char* literal = cmark_node_get_literal(node);
  return literal != nullptr ? std::string_view(literal) : std::string_view();
}

// The blocks below `root` in document order. `descend(block)` says whether the walk enters a
// block's children; inlines are never entered. Without recursion: nesting is as deep as the
// input makes it (200,000 ">" are 200,000 block quotes).
template <class Keep, class Descend>
std::vector<cmark_node*> CollectBlocks(cmark_node* root, Keep keep, Descend descend) {
  std::vector<cmark_node*> blocks;
  cmark_node* node = cmark_node_first_child(root);
  while (node != nullptr) {
    cmark_node* child = nullptr;
    if (!IsInline(node)) {
      if (keep(node)) blocks.push_back(node);
      if (descend(node)) child = cmark_node_first_child(node);
    }
    if (child != nullptr) {
      node = child;
      continue;
    }
    while (node != root && cmark_node_next(node) == nullptr) node = cmark_node_parent(node);
    node = node == root ? nullptr : cmark_node_next(node);
  }
  return blocks;
}

// The blocks of one type below `root`, in document order.
inline std::vector<cmark_node*> CollectBlocks(cmark_node* root, cmark_node_type type) {
  return CollectBlocks(
      root, [type](cmark_node* n) { return cmark_node_get_type(n) == type; },
      [type](cmark_node* n) { return cmark_node_get_type(n) != type; });
}

// Appends `text` escaped as cmark's renderer escapes text: & < > and ".
void AppendEscapedHtml(std::string_view text, std::string& out);

// A block rendered as exactly `html` on its own line(s).
cmark_node* NewRawBlock(const std::string& html);

// An inline rendered as exactly `html`. An HTML inline, since table cells take no custom inline.
cmark_node* NewRawInline(const std::string& html);

// A block that renders as `open`, its inlines and `close` on one line: cmark's renderer has no
// node for a heading with an id or a definition list entry. The inlines go into `*inner`.
cmark_node* NewInlineWrapper(const std::string& open, const std::string& close, cmark_node** inner);

// Moves the siblings from `first` up to but excluding `stop` (null: to the last) to the end
// of `to`. Nothing when `first` is null.
void MoveSiblings(cmark_node* first, cmark_node* stop, cmark_node* to);

// Inline literals, URLs and titles may point into the text buffer of the block they were parsed
// in. Before that block is freed, the inlines moved out of it must own their text: this copies it.
void DetachLiterals(cmark_node* root);

// Replaces `old_node` by `new_node` and frees `old_node` with what it still holds. When the
// parent cannot hold `new_node`, keeps `old_node`, frees `new_node` and returns false.
bool ReplaceNode(cmark_node* old_node, cmark_node* new_node);

}  // namespace quorvel::markdown
