// Markdown to HTML: the one place where Markdown becomes HTML (page bodies, body parts and the
// `markdown` template filter).
//
// Parsing is cmark-gfm with its table, strikethrough and autolink extensions; the rest of the
// dialect (no intra-word emphasis for "*", heading ids from "{#id}", definition lists,
// SmartyPants entities, highlighted code blocks) is finished on the syntax tree here. Main
// thread only (the highlighter keeps a process-wide repository). Never fails, logs nothing.
#pragma once

#include <string>
#include <string_view>

namespace quorvel::markdown {

// Renders `text` as an HTML fragment. With `highlight`, code blocks are highlighted with the
// named style ("monokai" when empty; an unknown name selects "swapoff"). `text` is not changed:
// carriage returns are dropped from a copy.
std::string RenderMarkdown(std::string_view text, bool highlight, std::string_view style);

}  // namespace quorvel::markdown
