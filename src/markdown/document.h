// One Markdown text through cmark-gfm and our passes: parse, finish the tree, render.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include <cmark-gfm.h>

#include "markdown/markdown.h"
#include "markdown/source.h"

namespace quorvel::markdown {

class Document {
 public:
  // Parses `text`; the tree is cmark-gfm's, before our passes.
  Document(std::string_view text, const Settings& settings);

  cmark_node* Root() const { return root_.get(); }
  const PreparedSource& Source() const { return source_; }

  // Runs our passes over the tree (once).
  void Finish();
  std::string RenderHtml() const;

  // How many documents this process has parsed: tests see with it how often a text is parsed.
  static size_t ParseCount();

 private:
  struct ParserFree {
    void operator()(cmark_parser* parser) const { cmark_parser_free(parser); }
  };
  struct NodeFree {
    void operator()(cmark_node* node) const { cmark_node_free(node); }
  };

  Settings settings_;
  int options_;
  PreparedSource source_;
  std::unique_ptr<cmark_parser, ParserFree> parser_;
  std::unique_ptr<cmark_node, NodeFree> root_;
};

}  // namespace quorvel::markdown
