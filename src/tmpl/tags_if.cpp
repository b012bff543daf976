// if/elif/else, ifequal, ifnotequal, ifchanged.
#include "tmpl/parser.h"

namespace tmpl {
namespace {

// Branches are tried in order, and only the first one whose condition is truthy renders. A branch
// with a null condition (else) always matches once it is reached. When no branch matches, nothing
// is written and rendering still succeeds.
struct IfNode : Node {
  struct Branch {
    ExprPtr condition;  // null for else
    NodeList body;
  };
  std::vector<Branch> branches;

  bool Render(RenderState& st, std::string& out) const override {
    for (const Branch& b : branches) {
      if (b.condition) {
        Value tmp;
        // Conditions are evaluated with missing_is_none set. The caller's setting is put back
        // before the null check, so a failed evaluation does not leave it changed.
        const bool outer = st.missing_is_none;
        st.missing_is_none = true;
        const Value* v = b.condition->Eval(st, tmp);
        st.missing_is_none = outer;
        // A null result means evaluation failed, which fails the whole render rather than skipping
        // the branch.
        if (!v) return false;
        if (!v->Truthy()) continue;
      }
      return RenderNodes(b.body, st, out);
    }
    return true;
  }
};

// Parses the tag's whole argument list as one expression. An empty list, or tokens left after the
// expression, is an error.
Result<ExprPtr> WholeExpression(TagCall& tag) {
  if (tag.args.AtEnd())
    return tag.args.ErrorAt(tag.args.Peek(), "'" + std::string(tag.name) + "' needs a condition");
  auto e = ParseExpression(tag.args);
  if (!e) return e;
  if (Status s = tag.args.ExpectEnd("'" + std::string(tag.name) + "' tag"); !s) return s.error();
  return e;
}

Result<NodePtr> ParseIf(Parser& p, TagCall& tag) {
  auto node = std::make_unique<IfNode>();
  auto cond = WholeExpression(tag);
  if (!cond) return cond.error();
  ExprPtr condition = std::move(cond).value();
  // opening is the tag that began the body being parsed, and is handed to ParseUntil so that an
  // unclosed body is reported at that tag. end receives the tag that closed the body.
  const TagCall* opening = &tag;
  std::unique_ptr<TagCall> end;
  // Each elif tag is kept alive here because opening points at it during the next ParseUntil call.
  // The pointer refers to a heap-held TagCall, so it stays valid when the vector grows.
  std::vector<std::unique_ptr<TagCall>> branch_tags;
  while (true) {
    auto body = p.ParseUntil(*opening, {"elif", "else", "endif"}, end);
    if (!body) return body.error();
    // Example: if a … elif b … else … endif yields three branches: (a, first body), (b, second
    // body) and (null, else body).
    node->branches.push_back({std::move(condition), std::move(body).value()});
    // Moving end out leaves it empty for the next ParseUntil call.
    std::unique_ptr<TagCall> current = std::move(end);
    if (current->name == "endif") break;
    if (current->name == "elif") {
      auto c = WholeExpression(*current);
      if (!c) return c.error();
      condition = std::move(c).value();
    } else {
      if (Status s = current->args.ExpectEnd("'else' tag"); !s) return s.error();
      // After else, only endif may close the body, and the loop ends there.
      auto rest = p.ParseUntil(*current, {"endif"}, end);
      if (!rest) return rest.error();
      node->branches.push_back({nullptr, std::move(rest).value()});
      break;
    }
    // The elif opens the next branch: an unclosed if is reported there.
    branch_tags.push_back(std::move(current));
    opening = branch_tags.back().get();
  }
  return NodePtr(std::move(node));
}

// ifequal a b / ifnotequal a b
struct IfEqualNode : Node {
  ExprPtr left, right;
  bool negate = false;
  NodeList yes, no;
  // Both operands are evaluated before comparing, and either one failing fails the render.
  bool Render(RenderState& st, std::string& out) const override {
    Value lt, rt;
    const Value* l = left->Eval(st, lt);
    if (!l) return false;
    const Value* r = right->Eval(st, rt);
    if (!r) return false;
    bool equal = ValuesEqual(*l, *r);
    // equal != negate picks the branch: ifequal renders yes on equal values, and ifnotequal
    // renders yes on unequal ones.
    return RenderNodes(equal != negate ? yes : no, st, out);
  }
};

Result<NodePtr> ParseIfEqual(Parser& p, TagCall& tag) {
  auto node = std::make_unique<IfEqualNode>();
  // One parser serves both tags, told apart by the tag name, which also gives the closing tag:
  // endifequal or endifnotequal.
  node->negate = tag.name == "ifnotequal";
  std::string end_name = "end" + std::string(tag.name);
  for (ExprPtr* slot : {&node->left, &node->right}) {
    // Fewer than two arguments is reported at the tag itself.
    if (tag.args.AtEnd())
      return p.ErrorAt(tag.loc, "'" + std::string(tag.name) + "' takes two arguments");
    auto e = ParseFiltered(tag.args);
    if (!e) return e.error();
    *slot = std::move(e).value();
  }
  if (Status s = tag.args.ExpectEnd("'" + std::string(tag.name) + "' tag"); !s) return s.error();
  std::unique_ptr<TagCall> end;
  auto yes = p.ParseUntil(tag, {"else", end_name}, end);
  if (!yes) return yes.error();
  node->yes = std::move(yes).value();
  // Without else, no stays empty, so a false test writes nothing.
  if (end->name == "else") {
    auto else_tag = std::move(end);
    auto no = p.ParseUntil(*else_tag, {end_name}, end);
    if (!no) return no.error();
    node->no = std::move(no).value();
  }
  return NodePtr(std::move(node));
}

// ifchanged: renders its body when the body (or the listed values) changed since the
// last time in the enclosing loop.
struct IfChangedNode : Node {
  // When empty, the key is the body's own rendered text; otherwise the key is built from these
  // values.
  std::vector<ExprPtr> values;
  NodeList yes, no;

  bool Render(RenderState& st, std::string& out) const override {
    std::string current;
    std::string rendered;
    // With no values, the body is rendered up front into rendered. That text is the key and, if it
    // changed, is written out as is rather than rendered a second time.
    if (values.empty()) {
      if (!RenderNodes(yes, st, rendered)) return false;
      current = rendered;
    } else {
      for (const ExprPtr& e : values) {
        Value tmp;
        const Value* v = e->Eval(st, tmp);
        if (!v) return false;
        // Each value adds its kind name, a colon, its text and a 0x1F separator. So 1 and "1" give
        // different keys, and "a","bc" differs from "ab","c".
        current += KindName(*v);
        current += ':';
        v->AppendTo(current);
        current += '\x1f';
      }
    }
    std::string* last = nullptr;
    bool seen = true;
    // Inside a loop, the state lives in the loop record's list and is found by a linear search for
    // this node. Outside any loop, it lives in st.changed_state.
    if (st.loop) {
      for (auto& [node, state] : st.loop->changed) {
        if (node == this) last = &state;
      }
      if (!last) {
        st.loop->changed.emplace_back(this, std::string());
        last = &st.loop->changed.back().second;
        // The first time through, seen is false, so the body renders even when the key is empty.
        seen = false;
      }
    } else {
      auto [it, inserted] = st.changed_state.try_emplace(this);
      last = &it->second;
      seen = !inserted;
    }
    // The new key is stored before the yes body renders, because last points into a vector that
    // ifchanged tags inside the body may grow.
    if (seen && *last == current) return RenderNodes(no, st, out);
    *last = std::move(current);
    if (values.empty()) {
      out += rendered;
      return true;
    }
    return RenderNodes(yes, st, out);
  }
};

Result<NodePtr> ParseIfChanged(Parser& p, TagCall& tag) {
  auto node = std::make_unique<IfChangedNode>();
  while (!tag.args.AtEnd()) {
    auto e = ParseFiltered(tag.args);
    if (!e) return e.error();
    node->values.push_back(std::move(e).value());
  }
  std::unique_ptr<TagCall> end;
  // The optional else body renders when nothing changed.
  auto yes = p.ParseUntil(tag, {"else", "endifchanged"}, end);
  if (!yes) return yes.error();
  node->yes = std::move(yes).value();
  if (end->name == "else") {
    auto else_tag = std::move(end);
    auto no = p.ParseUntil(*else_tag, {"endifchanged"}, end);
    if (!no) return no.error();
    node->no = std::move(no).value();
  }
  return NodePtr(std::move(node));
}

}  // namespace

void RegisterControlTags(TagTable& t) {
  t["if"] = ParseIf;
  t["ifequal"] = ParseIfEqual;
  t["ifnotequal"] = ParseIfEqual;
  t["ifchanged"] = ParseIfChanged;
}

}  // namespace tmpl
