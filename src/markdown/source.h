// Prepares Markdown source for cmark-gfm: makes every line ending LF and hides intra-word "*".
//
// cmark already refuses intra-word emphasis for "_" but not for "*". A run of "*" with a letter
// or digit (anything but blank or punctuation) on both sides is exactly where "_" could neither
// open nor close emphasis, so such runs are swapped for a private-use marker before parsing and
// swapped back in every literal of the tree afterwards.
#pragma once

#include <string>
#include <string_view>

#include <cmark-gfm.h>

namespace quorvel::markdown {

struct PreparedSource {
  std::string text;    // the source with LF line endings, intra-word "*" as `marker`
  std::string marker;  // a character the source does not contain; empty when nothing was hidden
};

PreparedSource PrepareSource(std::string_view source);

// Turns every `marker` in the literals, URLs, titles and info strings of the tree back into "*".
void RestoreStars(cmark_node* root, std::string_view marker);

}  // namespace quorvel::markdown
