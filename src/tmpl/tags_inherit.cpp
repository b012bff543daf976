// block, extends and include: templates built from other templates.
#include <filesystem>

#include "tmpl/parser.h"

namespace tmpl {

struct BlockNode : Node {
  std::string name;
  NodeList body;

  // Pushes the chain and this entry's index so that a block.super inside the body knows which
  // entry is rendering. The entry is popped whether or not the body succeeds.
  bool RenderBody(const BlockChain* chain, size_t index, RenderState& st, std::string& out) const {
    st.active_blocks.push_back({chain, index});
    bool ok = RenderNodes(body, st, out);
    st.active_blocks.pop_back();
    return ok;
  }

  // When the render has a non-empty chain under this block's name, the chain's first entry renders
  // in place of this node's own body. Otherwise this body renders with no chain, so block.super
  // yields empty text.
  bool Render(RenderState& st, std::string& out) const override {
    if (st.blocks) {
      auto it = st.blocks->find(name);
      if (it != st.blocks->end() && !it->second.empty()) {
        return it->second.front()->RenderBody(&it->second, 0, st, out);
      }
    }
    return RenderBody(nullptr, 0, st, out);
  }
};

// Renders the chain entry after the one on top of active_blocks, pushing that entry so a super
// inside it reaches one step further. Example: for chain [child, base], super in child (index 0)
// renders base at index 1; in base, index 2 is past the end, so the text is empty.
const Value* BlockSuperExpr::Eval(RenderState& st, Value& tmp) const {
  std::string text;
  if (!st.active_blocks.empty()) {
    RenderState::ActiveBlock top = st.active_blocks.back();
    if (top.chain && top.index + 1 < top.chain->size()) {
      const BlockNode* parent = (*top.chain)[top.index + 1];
      if (!parent->RenderBody(top.chain, top.index + 1, st, text)) return nullptr;
    }
  }
  tmp = Value::Safe(std::move(text));
  return &tmp;
}

namespace {

Result<NodePtr> ParseBlock(Parser& p, TagCall& tag) {
  TokenCursor& c = tag.args;
  // The name must be a single identifier or integer token.
  const Tok& name = c.Peek();
  if (name.kind != TokKind::kIdent && name.kind != TokKind::kInt)
    return c.ErrorAt(name, "'block' expects a name");
  auto node = std::make_unique<BlockNode>();
  node->name = std::string(name.text);
  c.Next();
  if (Status s = c.ExpectEnd("'block' tag"); !s) return s.error();
  // The name is registered before the body is parsed, so a nested block with the same name in this
  // template is also reported as a duplicate.
  if (p.tpl().own_blocks.contains(node->name)) {
    return p.ErrorAt(tag.loc, "block '" + node->name + "' appears more than once");
  }
  p.tpl().own_blocks[node->name] = node.get();
  ++p.block_depth;
  std::unique_ptr<TagCall> end;
  auto body = p.ParseUntil(tag, {"endblock"}, end);
  // block_depth is restored before the error check, so a failed body parse still leaves it
  // balanced.
  --p.block_depth;
  if (!body) return body.error();
  node->body = std::move(body).value();
  // endblock may repeat the block's name; when it does, the name must match and nothing may follow
  // it.
  if (!end->args.AtEnd()) {
    const Tok& end_name = end->args.Peek();
    if (end_name.text != node->name) {
      return end->args.ErrorAt(end_name, "'endblock " + std::string(end_name.text) +
                                             "' closes block '" + node->name + "'");
    }
    end->args.Next();
    if (Status s = end->args.ExpectEnd("'endblock' tag"); !s) return s.error();
  }
  return NodePtr(std::move(node));
}

Result<NodePtr> ParseExtends(Parser& p, TagCall& tag) {
  TokenCursor& c = tag.args;
  // Only plain text may precede extends, and it may not sit inside another tag's body.
  if (p.seen_non_text || p.nesting > 1)
    return p.ErrorAt(tag.loc, "'extends' must be the first tag in the template");
  if (p.tpl().parent || p.tpl().dynamic_parent)
    return p.ErrorAt(tag.loc, "'extends' may appear only once");
  if (c.AtEnd()) return p.ErrorAt(tag.loc, "'extends' expects a template name");
  const Tok& name = c.Peek();
  // Only a lone quoted string is a static parent. A string followed by anything, such as a filter,
  // falls through to the dynamic form.
  if (name.kind != TokKind::kString || c.Peek(1).kind != TokKind::kEnd) {
    // A name held in a variable (or computed): the parent is loaded when the template renders.
    Loc at = c.LocOf(name);
    auto e = ParseFiltered(c);
    if (!e) return e.error();
    if (Status s = c.ExpectEnd("'extends' tag"); !s) return s.error();
    p.tpl().dynamic_parent = std::move(e).value();
    p.tpl().dynamic_parent_loc = at;
    return NodePtr();
  }
  Loc at = c.LocOf(name);
  // The name is resolved against this template's directory and loaded at parse time, so a missing
  // parent is a parse error.
  auto resolved = p.set().Resolve(p.tpl().dir, name.str, at);
  if (!resolved) return resolved.error();
  const std::string& path = resolved.value();
  c.Next();
  if (Status s = c.ExpectEnd("'extends' tag"); !s) return s.error();
  auto parent = p.set().Load(path, at);
  if (!parent) return parent.error();
  // A parent still being parsed means the extends chain leads back to a template in progress,
  // which is reported instead of being linked.
  if (p.set().InProgress(parent.value())) {
    return LocatedError(kSenderParser, at, "extends loop: '" + path + "' is itself being parsed");
  }
  p.tpl().parent = parent.value();
  // extends adds no node to the tree; its effect is the parent recorded on the template.
  return NodePtr();
}

// include: another template rendered here with the current context (or, with "only",
// with just the given names). A quoted name is loaded with the including template; any
// other expression is loaded when it first renders.
struct IncludeNode : Node {
  // Set at parse time for a quoted name. It stays null for a dynamic name, or when if_exists found
  // no file.
  const Template* target = nullptr;
  ExprPtr dynamic_name;
  // set and dir are captured so that a dynamic name resolves against the including template's
  // directory at render time.
  TemplateSet* set = nullptr;
  std::string dir;
  std::vector<std::pair<Name, ExprPtr>> values;
  bool only = false;
  bool if_exists = false;
  Loc loc;

  bool Render(RenderState& st, std::string& out) const override {
    const Template* t = target;
    if (dynamic_name) {
      Value tmp;
      const Value* name = dynamic_name->Eval(st, tmp);
      if (!name) return false;
      // A non-string or empty name is silently skipped under if_exists, and otherwise fails with
      // the value's kind.
      if (!name->IsString() || name->AsString().empty()) {
        if (if_exists) return true;
        return st.Fail(loc,
                       "'include' expects a template name, got " + std::string(KindName(*name)));
      }
      auto resolved = set->Resolve(dir, name->AsString(), loc);
      if (!resolved) return st.Fail(resolved.error());
      const std::string& path = resolved.value();
      std::error_code ec;
      // The error_code overload of exists does not throw, and an error while checking counts as a
      // missing file.
      if (if_exists && !std::filesystem::exists(path, ec)) return true;
      auto loaded = set->Load(path, loc);
      if (!loaded) return st.Fail(loaded.error());
      t = loaded.value();
    }
    if (!t) return true;  // if_exists and missing
    // The with values are evaluated before the new frame is pushed, so they see the caller's names
    // and not each other's bindings.
    std::vector<Value> evaluated(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
      if (!EvalOwned(*values[i].second, st, evaluated[i])) return false;
    }
    st.PushFrame();
    RenderState::Isolation saved = st.Isolate(!only);
    if (!only) st.Restore(saved);  // everything stays visible
    for (size_t i = 0; i < values.size(); ++i) st.Bind(values[i].first, std::move(evaluated[i]));
    std::shared_ptr<LoopRecord> saved_loop = st.loop;
    // With only, the enclosing loop record is hidden from the included template. Afterwards the
    // loop, isolation and frame are undone in reverse order of setup.
    if (only) st.loop = nullptr;
    bool ok = RenderTemplate(t->impl(), st, out);
    st.loop = std::move(saved_loop);
    st.Restore(saved);
    st.PopFrame();
    return ok;
  }
};

Result<NodePtr> ParseInclude(Parser& p, TagCall& tag) {
  TokenCursor& c = tag.args;
  auto node = std::make_unique<IncludeNode>();
  node->loc = tag.loc;
  node->set = &p.set();
  node->dir = p.tpl().dir;
  if (c.AtEnd()) return p.ErrorAt(tag.loc, "'include' expects a template name");
  const Tok& name = c.Peek();
  std::string literal;
  Loc name_loc = c.LocOf(name);
  // A quoted name is literal only when followed by an option word or the end. Example: include
  // "a.html" with x=1 is literal, while a quoted name followed by a filter is parsed as one
  // dynamic expression.
  if (name.kind == TokKind::kString &&
      (c.Peek(1).kind == TokKind::kIdent || c.Peek(1).kind == TokKind::kEnd)) {
    literal = name.str;
    c.Next();
  } else {
    auto e = ParseFiltered(c);
    if (!e) return e.error();
    node->dynamic_name = std::move(e).value();
  }
  // Options may come in any order and may repeat.
  while (!c.AtEnd()) {
    if (c.AcceptWord("only")) {
      node->only = true;
    } else if (c.AcceptWord("if_exists")) {
      node->if_exists = true;
    } else if (c.AcceptWord("with")) {
      size_t before = node->values.size();
      if (Status s = ParseWithAssignments(c, node->values); !s) return s.error();
      // A with clause that binds nothing is rejected.
      if (node->values.size() == before)
        return c.ErrorAt(c.Peek(), "'include ... with' expects name=value");
    } else {
      return c.ErrorAt(c.Peek(),
                       "unexpected '" + std::string(c.Peek().text) + "' in 'include' tag");
    }
  }
  if (!node->dynamic_name) {
    auto resolved = p.set().Resolve(p.tpl().dir, literal, name_loc);
    if (!resolved) return resolved.error();
    const std::string& path = resolved.value();
    std::error_code ec;
    // Under if_exists, a missing file yields a node with no target, which renders nothing.
    if (node->if_exists && !std::filesystem::exists(path, ec)) return NodePtr(std::move(node));
    auto t = p.set().Load(path, name_loc);
    if (!t) return t.error();
    node->target = t.value();
  }
  return NodePtr(std::move(node));
}

}  // namespace

void RegisterInheritTags(TagTable& t) {
  t["block"] = ParseBlock;
  t["extends"] = ParseExtends;
  t["include"] = ParseInclude;
}

}  // namespace tmpl
