/*
 * Turns a template's raw tokens into its node tree. Parse consumes tokens from the shared position
 * pos_, makes text and variable nodes itself and hands each tag to the parse function from a tag
 * table built on first use. Tag parsers recurse through ParseUntil, which reenters Parse with the
 * names of the tags that close them; such an end tag is handed back through `end` instead of
 * becoming a node. Nesting is counted both per parser and in the TemplateSet.
 */
#include "tmpl/parser.h"

namespace tmpl {
namespace {

// Checked against set_.open_tags, so the limit covers every parser working on the same
// TemplateSet.
constexpr int kMaxNesting = 200;

const TagTable& Tags() {
  // Filled once on first use and never freed; registering a name again overwrites the earlier
  // entry.
  static const TagTable* table = [] {
    auto* t = new TagTable();
    RegisterControlTags(*t);
    RegisterLoopTags(*t);
    RegisterScopeTags(*t);
    RegisterInheritTags(*t);
    RegisterMacroTags(*t);
    RegisterOutputTags(*t);
    RegisterRegroupTag(*t);
    RegisterLoremTag(*t);
    return t;
  }();
  return *table;
}

std::string Quoted(std::initializer_list<std::string_view> names) {
  std::string s;
  for (std::string_view n : names) {
    if (!s.empty()) s += ", ";
    s += "'" + std::string(n) + "'";
  }
  return s;
}

// Names that only close or split a block tag, singled out for a clearer message than "unknown
// tag".
bool IsCloser(std::string_view name) {
  return name.starts_with("end") || name == "else" || name == "elif" || name == "empty";
}

}  // namespace

Parser::Parser(TemplateImpl& tpl, TemplateSet& set, const SourceMap& sm,
               std::vector<RawToken> tokens)
    : tpl_(tpl), set_(set), sm_(sm), tokens_(std::move(tokens)) {}

Status Parser::ParseAll() {
  auto nodes = Parse(nullptr, {}, nullptr);
  if (!nodes) return nodes.error();
  tpl_.nodes = std::move(nodes).value();
  return {};
}

Result<NodeList> Parser::ParseUntil(const TagCall& opening,
                                    std::initializer_list<std::string_view> ends,
                                    std::unique_ptr<TagCall>& end) {
  return Parse(&opening, ends, &end);
}

Result<TagCall> Parser::MakeTag(const RawToken& raw) {
  // A tag's text is lexed as an expression; its first token must be an identifier, the tag's name.
  auto toks = LexExpression(raw.text, raw.offset, sm_);
  if (!toks) return toks.error();
  TokenCursor c = Cursor(std::move(toks).value());
  const Tok& name = c.Peek();
  if (name.kind != TokKind::kIdent) {
    return ErrorAt(
        sm_.At(raw.offset, raw.text.substr(0, 10)),
        name.kind == TokKind::kEnd ? "empty tag '{% %}'" : "a tag must start with its name");
  }
  TagCall tag{name.text, c.LocOf(name), std::move(c)};
  // Skips the name, so tag parsers see only the arguments.
  tag.args.Next();
  return tag;
}

Result<NodeList> Parser::Parse(const TagCall* opening, std::initializer_list<std::string_view> ends,
                               std::unique_ptr<TagCall>* end) {
  // The limit is tested before the counters rise, so a failure here leaves nothing to undo.
  if (set_.open_tags >= kMaxNesting) {
    return ErrorAt(opening ? opening->loc : Loc{&tpl_.name, 0, 0, {}},
                   "tags are nested too deeply");
  }
  ++nesting;
  ++set_.open_tags;
  // The guard lowers both counters on every return path, errors included.
  struct Unnest {
    int& n;
    int& total;
    ~Unnest() {
      --n;
      --total;
    }
  } unnest{nesting, set_.open_tags};
  NodeList nodes;
  while (pos_ < tokens_.size()) {
    // pos_ moves on before the token is handled, so nested Parse calls from tag parsers carry on
    // from the next token.
    const RawToken& raw = tokens_[pos_++];
    if (raw.kind == RawKind::kText) {
      nodes.push_back(std::make_unique<TextNode>(raw.text));
      continue;
    }
    if (raw.kind == RawKind::kVar) {
      seen_non_text = true;
      if (raw.text.empty()) return ErrorAt(sm_.At(raw.offset, "}}"), "empty variable tag '{{ }}'");
      auto toks = LexExpression(raw.text, raw.offset, sm_);
      if (!toks) return toks.error();
      TokenCursor c = Cursor(std::move(toks).value());
      auto e = ParseExpression(c);
      if (!e) return e.error();
      if (Status s = c.ExpectEnd("variable tag"); !s) return s.error();
      nodes.push_back(std::make_unique<VarNode>(std::move(e).value()));
      continue;
    }
    auto tag = MakeTag(raw);
    if (!tag) return tag.error();
    TagCall& call = tag.value();
    for (std::string_view e : ends) {
      if (call.name == e) {
        *end = std::make_unique<TagCall>(std::move(call));
        return nodes;
      }
    }
    auto it = Tags().find(call.name);
    if (it == Tags().end()) {
      std::string name(call.name);
      // A closing tag inside an open tag that does not expect it, e.g. endif inside for, names the
      // expected tags.
      if (opening && IsCloser(name)) {
        return ErrorAt(call.loc, "unexpected '" + name + "' tag inside '" +
                                     std::string(opening->name) + "'; expected " + Quoted(ends));
      }
      if (IsCloser(name))
        return ErrorAt(call.loc, "unexpected '" + name + "' tag without an opening tag");
      return ErrorAt(call.loc, "unknown tag '" + name + "'");
    }
    auto node = it->second(*this, call);
    // Set even when the tag parser fails or answers no node.
    seen_non_text = true;
    if (!node) return node.error();
    // A tag parser may answer a null node, which is dropped.
    if (node.value()) nodes.push_back(std::move(node).value());
  }
  // Tokens ran out while a tag was still open.
  if (opening) {
    return ErrorAt(opening->loc, "'" + std::string(opening->name) +
                                     "' tag is not closed; expected " + Quoted(ends));
  }
  return nodes;
}

}  // namespace tmpl
