/*
 * Builds and rearranges cmark-gfm nodes for the passes that edit the parsed tree: it escapes HTML,
 * makes raw HTML blocks and inlines, wraps inlines between two tags, moves runs of siblings,
 * copies literals out of their parse buffers and swaps one node for another. The three
 * constructors return nodes that are not yet in any tree, and the caller attaches them (with
 * ReplaceNode, for example) or frees them.
 */
#include "markdown/tree.h"

namespace quorvel::markdown {

void AppendEscapedHtml(std::string_view text, std::string& out) {
  // Start of the run not yet appended, so plain characters are copied a run at a time. For "a<b",
  // at pos 1 "a" and "&lt;" are appended and copied becomes 2, and the final append adds "b".
  size_t copied = 0;
  for (size_t pos = 0; pos < text.size(); ++pos) {
    std::string_view entity;
    switch (text[pos]) {
      case '&':
        entity = "&amp;";
        break;
      case '<':
        entity = "&lt;";
        break;
      case '>':
        entity = "&gt;";
        break;
      case '"':
        entity = "&quot;";
        break;
      default:
        continue;
    }
    out.append(text, copied, pos - copied);
    out += entity;
    copied = pos + 1;
  }
  out.append(text, copied);
}

cmark_node* NewRawBlock(const std::string& html) {
  cmark_node* block = cmark_node_new(CMARK_NODE_CUSTOM_BLOCK);
  cmark_node_set_on_enter(block, html.c_str());
  return block;
}

cmark_node* NewRawInline(const std::string& html) {
  cmark_node* node = cmark_node_new(CMARK_NODE_HTML_INLINE);
  cmark_node_set_literal(node, html.c_str());
  return node;
}

cmark_node* NewInlineWrapper(const std::string& open, const std::string& close,
                             cmark_node** inner) {
  // The renderer puts a custom block's texts on lines of their own; empty ones add nothing,
  // and the custom inline inside writes the tags next to the content.
  cmark_node* block = cmark_node_new(CMARK_NODE_CUSTOM_BLOCK);
  *inner = cmark_node_new(CMARK_NODE_CUSTOM_INLINE);
  cmark_node_set_on_enter(*inner, open.c_str());
  cmark_node_set_on_exit(*inner, close.c_str());
  cmark_node_append_child(block, *inner);
  return block;
}

void MoveSiblings(cmark_node* first, cmark_node* stop, cmark_node* to) {
  for (cmark_node* node = first; node != nullptr && node != stop;) {
    cmark_node* next = cmark_node_next(node);
    cmark_node_append_child(to, node);  // unlinks it from its parent
    node = next;
  }
}

void DetachLiterals(cmark_node* root) {
  std::string copy;
  cmark_iter* iter = cmark_iter_new(root);
  for (cmark_event_type event; (event = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
    cmark_node* node = cmark_iter_get_node(iter);
    cmark_node_type type = cmark_node_get_type(node);
    // Containers such as links are met on enter and again on exit, so acting on enter only copies
    // their URL and title once.
    if (event != CMARK_EVENT_ENTER) continue;
    if (type == CMARK_NODE_TEXT || type == CMARK_NODE_CODE || type == CMARK_NODE_HTML_INLINE) {
      // The view from Literal points into the node's current literal, so it is copied out before
      // that literal is replaced.
      copy.assign(Literal(node));
      cmark_node_set_literal(node, copy.c_str());
    } else if (type == CMARK_NODE_LINK || type == CMARK_NODE_IMAGE) {
      copy.assign(cmark_node_get_url(node));
      cmark_node_set_url(node, copy.c_str());
      copy.assign(cmark_node_get_title(node));
      cmark_node_set_title(node, copy.c_str());
    }
  }
  cmark_iter_free(iter);
}

bool ReplaceNode(cmark_node* old_node, cmark_node* new_node) {
  if (!cmark_node_replace(old_node, new_node)) {
    cmark_node_free(new_node);
    return false;
  }
  // Only reached after the swap, when old_node is out of the tree, so freeing it with its children
  // frees nothing that stays in the tree.
  cmark_node_free(old_node);
  return true;
}

}  // namespace quorvel::markdown
