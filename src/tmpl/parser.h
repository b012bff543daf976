// The template parser: turns the lexer's tokens into the node tree, handing each tag to
// the parse function registered for its name.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tmpl/expr.h"
#include "tmpl/lexer.h"
#include "tmpl/template_impl.h"

namespace tmpl {

// One tag as the parser met it: its name, location and the cursor over its arguments.
struct TagCall {
  std::string_view name;
  Loc loc;
  TokenCursor args;
};

class Parser;
using TagParser = Result<NodePtr> (*)(Parser& p, TagCall& tag);

class Parser {
 public:
  Parser(TemplateImpl& tpl, TemplateSet& set, const SourceMap& sm, std::vector<RawToken> tokens);

  Status ParseAll();

  // Parses nodes until one of the tags in `ends`; `end` gets that tag. Fails at the end
  // of the template, pointing at `opening`.
  Result<NodeList> ParseUntil(const TagCall& opening, std::initializer_list<std::string_view> ends,
                              std::unique_ptr<TagCall>& end);

  // A cursor over an expression text of this template (for tags that build expressions).
  TokenCursor Cursor(std::vector<Tok> toks) {
    TokenCursor c(std::move(toks), sm_);
    c.filters = &set_.engine().filters();
    c.in_block = block_depth > 0;
    return c;
  }
  Error ErrorAt(const Loc& loc, std::string_view message) const {
    return LocatedError(kSenderParser, loc, message);
  }

  TemplateImpl& tpl() { return tpl_; }
  TemplateSet& set() { return set_; }
  const SourceMap& source_map() const { return sm_; }

  // Parse-time state tags share.
  int block_depth = 0;         // inside {% block %}: block.super is the parent block
  bool seen_non_text = false;  // a tag or variable came before (extends must be first)
  int nesting = 0;             // of tags inside tags
  std::unordered_map<std::string, const Node*> named_cycles;
  const Node* last_cycle = nullptr;

 private:
  Result<NodeList> Parse(const TagCall* opening, std::initializer_list<std::string_view> ends,
                         std::unique_ptr<TagCall>* end);
  Result<TagCall> MakeTag(const RawToken& raw);

  TemplateImpl& tpl_;
  TemplateSet& set_;
  const SourceMap& sm_;
  std::vector<RawToken> tokens_;
  size_t pos_ = 0;
};

// The tag table, filled by each family of tags.
using TagTable = std::unordered_map<std::string_view, TagParser>;
void RegisterControlTags(TagTable& t);  // if, ifequal, ifnotequal, ifchanged
void RegisterLoopTags(TagTable& t);     // for, cycle, resetcycle
void RegisterScopeTags(TagTable& t);    // with, set, autoescape, filter, spaceless
void RegisterInheritTags(TagTable& t);  // block, extends, include
void RegisterMacroTags(TagTable& t);    // macro, import
void RegisterOutputTags(TagTable& t);   // firstof, templatetag, widthratio, now, lorem
void RegisterRegroupTag(TagTable& t);   // regroup
void RegisterLoremTag(TagTable& t);     // lorem

}  // namespace tmpl

namespace tmpl {
// name=value pairs (with, include ... with): stops at the first token that is not one.
Status ParseWithAssignments(TokenCursor& c, std::vector<std::pair<Name, ExprPtr>>& into);
}  // namespace tmpl
