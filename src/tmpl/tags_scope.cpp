// with, set, autoescape, filter, spaceless: tags that change what their body sees or
// what becomes of its output.
#include "tmpl/parser.h"

namespace tmpl {
namespace {

// Every value is evaluated before the frame is pushed, so each expression sees the outer scope:
// "with a=1 b=a" gives b the outer a, not 1.
struct WithNode : Node {
  std::vector<std::pair<Name, ExprPtr>> values;
  NodeList body;
  bool Render(RenderState& st, std::string& out) const override {
    std::vector<Value> evaluated(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
      if (!EvalOwned(*values[i].second, st, evaluated[i])) return false;
    }
    st.PushFrame();
    for (size_t i = 0; i < values.size(); ++i) st.Bind(values[i].first, std::move(evaluated[i]));
    bool ok = RenderNodes(body, st, out);
    // The frame is popped whether or not the body rendered.
    st.PopFrame();
    return ok;
  }
};

// name=value pairs as with and include take them; stops at the first other token.
Status ParseAssignments(TokenCursor& c, std::vector<std::pair<Name, ExprPtr>>& into) {
  // Stops at the first token that is not "identifier =" and leaves it for the caller's ExpectEnd;
  // zero pairs is still success.
  while (c.Peek().kind == TokKind::kIdent && c.Peek(1).IsOp("=")) {
    Name name(c.Next().text);
    c.Next();
    auto e = ParseExpression(c);
    if (!e) return e.error();
    into.emplace_back(std::move(name), std::move(e).value());
  }
  return {};
}

Result<NodePtr> ParseWith(Parser& p, TagCall& tag) {
  auto node = std::make_unique<WithNode>();
  TokenCursor& c = tag.args;
  // There are two forms: one or more name=value pairs, or the single "value as name".
  if (c.Peek().kind == TokKind::kIdent && c.Peek(1).IsOp("=")) {
    if (Status s = ParseAssignments(c, node->values); !s) return s.error();
  } else if (!c.AtEnd()) {
    auto e = ParseExpression(c);
    if (!e) return e.error();
    if (!c.AcceptWord("as") || c.Peek().kind != TokKind::kIdent) {
      return c.ErrorAt(c.Peek(), "'with' expects name=value or value as name");
    }
    node->values.emplace_back(Name(c.Next().text), std::move(e).value());
  }
  // Reached by an empty tag, which neither branch fills.
  if (node->values.empty()) return p.ErrorAt(tag.loc, "'with' expects at least one name=value");
  if (Status s = c.ExpectEnd("'with' tag"); !s) return s.error();
  std::unique_ptr<TagCall> end;
  auto body = p.ParseUntil(tag, {"endwith"}, end);
  if (!body) return body.error();
  node->body = std::move(body).value();
  return NodePtr(std::move(node));
}

struct SetNode : Node {
  Name name;
  ExprPtr value;
  // Produces no output; the value is evaluated when the node renders, not when it is parsed.
  bool Render(RenderState& st, std::string&) const override {
    Value v;
    if (!EvalOwned(*value, st, v)) return false;
    st.Set(name, std::move(v));
    return true;
  }
};

Result<NodePtr> ParseSet(Parser& p, TagCall& tag) {
  TokenCursor& c = tag.args;
  // Both the name and the '=' are checked before anything is consumed, so the error points at the
  // first token.
  if (c.Peek().kind != TokKind::kIdent || !c.Peek(1).IsOp("=")) {
    return c.ErrorAt(c.Peek(), "'set' expects name = value");
  }
  auto node = std::make_unique<SetNode>();
  node->name = Name(c.Next().text);
  c.Next();
  auto e = ParseExpression(c);
  if (!e) return e.error();
  node->value = std::move(e).value();
  if (Status s = c.ExpectEnd("'set' tag"); !s) return s.error();
  return NodePtr(std::move(node));
}

struct AutoescapeNode : Node {
  bool on = true;
  NodeList body;
  bool Render(RenderState& st, std::string& out) const override {
    // The previous setting is restored even when the body fails, so nested autoescape tags unwind
    // correctly.
    bool saved = st.autoescape;
    st.autoescape = on;
    bool ok = RenderNodes(body, st, out);
    st.autoescape = saved;
    return ok;
  }
};

Result<NodePtr> ParseAutoescape(Parser& p, TagCall& tag) {
  auto node = std::make_unique<AutoescapeNode>();
  TokenCursor& c = tag.args;
  if (c.Peek().IsWord("on")) {
    node->on = true;
  } else if (c.Peek().IsWord("off")) {
    node->on = false;
  } else {
    return c.ErrorAt(c.Peek(), "'autoescape' expects 'on' or 'off'");
  }
  c.Next();
  if (Status s = c.ExpectEnd("'autoescape' tag"); !s) return s.error();
  std::unique_ptr<TagCall> end;
  auto body = p.ParseUntil(tag, {"endautoescape"}, end);
  if (!body) return body.error();
  node->body = std::move(body).value();
  return NodePtr(std::move(node));
}

// The name under which the filter tag hands its rendered body to its filter chain;
// not an identifier, so no template can name it.
Name FilterBody() {
  // The space keeps this name from being an identifier, so template text cannot read or overwrite
  // it; a function-local static builds it once.
  static const Name name("filter body");
  return name;
}

struct FilterTagNode : Node {
  ExprPtr chain;  // filters applied to FilterBody()
  NodeList body;
  bool Render(RenderState& st, std::string& out) const override {
    std::string text;
    // The body is rendered into its own buffer first, because the filter chain needs the whole
    // text as one value.
    if (!RenderNodes(body, st, text)) return false;
    st.PushFrame();
    // The rendered body is bound as a safe value, since it is already output of the body's own
    // escaping.
    st.Bind(FilterBody(), Value::Safe(std::move(text)));
    Value tmp;
    // Eval may return a pointer into `tmp`, so `tmp` must live until AppendTo; a null result means
    // the chain failed.
    const Value* v = chain->Eval(st, tmp);
    if (v) v->AppendTo(out);
    st.PopFrame();
    return v != nullptr;
  }
};

Result<NodePtr> ParseFilterTag(Parser& p, TagCall& tag) {
  TokenCursor& c = tag.args;
  // Every token is scanned before parsing; 'escape' or 'safe' is rejected when it is the first
  // token or follows a '|', so "filter lower|escape" fails.
  for (size_t i = 0; !c.Peek(i).Is(TokKind::kEnd, ""); ++i) {
    const Tok& t = c.Peek(i);
    if ((t.IsWord("escape") || t.IsWord("safe")) && (i == 0 || c.Peek(i - 1).IsOp("|"))) {
      return c.ErrorAt(t, "'filter " + std::string(t.text) +
                              "' is not permitted; use the 'autoescape' tag instead");
    }
  }
  // The chain's input is a variable read of FilterBody(), which Render binds just before it
  // evaluates the chain.
  auto input = std::make_unique<VarExpr>();
  input->loc = tag.loc;
  input->name = FilterBody();
  auto chain = ParseFilterChain(c, std::move(input), true);
  if (!chain) return chain.error();
  if (Status s = c.ExpectEnd("'filter' tag"); !s) return s.error();
  auto node = std::make_unique<FilterTagNode>();
  node->chain = std::move(chain).value();
  std::unique_ptr<TagCall> end;
  auto body = p.ParseUntil(tag, {"endfilter"}, end);
  if (!body) return body.error();
  node->body = std::move(body).value();
  return NodePtr(std::move(node));
}

// The six ASCII whitespace characters; other bytes, including non-ASCII spaces, are kept.
bool IsHtmlSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

struct SpacelessNode : Node {
  NodeList body;
  bool Render(RenderState& st, std::string& out) const override {
    std::string text;
    if (!RenderNodes(body, st, text)) return false;
    // Whitespace between a '>' and a '<' goes, and so does whitespace around the whole.
    size_t b = 0, e = text.size();
    while (b < e && IsHtmlSpace(text[b])) ++b;
    while (e > b && IsHtmlSpace(text[e - 1])) --e;
    // Whitespace after a '>' is dropped only when it is not empty and a '<' follows: "<p> \n
    // <b>x</b> y" becomes "<p><b>x</b> y".
    for (size_t i = b; i < e; ++i) {
      out += text[i];
      if (text[i] != '>') continue;
      size_t j = i + 1;
      while (j < e && IsHtmlSpace(text[j])) ++j;
      // Setting `i` to `j - 1` makes the loop's increment land on the '<', which is then copied.
      if (j > i + 1 && j < e && text[j] == '<') i = j - 1;
    }
    return true;
  }
};

Result<NodePtr> ParseSpaceless(Parser& p, TagCall& tag) {
  if (Status s = tag.args.ExpectEnd("'spaceless' tag"); !s) return s.error();
  auto node = std::make_unique<SpacelessNode>();
  std::unique_ptr<TagCall> end;
  auto body = p.ParseUntil(tag, {"endspaceless"}, end);
  if (!body) return body.error();
  node->body = std::move(body).value();
  return NodePtr(std::move(node));
}

}  // namespace

// Exposes the name=value parsing of this file to other tags.
Status ParseWithAssignments(TokenCursor& c, std::vector<std::pair<Name, ExprPtr>>& into) {
  return ParseAssignments(c, into);
}

void RegisterScopeTags(TagTable& t) {
  t["with"] = ParseWith;
  t["set"] = ParseSet;
  t["autoescape"] = ParseAutoescape;
  t["filter"] = ParseFilterTag;
  t["spaceless"] = ParseSpaceless;
}

}  // namespace tmpl
