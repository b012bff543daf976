// SmartyPants punctuation written as HTML entities: curly quotes, LaTeX dashes, ellipses,
// (c) (r) (tm) and digit fractions. Applied to text only, never to code, raw HTML, URLs shown
// as link text, or image descriptions.
#pragma once

#include <string>
#include <string_view>

#include <cmark-gfm.h>

namespace quorvel::markdown {

// Appends `text` as escaped HTML with SmartyPants punctuation to `out`. `before` and `after`
// are the characters around `text` in its paragraph, 0 at the paragraph's edges. Returns false,
// appending nothing, when no rule applies.
bool SmartyPantsHtml(std::string_view text, char32_t before, char32_t after, std::string& out);

// Rewrites every text node where a rule applies into an inline holding the resulting HTML.
void ApplySmartyPants(cmark_node* root);

}  // namespace quorvel::markdown
