#include "markdown/document.h"

#include <atomic>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>

#include "markdown/code.h"
#include "markdown/deflist.h"
#include "markdown/heading_id.h"
#include "markdown/smartypants.h"

namespace quorvel::markdown {
namespace {

// Raw HTML and every URL pass through as written; "~~" alone marks deleted text.
constexpr int kOptions = CMARK_OPT_UNSAFE | CMARK_OPT_STRIKETHROUGH_DOUBLE_TILDE;
constexpr const char* kExtensions[] = {"table", "strikethrough", "autolink"};
constexpr std::string_view kDefaultStyle = "monokai";

std::atomic<size_t> parse_count{0};

struct CharFree {
  void operator()(char* text) const { cmark_get_default_mem_allocator()->free(text); }
};

}  // namespace

Document::Document(std::string_view text, const Settings& settings)
    : settings_(settings),
      options_(kOptions | (settings.footnotes ? CMARK_OPT_FOOTNOTES : 0)),
      source_(PrepareSource(text)) {
  cmark_gfm_core_extensions_ensure_registered();
  parser_.reset(cmark_parser_new(options_));
  for (const char* name : kExtensions) {
    cmark_parser_attach_syntax_extension(parser_.get(), cmark_find_syntax_extension(name));
  }
  cmark_parser_feed(parser_.get(), source_.text.data(), source_.text.size());
  root_.reset(cmark_parser_finish(parser_.get()));
  ++parse_count;
}

size_t Document::ParseCount() {
  return parse_count;
}

void Document::Finish() {
  RestoreSourceForms(root_.get(), source_);
  ApplyHeadingIds(root_.get());
  ApplyDefinitionLists(root_.get());
  ApplySmartyPants(root_.get());
  RestoreLiterals(root_.get(), source_);
  if (settings_.highlight) {
    HighlightCodeBlocks(root_.get(), settings_.style.empty() ? kDefaultStyle : settings_.style);
  }
}

std::string Document::RenderHtml() const {
  std::unique_ptr<char, CharFree> html(
      cmark_render_html(root_.get(), options_, cmark_parser_get_syntax_extensions(parser_.get())));
  return html != nullptr ? std::string(html.get()) : std::string();
}

}  // namespace quorvel::markdown
