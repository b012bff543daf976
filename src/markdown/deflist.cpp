#include "markdown/deflist.h"

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "markdown/tree.h"

namespace quorvel::markdown {
namespace {

// True for the first node of a definition line: a text starting with ":" and a blank.
bool StartsDefinition(cmark_node* node) {
  if (node == nullptr || cmark_node_get_type(node) != CMARK_NODE_TEXT) return false;
  std::string_view text = Literal(node);
  return text.size() >= 2 && text[0] == ':' && (text[1] == ' ' || text[1] == '\t');
}

bool IsSoftBreak(cmark_node* node) {
  return node != nullptr && cmark_node_get_type(node) == CMARK_NODE_SOFTBREAK;
}

// The soft breaks of `paragraph` that end a line before a ":" line, or empty when the
// paragraph is not a term followed by definitions.
std::vector<cmark_node*> DefinitionBreaks(cmark_node* paragraph) {
  std::vector<cmark_node*> breaks;
  cmark_node* first = cmark_node_first_child(paragraph);
  if (StartsDefinition(first)) return breaks;
  bool first_line = true;
  for (cmark_node* node = first; node != nullptr; node = cmark_node_next(node)) {
    if (!IsSoftBreak(node)) continue;
    if (StartsDefinition(cmark_node_next(node))) {
      breaks.push_back(node);
    } else if (first_line) {
      return {};  // the term is one line
    }
    first_line = false;
  }
  return breaks;
}

// Drops the ":" and the blanks after it from the first text of a definition.
void StripMarker(cmark_node* text) {
  std::string_view literal = Literal(text);
  size_t start = literal.find_first_not_of(" \t", 1);
  if (start == std::string_view::npos) {
    cmark_node_free(text);
  } else {
    cmark_node_set_literal(text, std::string(literal.substr(start)).c_str());
  }
}

void AppendEntry(cmark_node* list, const char* open, const char* close, cmark_node* first,
                 cmark_node* stop) {
  cmark_node* inner;
  cmark_node* entry = NewInlineWrapper(open, close, &inner);
  MoveSiblings(first, stop, inner);
  DetachLiterals(inner);  // the paragraph they come from goes
  cmark_node_append_child(list, entry);
}

class Converter {
 public:
  void Convert(cmark_node* paragraph) {
    std::vector<cmark_node*> breaks = DefinitionBreaks(paragraph);
    if (breaks.empty()) return;
    cmark_node* list = cmark_node_previous(paragraph);
    if (lists_.count(list) == 0) {
      list = NewRawBlock("<dl>");
      cmark_node_set_on_exit(list, "</dl>");
      if (!cmark_node_insert_before(paragraph, list)) {
        cmark_node_free(list);
        return;
      }
      lists_.insert(list);
    }
    AppendEntry(list, "<dt>", "</dt>", cmark_node_first_child(paragraph), breaks[0]);
    for (size_t i = 0; i < breaks.size(); ++i) {
      cmark_node* stop = i + 1 < breaks.size() ? breaks[i + 1] : nullptr;
      StripMarker(cmark_node_next(breaks[i]));
      AppendEntry(list, "<dd>", "</dd>", cmark_node_next(breaks[i]), stop);
    }
    cmark_node_free(paragraph);  // only the line breaks before ":" lines are left in it
  }

 private:
  std::unordered_set<cmark_node*> lists_;
};

}  // namespace

void ApplyDefinitionLists(cmark_node* root) {
  Converter converter;
  for (cmark_node* paragraph : CollectBlocks(root, CMARK_NODE_PARAGRAPH)) {
    converter.Convert(paragraph);
  }
}

}  // namespace quorvel::markdown
