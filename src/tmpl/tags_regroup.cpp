// regroup: a list of items grouped by consecutive equal keys, as Django's regroup.
#include "tmpl/parser.h"

namespace tmpl {
namespace {

// One group: .grouper and .list (and positions 0 and 1), unpacked by "for g, l in".
class GroupRecord : public Record {
 public:
  // Holds one group's key and the consecutive items that share it.
  GroupRecord(Value grouper, Value list) : grouper_(std::move(grouper)), list_(std::move(list)) {}
  std::string_view TypeName() const override { return "GroupedResult"; }
  std::span<const std::string_view> FieldNames() const override {
    static constexpr std::string_view kNames[] = {"grouper", "list"};
    return kNames;
  }
  // Positions "0" and "1" answer the same as "grouper" and "list", so "for g, l in" unpacking
  // works; any other name gives an empty Value.
  Value Field(std::string_view name) const override {
    if (name == "grouper" || name == "0") return grouper_;
    if (name == "list" || name == "1") return list_;
    return Value();
  }

 private:
  Value grouper_;
  Value list_;
};

struct RegroupNode : Node {
  ExprPtr target;
  ExprPtr key;  // evaluated with the item bound to `as`
  Name as;

  bool Render(RenderState& st, std::string& out) const override {
    Value seq;
    if (!EvalOwned(*target, st, seq)) return false;
    List groups;
    // A target that is not a list renders nothing and leaves `as` set to an empty list, without an
    // error.
    if (seq.IsList()) {
      st.PushFrame();
      // The `as` name is bound in a temporary frame so the key expression, which reads
      // "<as>.<attribute>", sees the current item; the slot is reused for every item.
      size_t slot = st.Bind(as, Value());
      Value current_key;
      List current;
      bool have = false;
      bool ok = true;
      for (const Value& item : seq.AsList()) {
        // The binding points at the item in `seq` instead of copying it; `seq` outlives the loop,
        // so the pointer stays valid.
        st.binding(slot).ref = &item;
        Value k;
        if (!EvalOwned(*key, st, k)) {
          ok = false;
          break;
        }
        // A group closes only when the key differs from the previous one, so equal keys that are
        // not adjacent form separate groups: keys a, a, b, a give three groups of 2, 1 and 1
        // items.
        if (have && !ValuesEqual(k, current_key)) {
          groups.emplace_back(RecordPtr(
              std::make_shared<GroupRecord>(std::move(current_key), Value(std::move(current)))));
          // Reset explicitly, because after the move above `current` is in a moved-from state.
          current = List();
        }
        current_key = std::move(k);
        current.push_back(item);
        have = true;
      }
      // The last open group is flushed here; this is skipped for an empty list and after a failed
      // key.
      if (ok && have) {
        groups.emplace_back(RecordPtr(
            std::make_shared<GroupRecord>(std::move(current_key), Value(std::move(current)))));
      }
      // The frame is popped on both paths, before the failure return and before the result is set,
      // so neither the item binding nor the frame leaks into the enclosing scope.
      st.PopFrame();
      if (!ok) return false;
    }
    st.Set(as, Value(std::move(groups)));
    return true;
  }
};

// regroup list by attribute[|filters] as name
Result<NodePtr> ParseRegroup(Parser& p, TagCall& tag) {
  TokenCursor& c = tag.args;
  auto node = std::make_unique<RegroupNode>();
  // An empty tag reports at the tag's location, because there is no token to point at.
  if (c.AtEnd()) return p.ErrorAt(tag.loc, "'regroup' expects: list by attribute as name");
  auto target = ParseFiltered(c);
  if (!target) return target.error();
  node->target = std::move(target).value();
  if (!c.AcceptWord("by")) return c.ErrorAt(c.Peek(), "'regroup' expects 'by' after the list");
  // The tokens between 'by' and 'as' are found by peeking ahead without consuming; `as_pos -
  // c.pos()` is the peek offset, starting at 0.
  size_t by_start = c.pos();
  size_t as_pos = by_start;
  while (!c.Peek(as_pos - c.pos()).Is(TokKind::kEnd, "") && !c.Peek(as_pos - c.pos()).IsWord("as"))
    ++as_pos;
  const Tok& as_tok = c.Peek(as_pos - c.pos());
  const Tok& name = c.Peek(as_pos - c.pos() + 1);
  // 'as' must be followed by exactly one identifier and then the end, as in "regroup people by
  // gender as grouped".
  if (!as_tok.IsWord("as") || name.kind != TokKind::kIdent ||
      c.Peek(as_pos - c.pos() + 2).kind != TokKind::kEnd) {
    return c.ErrorAt(as_tok, "'regroup' expects 'as name' at the end");
  }
  // 'as' found at the first position after 'by' means the attribute is empty.
  if (as_pos == by_start) return c.ErrorAt(as_tok, "'regroup' expects an attribute after 'by'");
  node->as = Name(name.text);
  // As Django: the key is looked up as "<name>.<attribute>", with the item bound to <name>.
  std::vector<Tok> toks;
  // The key is rebuilt as the token list "<name> . <attribute tokens> <end>": "by gender|lower as
  // g" becomes "g.gender|lower", so the key's filters apply to the attribute's value.
  Tok item = name;
  toks.push_back(item);
  Tok dot;
  dot.kind = TokKind::kOp;
  dot.text = ".";
  // The synthetic dot takes the first attribute token's offset, and the end token takes the offset
  // of 'as', so errors in the key point into the tag's text.
  dot.offset = c.Peek().offset;
  toks.push_back(dot);
  for (Tok& t : c.Slice(by_start, as_pos)) toks.push_back(std::move(t));
  Tok end;
  end.kind = TokKind::kEnd;
  end.offset = as_tok.offset;
  toks.push_back(end);
  TokenCursor key_cursor = p.Cursor(std::move(toks));
  auto key = ParseFiltered(key_cursor);
  if (!key) return key.error();
  // Tokens left over after one filtered expression, as in "by a b as g", are an error rather than
  // being ignored.
  if (Status s = key_cursor.ExpectEnd("'regroup' attribute"); !s) return s.error();
  node->key = std::move(key).value();
  return NodePtr(std::move(node));
}

}  // namespace

void RegisterRegroupTag(TagTable& t) {
  t["regroup"] = ParseRegroup;
}

}  // namespace tmpl
