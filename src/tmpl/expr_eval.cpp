/*
 * Evaluates parsed expression trees against a RenderState and renders variable nodes. Each Eval
 * takes a caller's tmp and returns a pointer either to a value that outlives the call (a bound
 * variable, a map entry, a literal) or to tmp when the result had to be made; nullptr means the
 * error was already reported through st.Fail. Member and index lookups share LookupMember,
 * LookupIndex and Position, while Keep and LookupPath copy a result into tmp whenever it points
 * into a temporary about to be destroyed. Functions and filters run under Guarded, so their
 * exceptions become errors of the template.
 */
#include <charconv>
#include <cmath>
#include <exception>
#include <typeinfo>

#include "tmpl/expr.h"

namespace tmpl {
namespace {

// A non-negative position written as a member name ("0", "12").
bool ParseIndex(std::string_view s, std::int64_t& out) {
  if (s.empty()) return false;
  auto res = std::from_chars(s.data(), s.data() + s.size(), out);
  // The whole name must be digits: "0" and "12" pass, "1a" fails on the end pointer, "+1" fails in
  // from_chars, and "-1" parses but is rejected by out >= 0, so negative positions come only
  // through LookupIndex.
  return res.ec == std::errc() && res.ptr == s.data() + s.size() && out >= 0;
}

// The i-th character of a UTF-8 text (negative counts from the end), or false.
bool CharAt(const std::string& s, std::int64_t i, std::string& out) {
  // Records the byte offset where each character starts, which is every byte that is not a
  // continuation byte (10xxxxxx). For "héllo", é takes two bytes, so starts is [0,1,3,4,5] and n
  // is 5; i = -1 becomes 4 and yields "o".
  std::vector<size_t> starts;
  for (size_t p = 0; p < s.size(); ++p) {
    if ((static_cast<unsigned char>(s[p]) & 0xC0) != 0x80) starts.push_back(p);
  }
  std::int64_t n = static_cast<std::int64_t>(starts.size());
  if (i < 0) i += n;
  if (i < 0 || i >= n) return false;
  size_t b = starts[i];
  // A character ends where the next one starts, or at the end of the text for the last one.
  size_t e = i + 1 < n ? starts[i + 1] : s.size();
  out = s.substr(b, e - b);
  return true;
}

// The element at i of a list or the character at i of a string; negative i counts from the end,
// and a position out of range, or any other kind of value, reads as the null value.
const Value* Position(const Value& object, std::int64_t i, Value& tmp) {
  if (object.IsList()) {
    const List& l = object.AsList();
    std::int64_t n = static_cast<std::int64_t>(l.size());
    if (i < 0) i += n;
    if (i < 0 || i >= n) return &NullValue();
    return &l[static_cast<size_t>(i)];
  }
  if (object.IsString()) {
    std::string c;
    if (!CharAt(object.AsString(), i, c)) return &NullValue();
    // The character is made for this lookup, so it lives in tmp, and it keeps the safe flag of the
    // string it came from.
    tmp = Value(std::move(c), object.safe());
    return &tmp;
  }
  return &NullValue();
}

// Runs a filter or a function of the caller's: an exception it lets out becomes an error
// of the template, so that a faulty filter stops the page instead of the program.
template <class F>
Result<Value> Guarded(F&& call) {
  try {
    return call();
  } catch (const std::exception& e) {
    // The error has an empty sender and no place; callers add both through Locate.
    return Error{"", std::string("unexpected failure: ") + e.what()};
  } catch (...) {
    return Error{"", "unexpected failure"};
  }
}

// Copies a result out of a temporary that is about to go away.
const Value* Keep(const Value* v, const Value& object_tmp, const Value* object, Value& tmp) {
  // Nothing to do when the result was made in tmp, or when the object was not a temporary and so
  // outlives the call. Otherwise v points into object_tmp, which the caller destroys on return, so
  // the value is copied out before it is moved into tmp.
  if (v == &tmp || object != &object_tmp) return v;
  Value copy = *v;
  tmp = std::move(copy);
  return &tmp;
}

}  // namespace

const Value& NullValue() {
  // Allocated once and never freed, so the reference stays valid for the whole run, also while
  // other statics are destroyed.
  static const Value* null = new Value(Value::Undefined());
  return *null;
}

namespace {

// Django falls back from a missing key to the dictionary's methods.
[[gnu::noinline]] const Value* MapMethod(const Map& m, std::string_view name, Value& tmp) {
  // Any other missing key reads as the null value. The list is built anew on each lookup, in the
  // map's order, with [key, value] pairs for items.
  if (name != "items" && name != "keys" && name != "values") return &NullValue();
  List l;
  l.reserve(m.size());
  for (const auto& [k, v] : m) {
    if (name == "items")
      l.emplace_back(List{Value(k), v});
    else if (name == "keys")
      l.emplace_back(k);
    else
      l.push_back(v);
  }
  tmp = Value(std::move(l));
  return &tmp;
}

[[gnu::noinline]] const Value* NonMapMember(const Value& object, std::string_view name,
                                            Value& tmp) {
  std::int64_t index = 0;
  // A record answers by value through Field, so its result is made in tmp; lists and strings take
  // only names that are positions; every other kind has no members.
  switch (object.kind()) {
    case Value::Kind::kRecord:
      tmp = object.AsRecord().Field(name);
      return &tmp;
    case Value::Kind::kList:
    case Value::Kind::kString:
      if (ParseIndex(name, index)) return Position(object, index, tmp);
      return &NullValue();
    default:
      return &NullValue();
  }
}

}  // namespace

const Value* LookupMember(const Value& object, std::string_view name, Value& tmp,
                          const MemberHint* hint) {
  if (!object.IsMap()) return NonMapMember(object, name, tmp);
  const Map& m = object.AsMap();
  // A few keys (a record-like map) are found faster by equality, which rejects most keys
  // by their length, than by the tree's ordered comparisons.
  if (m.size() <= 8) {
    // Maps of up to 8 keys are scanned in order, and the rank of the key found is stored in the
    // hint for the next lookup.
    const int size = static_cast<int>(m.size());
    if (hint) {
      // Reach the hinted rank from the nearer end of the map.
      const int rank = hint->rank.load(std::memory_order_relaxed);
      // A stale rank is checked against the range and then against the key, so a wrong hint costs
      // only the walk. For size 8, rank 3 walks forward three steps from begin(), rank 6 walks
      // back two from end().
      if (rank >= 0 && rank < size) {
        auto it = m.begin();
        if (rank <= size / 2) {
          for (int i = 0; i < rank; ++i) ++it;
        } else {
          it = m.end();
          for (int i = size; i > rank; --i) --it;
        }
        if (it->first == name) return &it->second;
      }
    }
    int rank = 0;
    for (const auto& [k, v] : m) {
      if (k == name) {
        if (hint) hint->rank.store(rank, std::memory_order_relaxed);
        return &v;
      }
      ++rank;
    }
  } else if (auto it = m.find(name); it != m.end()) {
    return &it->second;
  }
  // Reached for a missing key from either branch.
  return MapMethod(m, name, tmp);
}

const Value* LookupIndex(const Value& object, const Value& key, Value& tmp) {
  // A string key is a member name: a["b"] is a.b.
  if (key.IsString()) return LookupMember(object, key.AsString(), tmp);
  std::int64_t i = 0;
  if (key.IsInt()) {
    i = key.AsInt();
  } else if (key.IsDouble() &&
             key.AsDouble() == static_cast<double>(static_cast<std::int64_t>(key.AsDouble()))) {
    i = static_cast<std::int64_t>(key.AsDouble());
  } else if (key.IsBool()) {
    i = key.AsBool() ? 1 : 0;
  } else {
    return &NullValue();
  }
  // Maps and records take the number as a key name, so m[1] finds the key "1".
  if (object.IsMap() || object.IsRecord()) return LookupMember(object, std::to_string(i), tmp);
  return Position(object, i, tmp);
}

// Makes out own the result, copying anything else into it, so the value survives the expression's
// own temporaries. False when evaluation failed.
bool EvalOwned(const Expr& e, RenderState& st, Value& out) {
  const Value* v = e.Eval(st, out);
  if (!v) return false;
  if (v != &out) out = *v;
  return true;
}

bool RenderNodes(const NodeList& nodes, RenderState& st, std::string& out) {
  for (const NodePtr& n : nodes) {
    // Stops at the first node that fails; what earlier nodes wrote stays in out.
    if (!n->Render(st, out)) return false;
  }
  return true;
}

VarNode::VarNode(ExprPtr e) : expr(std::move(e)) {
  const auto* f = dynamic_cast<const FilterExpr*>(expr.get());
  // The fast text path is chosen once, and only for a single filter without an argument whose
  // entry has write_text.
  if (f && !f->arg && f->filter->fast.write_text) text_filter = f;
}

bool VarNode::RenderTextFilter(RenderState& st, std::string& out) const {
  const FilterExpr& f = *text_filter;
  Value input_tmp;
  const Value* in = f.input->Eval(st, input_tmp);
  if (!in) return false;
  const FastPaths& fast = f.filter->fast;  // empty once the filter is replaced
  // Inputs that are not strings, and a filter whose fast path is gone, take the general route
  // through Apply and WriteValue.
  if (!in->IsString() || !fast.write_text) {
    Value tmp;
    const Value* v = f.Apply(st, in, input_tmp, tmp);
    if (!v) return false;
    WriteValue(*v, st.autoescape, out);
    return true;
  }
  // With autoescape off, or a filter that keeps safety applied to safe text, the filter writes
  // straight into out.
  if (!st.autoescape || (fast.keeps_safe && in->safe())) {
    fast.write_text(in->AsString(), out);
    return true;
  }
  // Otherwise the filtered text goes first into st.scratch, cleared here, and is escaped on its
  // way into out.
  st.scratch.clear();
  fast.write_text(in->AsString(), st.scratch);
  AppendEscaped(out, st.scratch);
  return true;
}

bool VarNode::Render(RenderState& st, std::string& out) const {
  if (text_filter) return RenderTextFilter(st, out);
  Value tmp;
  // tmp lives until WriteValue is done, so a made result is written without a copy.
  const Value* v = expr->Eval(st, tmp);
  if (!v) return false;
  WriteValue(*v, st.autoescape, out);
  return true;
}

namespace {

// a.b.c from the value of a. `tmp` keeps a member that had to be made (a record's field)
// while its own members are looked up. Apart from the one-member case, whose frame it
// would weigh down.
[[gnu::noinline]] const Value* LookupPath(const Value* v, const std::vector<std::string>& members,
                                          Value& tmp) {
  for (const std::string& member : members) {
    Value made;
    // Each member gets its own made value, because writing into tmp while v points into tmp would
    // destroy the object being read.
    const Value* next = LookupMember(*v, member, made);
    if (next == &made) {
      tmp = std::move(made);
      v = &tmp;
    } else if (v == &tmp) {
      // The previous member lives in tmp and next points inside it: the part is copied out before
      // tmp is overwritten, and v stays &tmp.
      Value part = *next;
      tmp = std::move(part);
    } else {
      v = next;
    }
  }
  return v;
}

// forloop.counter and the like: the field resolved when parsing, unless the name is
// bound to something other than a loop.
[[gnu::noinline]] const Value* LoopField(const Value& v, LoopRecord::FieldId id,
                                         const std::string& member, Value& tmp) {
  if (v.IsRecord()) {
    const Record& r = v.AsRecord();
    // typeid requires exactly a LoopRecord, not a subclass; anything else, such as a user variable
    // named forloop, takes the ordinary lookup by name.
    if (typeid(r) == typeid(LoopRecord)) {
      tmp = static_cast<const LoopRecord&>(r).Get(id);
      return &tmp;
    }
  }
  return LookupMember(v, member, tmp);
}

}  // namespace

const Value* PathExpr::Eval(RenderState& st, Value& tmp) const {
  const Value* v = st.Lookup(root);
  // An unbound variable reads as the null value, whatever its members.
  if (!v) return &NullValue();
  // Zero or several members take the general loop; a single member takes the loop field or the
  // hinted lookup.
  if (members.size() != 1) return LookupPath(v, members, tmp);
  if (loop_field != LoopRecord::FieldId::kNone) return LoopField(*v, loop_field, members[0], tmp);
  // A variable outlives the evaluation: its member needs no copy.
  return LookupMember(*v, members[0], tmp, &hint);
}

const Value* MemberExpr::Eval(RenderState& st, Value& tmp) const {
  Value object_tmp;
  const Value* o = object->Eval(st, object_tmp);
  if (!o) return nullptr;
  // The object may be made for this evaluation, a call's result say, in which case Keep moves the
  // member out of object_tmp before it is destroyed.
  return Keep(LookupMember(*o, name, tmp), object_tmp, o, tmp);
}

const Value* IndexExpr::Eval(RenderState& st, Value& tmp) const {
  Value object_tmp, key_tmp;
  const Value* o = object->Eval(st, object_tmp);
  if (!o) return nullptr;
  // Object before key; either failing stops the expression with nullptr.
  const Value* k = key->Eval(st, key_tmp);
  if (!k) return nullptr;
  return Keep(LookupIndex(*o, *k, tmp), object_tmp, o, tmp);
}

const Value* CallExpr::Eval(RenderState& st, Value& tmp) const {
  Value callee_tmp;
  const Value* f = callee->Eval(st, callee_tmp);
  if (!f) return nullptr;
  if (!f->IsFunction()) {
    // A missing name is reported as missing and any other value by its kind, next to the call's
    // text from loc.near.
    std::string what = f->IsNull() ? "missing" : "a " + std::string(KindName(*f));
    return st.Fail(loc, "'" + loc.near + "' is not a function (it is " + what + ")"), nullptr;
  }
  // Arguments are evaluated left to right into owned values, since each argument's own temporaries
  // are gone once EvalOwned returns.
  std::vector<Value> values(args.size());
  for (size_t i = 0; i < args.size(); ++i) {
    if (!EvalOwned(*args[i], st, values[i])) return nullptr;
  }
  // Keep the function alive even if the call rebinds the name it came from.
  Value keep = *f;
  const Function& fn = keep.AsFunction();
  if (!fn) return st.Fail(loc, "'" + loc.near + "' is an empty function"), nullptr;
  if (!keywords.empty()) return CallWithKeywords(st, fn, values, tmp);
  Result<Value> r = Guarded([&] { return fn(std::span<const Value>(values)); });
  // An error or exception of the function is located at the call and sent as "function:" with its
  // text.
  if (!r) return st.Fail(Locate(r.error(), loc, "function:" + loc.near)), nullptr;
  tmp = std::move(r).value();
  return &tmp;
}

const Value* CallExpr::CallWithKeywords(RenderState& st, const Function& fn,
                                        std::span<const Value> values, Value& tmp) const {
  // target gives non-null only when the std::function holds a MacroCaller, so every other function
  // rejects names.
  const MacroCaller* macro = fn.target<MacroCaller>();
  if (!macro) {
    return st.Fail(loc, "'" + loc.near + "' takes no arguments by name (only macros do)"), nullptr;
  }
  std::vector<KeywordArg> named(keywords.size());
  for (size_t i = 0; i < keywords.size(); ++i) {
    // A view of the name kept in keywords, which lives as long as this expression.
    named[i].name = keywords[i].first;
    if (!EvalOwned(*keywords[i].second, st, named[i].value)) return nullptr;
  }
  Result<Value> r = Guarded([&] { return macro->Call(values, named); });
  if (!r) return st.Fail(Locate(r.error(), loc, "function:" + loc.near)), nullptr;
  tmp = std::move(r).value();
  return &tmp;
}

const Value* FilterExpr::Eval(RenderState& st, Value& tmp) const {
  Value input_tmp;
  const Value* in = input->Eval(st, input_tmp);
  if (!in) return nullptr;
  // With missing_is_none, an undefined input reaches the filter as a plain null value instead.
  if (st.missing_is_none && in->IsUndefined()) {
    input_tmp = Value();
    in = &input_tmp;
  }
  return Apply(st, in, input_tmp, tmp);
}

const Value* FilterExpr::Apply(RenderState& st, const Value* in, Value& input_tmp,
                               Value& tmp) const {
  Value arg_tmp;
  const Value* param = nullptr;
  if (arg) {
    param = arg->Eval(st, arg_tmp);
    if (!param) return nullptr;
  }
  const FilterArgs args{*in, param, st.autoescape, st.scope()};
  // pick returns one of the operands as the result, or null to fall back to fn.
  if (filter->fast.pick) {
    if (const Value* picked = filter->fast.pick(args)) {
      // An operand made for this evaluation moves on; any other outlives it.
      if (picked != &input_tmp && picked != &arg_tmp) return picked;
      // input_tmp belongs to Eval's frame and arg_tmp to this one, both gone once the result is
      // returned, so the picked value moves into tmp.
      tmp = std::move(picked == &input_tmp ? input_tmp : arg_tmp);
      return &tmp;
    }
  }
  if (!filter->fn) return st.Fail(LocatedError(sender, loc, "filter has no function")), nullptr;
  Result<Value> r = Guarded([&] { return filter->fn(args); });
  if (!r) return st.Fail(Locate(r.error(), loc, sender)), nullptr;
  tmp = std::move(r).value();
  return &tmp;
}

const Value* UnaryExpr::Eval(RenderState& st, Value& tmp) const {
  Value operand_tmp;
  const Value* v = operand->Eval(st, operand_tmp);
  if (!v) return nullptr;
  if (op == Op::kNot) {
    // not gives a bool from truthiness, for operands of any kind.
    tmp = Value(!v->Truthy());
    return &tmp;
  }
  // Null counts as 0, so a missing value negates to 0; bools count as 0 and 1.
  if (v->IsNull()) {
    tmp = Value(std::int64_t{0});
  } else if (v->IsInt() || v->IsBool()) {
    std::int64_t i = v->IsBool() ? (v->AsBool() ? 1 : 0) : v->AsInt();
    // -INT64_MIN does not fit in int64, so the result becomes a double, 9223372036854775808.0.
    if (op == Op::kNeg && i == INT64_MIN)
      tmp = Value(-static_cast<double>(i));
    else
      tmp = Value(op == Op::kNeg ? -i : i);
  } else if (v->IsDouble()) {
    tmp = Value(op == Op::kNeg ? -v->AsDouble() : v->AsDouble());
  } else {
    return st.Fail(loc, "bad operand type for unary " + std::string(op == Op::kNeg ? "-" : "+") +
                            ": '" + std::string(KindName(*v)) + "'"),
           nullptr;
  }
  return &tmp;
}

namespace {

// Python's is: two nulls always are, bools by value, lists, maps and records only as the same
// object, functions when the Function objects share an address. Every other kind never is, so 1 is
// 1 gives false.
bool Identical(const Value& a, const Value& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case Value::Kind::kNull:
      return true;
    case Value::Kind::kBool:
      return a.AsBool() == b.AsBool();
    case Value::Kind::kList:
      return a.list_ptr() == b.list_ptr();
    case Value::Kind::kMap:
      return a.map_ptr() == b.map_ptr();
    case Value::Kind::kRecord:
      return a.record_ptr() == b.record_ptr();
    case Value::Kind::kFunction:
      return &a.AsFunction() == &b.AsFunction();
    default:
      return false;
  }
}

}  // namespace

const Value* BinaryExpr::Eval(RenderState& st, Value& tmp) const {
  if (op == Op::kOr || op == Op::kAnd) {
    // As Python: the deciding operand is the result.
    const Value* l = left->Eval(st, tmp);
    if (!l) return nullptr;
    if (l->Truthy() == (op == Op::kOr)) return l;
    return right->Eval(st, tmp);
  }
  Value left_tmp, right_tmp;
  const Value* l = left->Eval(st, left_tmp);
  if (!l) return nullptr;
  const Value* r = right->Eval(st, right_tmp);
  if (!r) return nullptr;
  bool b = false;
  switch (op) {
    case Op::kEq:
      b = ValuesEqual(*l, *r);
      break;
    case Op::kNe:
      b = !ValuesEqual(*l, *r);
      break;
    case Op::kLt:
      b = ValuesLess(*l, *r);
      break;
    case Op::kGt:
      b = ValuesLess(*r, *l);
      break;
    case Op::kLe:
      // Less or equal, except that an equal null left operand gives false; >= below does the same.
      b = ValuesLess(*l, *r) || (ValuesEqual(*l, *r) && !l->IsNull());
      break;
    case Op::kGe:
      b = ValuesLess(*r, *l) || (ValuesEqual(*l, *r) && !l->IsNull());
      break;
    case Op::kIn:
      b = ValueIn(*l, *r);
      break;
    case Op::kNotIn:
      b = !ValueIn(*l, *r);
      break;
    case Op::kIs:
      b = Identical(*l, *r);
      break;
    case Op::kIsNot:
      b = !Identical(*l, *r);
      break;
    default: {
      // The arithmetic operators: Arithmetic decides which kinds combine, and its message becomes
      // the error at this expression.
      Result<Value> res = Arithmetic(op, *l, *r);
      if (!res) return st.Fail(loc, res.error().message), nullptr;
      tmp = std::move(res).value();
      return &tmp;
    }
  }
  tmp = Value(b);
  return &tmp;
}

}  // namespace tmpl
