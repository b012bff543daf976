// RenderBody: a page body parsed once and cut at its separator lines.
#include <set>

#include "markdown/document.h"
#include "markdown/markdown.h"
#include "markdown/tree.h"

namespace quorvel::markdown {
namespace {

// The line number (from 1; LF, CR LF and a lone CR each end a line) of each separator's "---".
std::vector<int> SeparatorLines(std::string_view body, const std::vector<std::string_view>& parts) {
  std::vector<int> lines;
  int line = 1;
  size_t pos = 0;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    size_t gap = static_cast<size_t>(parts[i].data() + parts[i].size() - body.data());
    size_t dashes = body.find("---", gap);
    for (; pos < dashes; ++pos) {
      if (body[pos] == '\n' || (body[pos] == '\r' && body[pos + 1] != '\n')) ++line;
    }
    lines.push_back(line);
  }
  return lines;
}

// The thematic breaks at the top of the document that start on `lines`; empty unless every
// line has one (a "---" line may also underline a heading, or stand in code or raw HTML).
std::vector<cmark_node*> SeparatorBreaks(cmark_node* root, const std::vector<int>& lines) {
  std::set<int> wanted(lines.begin(), lines.end());
  std::vector<cmark_node*> breaks;
  for (cmark_node* node = cmark_node_first_child(root); node != nullptr;
       node = cmark_node_next(node)) {
    if (cmark_node_get_type(node) == CMARK_NODE_THEMATIC_BREAK &&
        wanted.count(cmark_node_get_start_line(node)) > 0) {
      breaks.push_back(node);
    }
  }
  if (breaks.size() != lines.size()) breaks.clear();
  return breaks;
}

// Splits `html` at every `cut` line into the parts, and joins them with "<hr />" into the whole.
bool CutHtml(const std::string& html, const std::string& cut, size_t count,
             RenderedBody& rendered) {
  size_t start = 0;
  for (size_t at = html.find(cut); at != std::string::npos; at = html.find(cut, start)) {
    rendered.parts.push_back(html.substr(start, at - start));
    start = at + cut.size();
  }
  rendered.parts.push_back(html.substr(start));
  if (rendered.parts.size() != count) return false;
  for (size_t i = 0; i < rendered.parts.size(); ++i) {
    if (i > 0) rendered.whole += "<hr />\n";
    rendered.whole += rendered.parts[i];
  }
  return true;
}

}  // namespace

RenderedBody RenderBody(std::string_view body, const std::vector<std::string_view>& parts,
                        const Settings& settings) {
  RenderedBody rendered;
  Document document(body, settings);
  // A link definition ("[x]: /url", "[^1]: note") serves the whole body but only its own part,
  // and footnotes gather at the end: such bodies are not cut.
  std::vector<cmark_node*> breaks;
  if (parts.size() > 1 && !settings.footnotes && body.find("]:") == std::string_view::npos) {
    breaks = SeparatorBreaks(document.Root(), SeparatorLines(body, parts));
  }
  std::string marker = breaks.empty() ? "" : UnusedMarker(document.Source());
  if (!marker.empty()) {
    for (cmark_node* node : breaks) ReplaceNode(node, NewRawBlock(marker));
    document.Finish();
    if (CutHtml(document.RenderHtml(), marker + "\n", parts.size(), rendered)) return rendered;
    rendered = RenderedBody();
    Document whole(body, settings);
    whole.Finish();
    rendered.whole = whole.RenderHtml();
  } else {
    document.Finish();
    rendered.whole = document.RenderHtml();
  }
  if (parts.size() == 1) {
    rendered.parts.push_back(rendered.whole);
  } else {
    for (std::string_view part : parts) rendered.parts.push_back(RenderMarkdown(part, settings));
  }
  return rendered;
}

}  // namespace quorvel::markdown
