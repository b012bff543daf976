// Syntax highlighting of one code block into HTML with inline styles.
//
// Stand-alone (knows nothing of quorvel); built on KSyntaxHighlighting, which lives with Qt in
// the plugin quorvel-highlight.so (engine/), loaded on the first call: a site without code
// blocks never loads them. The Markdown renderer calls it for code blocks when highlighting is
// on. Main thread only: the definition repository is created on the first call and kept for
// the life of the process. On failure the result is empty and the caller writes a plain
// block; a plugin that cannot be loaded ends the process (plugin.h).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace highlight {

// Writes `code` as <pre tabindex="0" style="..."><code>...</code></pre>: every source line in a
// span, every token the style colours in a span with an inline style, text HTML-escaped.
//
// `language` is a definition name (case-insensitive) or a file extension ("py", "sh"); when it
// is empty the language is guessed from the code. Code of no known language is plain text.
// `style` names a theme: "swapoff" (ours), "monokai" and the other built-in themes in lower case
// with dashes for blanks ("github-dark"); an unknown name selects "swapoff".
//
// A line longer than kMaxHighlightedLine bytes (minified code) makes the whole block plain
// text in the style's frame: the highlighter's work per line grows with the square of its length.
//
// Returns nullopt when the code cannot be highlighted faithfully (it is not valid UTF-8, or the
// highlighter fails).
constexpr size_t kMaxHighlightedLine = 10 * 1024;

// The length in bytes of the longest line of `code`.
size_t LongestLine(std::string_view code);

std::optional<std::string> CodeToHtml(std::string_view code, std::string_view language,
                                      std::string_view style);

}  // namespace highlight
