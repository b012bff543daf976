// Prepares Markdown source for cmark-gfm: LF line endings, and characters hidden behind
// private-use markers where cmark-gfm or the typography would otherwise misread them.
//
// Hidden are intra-word runs of "*" (cmark refuses intra-word emphasis for "_" but not for
// "*"; a run with a letter or digit on both sides is exactly where "_" could neither open nor
// close), and the backslash escapes and entities that write a character the typography acts on
// (\" &quot; \- &#45; \. \( ...): a character written that way is literal. Each distinct piece
// of source gets its own marker; after parsing, the markers are swapped back.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include <cmark-gfm.h>

namespace quorvel::markdown {

struct HiddenText {
  std::string source;   // as written: "*", "\\-", "&quot;"
  std::string literal;  // what it stands for: "*", "-", "\""
};

struct PreparedSource {
  std::string text;                                 // LF line endings, hidden pieces as markers
  std::unordered_map<char32_t, HiddenText> hidden;  // by marker; empty when nothing was hidden
};

PreparedSource PrepareSource(std::string_view source);

// A private-use character, UTF-8 encoded, that is neither in the text nor a marker; empty when
// there is none.
std::string UnusedMarker(const PreparedSource& source);

// Where escapes and entities mean nothing, in code and raw HTML, puts back the source form;
// in info strings the literal. Before the passes that read the tree.
void RestoreSourceForms(cmark_node* root, const PreparedSource& source);

// Everywhere else puts back the literal: in text, URLs and titles, and (escaped) in the HTML
// the passes wrote. After the typography.
void RestoreLiterals(cmark_node* root, const PreparedSource& source);

}  // namespace quorvel::markdown
