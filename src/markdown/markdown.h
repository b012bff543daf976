// Markdown to HTML: the one place where Markdown becomes HTML (page bodies, body parts and the
// `markdown` template filter).
//
// Parsing is cmark-gfm with its table, strikethrough and autolink extensions (and footnotes
// where a directory asks for them); the rest of the dialect (no intra-word emphasis for "*",
// heading ids from "{#id}", definition lists, SmartyPants entities, highlighted code blocks) is
// finished on the syntax tree here. Main thread only (the highlighter keeps a process-wide
// repository). Never fails.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvel::markdown {

struct Settings {
  bool highlight = false;  // code blocks highlighted with `style`
  std::string_view style;  // "monokai" when empty; an unknown name selects "swapoff"
  bool footnotes = false;  // "[^1]" references and "[^1]: text" definitions
};

// Renders `text` as an HTML fragment. `text` is not changed: line endings are made LF in a copy.
std::string RenderMarkdown(std::string_view text, const Settings& settings);

inline std::string RenderMarkdown(std::string_view text, bool highlight, std::string_view style) {
  return RenderMarkdown(text, Settings{highlight, style, false});
}

struct RenderedBody {
  std::string whole;               // the rendering of the whole body
  std::vector<std::string> parts;  // the rendering of each part on its own
};

// Renders a page body and the parts it is divided into: `parts` are views into `body`, in
// order, and what lies between two of them is a separator line "---" with its line breaks.
// The body is parsed once and cut at the separators when that gives the same bytes as
// rendering each part on its own (the separators are thematic breaks of the document, and no
// part can see another's link definitions); otherwise each part is rendered on its own too.
RenderedBody RenderBody(std::string_view body, const std::vector<std::string_view>& parts,
                        const Settings& settings);

}  // namespace quorvel::markdown
