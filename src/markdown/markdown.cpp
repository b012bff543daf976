#include "markdown/markdown.h"

#include <memory>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include "markdown/code.h"
#include "markdown/deflist.h"
#include "markdown/heading_id.h"
#include "markdown/smartypants.h"
#include "markdown/source.h"

namespace quorvel::markdown {
namespace {

// Raw HTML and every URL pass through as written; "~~" alone marks deleted text.
constexpr int kOptions = CMARK_OPT_UNSAFE | CMARK_OPT_STRIKETHROUGH_DOUBLE_TILDE;
constexpr const char* kExtensions[] = {"table", "strikethrough", "autolink"};
constexpr std::string_view kDefaultStyle = "monokai";

struct ParserFree {
  void operator()(cmark_parser* parser) const { cmark_parser_free(parser); }
};
struct NodeFree {
  void operator()(cmark_node* node) const { cmark_node_free(node); }
};
struct CharFree {
  void operator()(char* text) const { cmark_get_default_mem_allocator()->free(text); }
};

}  // namespace

std::string RenderMarkdown(std::string_view text, bool highlight, std::string_view style) {
  markdown::PreparedSource source = markdown::PrepareSource(text);

  cmark_gfm_core_extensions_ensure_registered();
  std::unique_ptr<cmark_parser, ParserFree> parser(cmark_parser_new(kOptions));
  for (const char* name : kExtensions) {
    cmark_parser_attach_syntax_extension(parser.get(), cmark_find_syntax_extension(name));
  }
  cmark_parser_feed(parser.get(), source.text.data(), source.text.size());
  std::unique_ptr<cmark_node, NodeFree> document(cmark_parser_finish(parser.get()));

  markdown::RestoreSourceForms(document.get(), source);
  markdown::ApplyHeadingIds(document.get());
  markdown::ApplyDefinitionLists(document.get());
  markdown::ApplySmartyPants(document.get());
  markdown::RestoreLiterals(document.get(), source);
  if (highlight)
    markdown::HighlightCodeBlocks(document.get(), style.empty() ? kDefaultStyle : style);

  std::unique_ptr<char, CharFree> html(cmark_render_html(
      document.get(), kOptions, cmark_parser_get_syntax_extensions(parser.get())));
  return html != nullptr ? std::string(html.get()) : std::string();
}

}  // namespace quorvel::markdown
