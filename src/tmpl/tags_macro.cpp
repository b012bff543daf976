// macro and import. A macro is called like a function ({{ name(1, "x") }}) and answers
// its rendered body, marked safe. Its body sees the context of the execution and its
// arguments, not the variables of the caller.
#include "tmpl/parser.h"

namespace tmpl {

// A macro definition. Its node sits in the tree but writes nothing where it stands; calls go
// through Call, and tpl is the template that defined it.
struct MacroNode : Node {
  std::string name;
  std::vector<std::pair<Name, ExprPtr>> params;  // default may be null
  NodeList body;
  const TemplateImpl* tpl = nullptr;

  bool Render(RenderState&, std::string&) const override { return true; }

  // Binds positional and then keyword arguments, fills defaults, and renders the body in a fresh
  // isolated frame with no loop record, returning the text.
  Result<Value> Call(RenderState& st, std::span<const Value> args,
                     std::span<const KeywordArg> keywords) const {
    std::string sender = "macro:" + name;
    // Too many positional arguments is an error. Too few is not: a parameter with neither a value
    // nor a default stays an empty Value.
    if (args.size() > params.size()) {
      return Error{sender, "macro '" + name + "' takes at most " + std::to_string(params.size()) +
                               " arguments, got " + std::to_string(args.size())};
    }
    // Each call in progress raises st.depth until it returns, so recursion stops at
    // kMaxRenderDepth.
    if (st.depth >= kMaxRenderDepth) {
      return Error{sender, "macro calls nest too deeply (more than " +
                               std::to_string(kMaxRenderDepth) + ")"};
    }
    std::vector<Value> values(params.size());
    std::vector<bool> given(params.size(), false);
    for (size_t i = 0; i < args.size(); ++i) {
      values[i] = args[i];
      given[i] = true;
    }
    for (const KeywordArg& k : keywords) {
      // Keywords are matched against parameter names by a linear search.
      size_t i = 0;
      while (i < params.size() && params[i].first.view() != k.name) ++i;
      if (i == params.size())
        return Error{sender, "macro '" + name + "' has no argument '" + std::string(k.name) + "'"};
      // Example: for m(a, b=2), the call m(1, a=3) fails because a already has a positional value.
      if (given[i]) {
        return Error{sender, "macro '" + name + "' got two values for argument '" +
                                 std::string(k.name) + "'"};
      }
      values[i] = k.value;
      given[i] = true;
    }
    // The call counts from here on: a default argument may call a macro itself.
    ++st.depth;
    for (size_t i = 0; i < params.size(); ++i) {
      // Defaults are evaluated before the new frame is pushed, so they see the caller's names. A
      // failure undoes the depth increase.
      if (!given[i] && params[i].second && !EvalOwned(*params[i].second, st, values[i])) {
        --st.depth;
        return st.error();
      }
    }
    st.PushFrame();
    RenderState::Isolation saved = st.Isolate(true);
    std::shared_ptr<LoopRecord> saved_loop = std::move(st.loop);
    st.loop = nullptr;
    // The defining template's macros are bound in the new frame, so the body can call its sibling
    // macros and itself even when imported elsewhere.
    BindMacros(*tpl, st);
    for (size_t i = 0; i < params.size(); ++i) st.Bind(params[i].first, std::move(values[i]));
    std::string out;
    bool ok = RenderNodes(body, st, out);
    // Teardown runs in reverse order of setup and before the ok check, so a failed body still
    // leaves the state as the caller had it.
    st.loop = std::move(saved_loop);
    st.Restore(saved);
    st.PopFrame();
    --st.depth;
    if (!ok) return st.error();
    return Value::Safe(std::move(out));
  }
};

Result<Value> MacroCaller::Call(std::span<const Value> args,
                                std::span<const KeywordArg> keywords) const {
  // When the render that bound this macro no longer holds its session, lock yields null and the
  // call is refused.
  std::shared_ptr<RenderState*> s = session.lock();
  if (!s) return Error{"macro", "a macro was called after its template finished executing"};
  return macro->Call(**s, args, keywords);
}

// Binds each macro as a Function value. The weak session means a stored macro value does not keep
// the render state alive.
void BindMacros(const TemplateImpl& t, RenderState& st) {
  // With no macros, no session is created.
  if (t.macros.empty()) return;
  std::weak_ptr<RenderState*> session = st.Session();
  for (const auto& [name, macro] : t.macros) {
    st.Bind(name, Value(Function(MacroCaller{macro, session})));
  }
}

namespace {

bool HasMacro(const TemplateImpl& t, std::string_view name) {
  for (const auto& [n, m] : t.macros) {
    if (n.view() == name) return true;
  }
  return false;
}

Result<NodePtr> ParseMacro(Parser& p, TagCall& tag) {
  TokenCursor& c = tag.args;
  const Tok& name = c.Peek();
  // Expects an identifier, then '(' and a comma-separated list of parameter names, each optionally
  // followed by = and a default expression.
  if (name.kind != TokKind::kIdent) return c.ErrorAt(name, "'macro' expects a name");
  auto node = std::make_unique<MacroNode>();
  node->name = std::string(name.text);
  node->tpl = &p.tpl();
  c.Next();
  if (!c.AcceptOp("(")) return c.ErrorAt(c.Peek(), "'macro' expects '(' after its name");
  // An immediate ')' means no parameters.
  if (!c.AcceptOp(")")) {
    while (true) {
      const Tok& param = c.Peek();
      if (param.kind != TokKind::kIdent) return c.ErrorAt(param, "expected an argument name");
      Name pname(param.text);
      c.Next();
      ExprPtr def;
      if (c.AcceptOp("=")) {
        auto e = ParseExpression(c);
        if (!e) return e.error();
        def = std::move(e).value();
      }
      node->params.emplace_back(std::move(pname), std::move(def));
      if (c.AcceptOp(")")) break;
      if (!c.AcceptOp(","))
        return c.ErrorAt(c.Peek(), "expected ',' or ')' in the arguments of a macro");
    }
  }
  c.AcceptWord("export");  // every macro can be imported; the word is accepted for old templates
  if (Status s = c.ExpectEnd("'macro' tag"); !s) return s.error();
  // Imported macros share this list, so a name clash with an import is rejected too.
  if (HasMacro(p.tpl(), node->name))
    return c.ErrorAt(name, "macro '" + node->name + "' is defined twice");
  // The macro is registered before its body is parsed. The list holds a plain pointer, while the
  // node itself is owned by the returned tree node.
  p.tpl().macros.emplace_back(Name(node->name), node.get());
  std::unique_ptr<TagCall> end;
  auto body = p.ParseUntil(tag, {"endmacro"}, end);
  if (!body) return body.error();
  node->body = std::move(body).value();
  return NodePtr(std::move(node));
}

// import "file" name, other as alias
Result<NodePtr> ParseImport(Parser& p, TagCall& tag) {
  TokenCursor& c = tag.args;
  const Tok& file = c.Peek();
  if (file.kind != TokKind::kString)
    return c.ErrorAt(file, "'import' expects a quoted template name");
  Loc at = c.LocOf(file);
  auto resolved = p.set().Resolve(p.tpl().dir, file.str, at);
  if (!resolved) return resolved.error();
  const std::string& path = resolved.value();
  c.Next();
  auto loaded = p.set().Load(path, at);
  if (!loaded) return loaded.error();
  // The source template is loaded at parse time and its macros are looked up by name, so a name
  // that is not found is a parse error.
  const TemplateImpl& from = loaded.value()->impl();
  if (c.AtEnd()) return c.ErrorAt(c.Peek(), "'import' expects the names of macros");
  while (true) {
    const Tok& name = c.Peek();
    if (name.kind != TokKind::kIdent) return c.ErrorAt(name, "'import' expects a macro name");
    c.Next();
    const MacroNode* macro = nullptr;
    // Duplicate names are rejected at definition, so at most one entry matches.
    for (const auto& [n, m] : from.macros) {
      if (n.view() == name.text) macro = m;
    }
    if (!macro)
      return c.ErrorAt(name, "macro '" + std::string(name.text) + "' not found in '" + path + "'");
    std::string alias(name.text);
    if (c.AcceptWord("as")) {
      if (c.Peek().kind != TokKind::kIdent)
        return c.ErrorAt(c.Peek(), "'import ... as' expects a name");
      alias = std::string(c.Next().text);
    }
    if (HasMacro(p.tpl(), alias)) return c.ErrorAt(name, "macro '" + alias + "' is defined twice");
    // The alias points at the other template's node, whose tpl still names that template, so a
    // call binds that template's macros.
    p.tpl().macros.emplace_back(Name(alias), macro);
    if (c.AtEnd()) break;
    if (!c.AcceptOp(",")) return c.ErrorAt(c.Peek(), "expected ',' between imported macros");
  }
  // import adds no node to the tree; its effect is the entries added to this template's macro
  // list.
  return NodePtr();
}

}  // namespace

void RegisterMacroTags(TagTable& t) {
  t["macro"] = ParseMacro;
  t["import"] = ParseImport;
}

}  // namespace tmpl
