/*
 * Renders one Markdown text in three steps: parse into a Document, run the passes once, then write
 * HTML.
 */
#include "markdown/markdown.h"

#include "markdown/document.h"

namespace quorvel::markdown {

std::string RenderMarkdown(std::string_view text, const Settings& settings) {
  Document document(text, settings);
  document.Finish();
  return document.RenderHtml();
}

}  // namespace quorvel::markdown
