// for (with reversed, empty, unpacking), cycle, resetcycle.
#include "tmpl/parser.h"

namespace tmpl {
namespace {

// Counts UTF-8 code points by skipping continuation bytes (10xxxxxx); "é" is two bytes but one
// character.
size_t CountChars(const std::string& s) {
  size_t n = 0;
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

struct ForNode : Node {
  std::vector<Name> vars;
  ExprPtr sequence;
  bool reversed = false;
  NodeList body, empty;
  Loc loc;

  bool Render(RenderState& st, std::string& out) const override {
    Value seq_tmp;
    // The answer points either at seq_tmp or at a value held elsewhere; null means the evaluation
    // failed.
    const Value* s = sequence->Eval(st, seq_tmp);
    if (!s) return false;
    // The loop keeps the sequence alive: the body may rebind the name it came from.
    Value seq = s == &seq_tmp ? std::move(seq_tmp) : *s;
    size_t n = 0;
    std::vector<std::string> chars;
    switch (seq.kind()) {
      case Value::Kind::kList:
        n = seq.AsList().size();
        break;
      case Value::Kind::kMap:
        n = seq.AsMap().size();
        break;
      case Value::Kind::kString:
        n = CountChars(seq.AsString());
        break;
      default:
        break;
    }
    // Kinds other than list, map and string leave n at 0, so null, numbers and records render the
    // empty branch instead of failing.
    if (n == 0) return RenderNodes(empty, st, out);
    // Checked only after the empty case, so an empty map looped with three names renders the empty
    // branch without error.
    if (seq.IsMap() && vars.size() > 2) {
      return st.Fail(loc,
                     "need at most 2 names to loop over a map; got " + std::to_string(vars.size()));
    }
    auto loop = std::make_shared<LoopRecord>();
    loop->length = static_cast<std::int64_t>(n);
    loop->parent = st.loop;
    std::shared_ptr<LoopRecord> saved_loop = st.loop;
    st.PushFrame();
    static const Name kForloop("forloop");
    // forloop is bound first and the loop names right after it, each in consecutive slots, so
    // first_var + j addresses the j-th name.
    st.Bind(kForloop, Value(RecordPtr(loop)));
    size_t first_var = 0;
    for (size_t i = 0; i < vars.size(); ++i) {
      size_t index = st.Bind(vars[i], Value());
      if (i == 0) first_var = index;
    }
    st.loop = loop;
    bool ok = true;
    // Iterators are gathered first so that reversed order can index them; the order is the Map's
    // own iteration order.
    std::vector<Map::const_iterator> map_order;
    if (seq.IsMap()) {
      for (auto it = seq.AsMap().begin(); it != seq.AsMap().end(); ++it) map_order.push_back(it);
    }
    std::vector<std::string_view> char_order;
    if (seq.IsString()) {
      const std::string& text = seq.AsString();
      // Splits the text into characters as views into seq, which lives until the loop ends.
      for (size_t p = 0; p < text.size();) {
        size_t q = p + 1;
        while (q < text.size() && (static_cast<unsigned char>(text[q]) & 0xC0) == 0x80) ++q;
        char_order.push_back(std::string_view(text).substr(p, q - p));
        p = q;
      }
    }
    for (size_t i = 0; i < n && ok; ++i) {
      // When reversed, k runs from n - 1 down while counter0 still counts up, so forloop.first
      // holds on the last element.
      size_t k = reversed ? n - 1 - i : i;
      loop->counter0 = static_cast<std::int64_t>(i);
      if (seq.IsList()) {
        ok = BindElement(st, first_var, seq.AsList()[k]);
      } else if (seq.IsMap()) {
        Binding& key = st.binding(first_var);
        key.ref = nullptr;
        key.own = Value(map_order[k]->first);
        // With two names the second refers to the map's value in place; with one name only the key
        // is bound.
        if (vars.size() == 2) st.binding(first_var + 1).ref = &map_order[k]->second;
      } else {
        Binding& b = st.binding(first_var);
        b.ref = nullptr;
        b.own = Value(char_order[k], seq.safe());
        // One character never unpacks into several names.
        if (vars.size() > 1) ok = UnpackError(st, 1);
      }
      // The loop stops at the first failure; the loop record and frame are restored below either
      // way.
      if (ok) ok = RenderNodes(body, st, out);
    }
    st.loop = saved_loop;
    st.PopFrame();
    return ok;
  }

  // Binds element e to the loop names: one name takes e by reference, several names unpack it.
  bool BindElement(RenderState& st, size_t first, const Value& e) const {
    if (vars.size() == 1) {
      st.binding(first).ref = &e;
      return true;
    }
    // The list length must match exactly; its elements are bound by reference into seq.
    if (e.IsList() && e.AsList().size() == vars.size()) {
      for (size_t j = 0; j < vars.size(); ++j) st.binding(first + j).ref = &e.AsList()[j];
      return true;
    }
    // Record fields are taken by position in FieldNames order and copied, since Field answers a
    // fresh value.
    if (e.IsRecord() && e.AsRecord().FieldNames().size() == vars.size()) {
      auto names = e.AsRecord().FieldNames();
      for (size_t j = 0; j < vars.size(); ++j) {
        Binding& b = st.binding(first + j);
        b.ref = nullptr;
        b.own = e.AsRecord().Field(names[j]);
      }
      return true;
    }
    // As Python unpacks them: a text into its characters, a map into its keys.
    if (e.IsString()) {
      const std::string& text = e.AsString();
      size_t got = CountChars(text);
      if (got != vars.size()) return UnpackError(st, got);
      size_t j = 0;
      for (size_t p = 0; p < text.size(); ++j) {
        size_t q = p + 1;
        while (q < text.size() && (static_cast<unsigned char>(text[q]) & 0xC0) == 0x80) ++q;
        Binding& b = st.binding(first + j);
        b.ref = nullptr;
        b.own = Value(std::string_view(text).substr(p, q - p), e.safe());
        p = q;
      }
      return true;
    }
    if (e.IsMap()) {
      const Map& m = e.AsMap();
      if (m.size() != vars.size()) return UnpackError(st, m.size());
      size_t j = 0;
      for (const auto& entry : m) {
        Binding& b = st.binding(first + j++);
        b.ref = nullptr;
        b.own = Value(entry.first);
      }
      return true;
    }
    // E.g. [1, 2, 3] looped with two names reports "got 3"; a number or null counts as one value.
    return UnpackError(st, e.IsList()     ? e.AsList().size()
                           : e.IsRecord() ? e.AsRecord().FieldNames().size()
                                          : 1);
  }

  bool UnpackError(RenderState& st, size_t got) const {
    return st.Fail(loc, "need " + std::to_string(vars.size()) +
                            " values to unpack in for loop; got " + std::to_string(got));
  }
};

// Reads "for a, b in expr [reversed]", then the body up to empty or endfor and, after empty, the
// part up to endfor.
Result<NodePtr> ParseFor(Parser& p, TagCall& tag) {
  auto node = std::make_unique<ForNode>();
  node->loc = tag.loc;
  TokenCursor& c = tag.args;
  while (true) {
    const Tok& t = c.Peek();
    // "in" is refused as a name, so "for in x" fails here.
    if (t.kind != TokKind::kIdent || t.text == "in") {
      return c.ErrorAt(t, "'for' expects a name before 'in'");
    }
    node->vars.emplace_back(t.text);
    c.Next();
    if (!c.AcceptOp(",")) break;
  }
  if (!c.AcceptWord("in")) return c.ErrorAt(c.Peek(), "'for' expects 'in' after the loop names");
  if (c.AtEnd()) return c.ErrorAt(c.Peek(), "'for' expects a sequence after 'in'");
  auto seq = ParseExpression(c);
  if (!seq) return seq.error();
  node->sequence = std::move(seq).value();
  // reversed is only recognised after the whole sequence expression.
  node->reversed = c.AcceptWord("reversed");
  if (Status s = c.ExpectEnd("'for' tag"); !s) return s.error();
  std::unique_ptr<TagCall> end;
  auto body = p.ParseUntil(tag, {"empty", "endfor"}, end);
  if (!body) return body.error();
  node->body = std::move(body).value();
  // end is set here, because ParseUntil succeeds only on meeting one of the end tags.
  if (end->name == "empty") {
    auto empty_tag = std::move(end);
    // end is reused and now receives the endfor.
    auto empty = p.ParseUntil(*empty_tag, {"endfor"}, end);
    if (!empty) return empty.error();
    node->empty = std::move(empty).value();
  }
  return NodePtr(std::move(node));
}

// cycle: the next of its values each time it renders (state per execution).
struct CycleNode : Node {
  std::vector<ExprPtr> values;
  Name as;
  bool silent = false;

  bool Render(RenderState& st, std::string& out) const override {
    // operator[] starts an unseen node at 0; the state lives in the RenderState, so each execution
    // starts over.
    size_t& next = st.cycle_state[this];
    // values is never empty, as ParseCycle refuses that, so the modulo is defined.
    const Expr& e = *values[next % values.size()];
    next = (next + 1) % values.size();
    Value v;
    if (!EvalOwned(e, st, v)) return false;
    if (!silent) WriteValue(v, st.autoescape, out);
    // SetUpward lets the name reach a binding in an outer frame, so later cycle renders in the
    // same scope see the newest value.
    if (!as.empty()) st.SetUpward(as, std::move(v));
    return true;
  }
};

// {% cycle name %} after {% cycle ... as name %}: the same cycle again.
struct CycleRefNode : Node {
  const Node* target;
  // Rendering the target itself shares its position, so the reference advances the same cycle.
  bool Render(RenderState& st, std::string& out) const override { return target->Render(st, out); }
};

struct ResetCycleNode : Node {
  const Node* target;
  bool Render(RenderState& st, std::string&) const override {
    // Dropping the entry makes the next render start at the first value again.
    st.cycle_state.erase(target);
    return true;
  }
};

Result<NodePtr> ParseCycle(Parser& p, TagCall& tag) {
  TokenCursor& c = tag.args;
  if (c.AtEnd()) return p.ErrorAt(tag.loc, "'cycle' needs at least one value");
  // A lone identifier becomes a reference only if it names an earlier named cycle; otherwise it is
  // parsed as a value.
  if (c.Peek().kind == TokKind::kIdent && c.Peek(1).kind == TokKind::kEnd) {
    auto it = p.named_cycles.find(std::string(c.Peek().text));
    if (it != p.named_cycles.end()) {
      auto ref = std::make_unique<CycleRefNode>();
      ref->target = it->second;
      p.last_cycle = it->second;
      return NodePtr(std::move(ref));
    }
  }
  auto node = std::make_unique<CycleNode>();
  while (!c.AtEnd() && !c.Peek().IsWord("as")) {
    auto e = ParseFiltered(c);
    if (!e) return e.error();
    node->values.push_back(std::move(e).value());
  }
  // Without "as" the value loop has already consumed every token, so no end check is needed.
  if (c.AcceptWord("as")) {
    if (c.Peek().kind != TokKind::kIdent)
      return c.ErrorAt(c.Peek(), "'cycle ... as' expects a name");
    node->as = Name(c.Next().text);
    node->silent = c.AcceptWord("silent");
    if (Status s = c.ExpectEnd("'cycle' tag"); !s) return s.error();
  }
  // Catches "cycle as x", which names a cycle with no values.
  if (node->values.empty()) return p.ErrorAt(tag.loc, "'cycle' needs at least one value");
  p.last_cycle = node.get();
  // A later cycle with the same name replaces the earlier one for later references.
  if (!node->as.empty()) p.named_cycles[node->as.str()] = node.get();
  return NodePtr(std::move(node));
}

Result<NodePtr> ParseResetCycle(Parser& p, TagCall& tag) {
  auto node = std::make_unique<ResetCycleNode>();
  TokenCursor& c = tag.args;
  if (c.AtEnd()) {
    // Targets the cycle parsed most recently, which may be one reached through a reference.
    if (!p.last_cycle) return p.ErrorAt(tag.loc, "'resetcycle' without a cycle before it");
    node->target = p.last_cycle;
  } else {
    const Tok& name = c.Next();
    auto it = p.named_cycles.find(std::string(name.text));
    // Only a name that is an identifier and names an earlier cycle is accepted.
    if (name.kind != TokKind::kIdent || it == p.named_cycles.end()) {
      return c.ErrorAt(name, "no cycle named '" + std::string(name.text) + "'");
    }
    node->target = it->second;
    if (Status s = c.ExpectEnd("'resetcycle' tag"); !s) return s.error();
  }
  return NodePtr(std::move(node));
}

}  // namespace

void RegisterLoopTags(TagTable& t) {
  t["for"] = ParseFor;
  t["cycle"] = ParseCycle;
  t["resetcycle"] = ParseResetCycle;
}

}  // namespace tmpl
