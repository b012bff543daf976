#include "markdown/heading_id.h"

#include <string>
#include <string_view>

#include "markdown/tree.h"

namespace quorvel::markdown {
namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t';
}

std::string_view TrimRight(std::string_view text) {
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

// Splits "Title {#top}" into "Title" and "top". False when the text does not end that way.
bool SplitId(std::string_view text, std::string_view* title, std::string_view* id) {
  text = TrimRight(text);
  if (text.empty() || text.back() != '}') return false;
  size_t open = text.rfind("{#");
  // A blank stands before the braces, or they start the text: "${#arr}" is no id.
  if (open == std::string_view::npos || (open > 0 && !IsSpace(text[open - 1]))) return false;
  *id = text.substr(open + 2, text.size() - open - 3);
  if (id->empty()) return false;
  for (char c : *id) {
    if (IsSpace(c) || c == '\n' || c == '{' || c == '}') return false;
  }
  *title = TrimRight(text.substr(0, open));
  return true;
}

void ApplyHeadingId(cmark_node* heading) {
  // cmark joins neighbouring text nodes when it finishes, so "{#a_b}" is in one.
  cmark_node* last = cmark_node_last_child(heading);
  if (last == nullptr || cmark_node_get_type(last) != CMARK_NODE_TEXT) return;
  std::string_view title;
  std::string_view id;
  if (!SplitId(Literal(last), &title, &id)) return;
  // "{#id}" right after an inline ("*b*{#id}") is text, like "b{#id}".
  if (Literal(last).substr(0, 2) == "{#" && cmark_node_previous(last) != nullptr) return;

  std::string level = std::to_string(cmark_node_get_heading_level(heading));
  std::string open = "<h" + level + " id=\"";
  AppendEscapedHtml(id, open);
  open += "\">";
  std::string kept_title(title);
  cmark_node* inner;
  cmark_node* wrapper = NewInlineWrapper(open, "</h" + level + ">", &inner);
  if (!cmark_node_insert_before(heading, wrapper)) {
    cmark_node_free(wrapper);
    return;
  }
  if (kept_title.empty()) {
    cmark_node_free(last);
  } else {
    cmark_node_set_literal(last, kept_title.c_str());
  }
  MoveSiblings(cmark_node_first_child(heading), nullptr, inner);
  DetachLiterals(inner);
  cmark_node_free(heading);
}

}  // namespace

void ApplyHeadingIds(cmark_node* root) {
  for (cmark_node* heading : CollectBlocks(root, CMARK_NODE_HEADING)) ApplyHeadingId(heading);
}

}  // namespace quorvel::markdown
