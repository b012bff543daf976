// The expression parser: precedence climbing from `or` down to postfix lookups.
//   or: and (("or" | "||") and)*
//   and: not (("and" | "&&") not)*
//   not: ("not" | "!") not | compare
//   compare: add ((== != < > <= >= in "not in" is "is not") add)*
//   add: mul ((+ | -) mul)*        mul: unary ((* | / | %) unary)*
//   unary: (- | +) unary | filtered
//   filtered: postfix ("|" name (":" postfix)?)*
//   postfix: primary ("." name | "." int | "[" or "]" | "(" args ")")*
#include <algorithm>

#include "tmpl/expr.h"

namespace tmpl {
namespace {

// kMaxHeight caps the height of the built tree, which bounds the recursion of Eval over it;
// kMaxDepth caps the parser's own recursion through parentheses, brackets, calls and prefix
// operators.
constexpr int kMaxHeight = 200;
constexpr int kMaxDepth = 100;

// Sets a node's height to one more than its tallest child, skipping null children such as a filter
// without an argument, and rejects it past kMaxHeight. For a + b.c, with heights 1 and 2, the sum
// gets 3.
template <class T>
Result<ExprPtr> Finish(TokenCursor& c, const Tok& at, std::unique_ptr<T> e,
                       std::initializer_list<const Expr*> kids) {
  int h = 0;
  for (const Expr* k : kids) {
    if (k) h = std::max(h, k->height);
  }
  e->height = h + 1;
  if (e->height > kMaxHeight) return c.ErrorAt(at, "expression is nested too deeply");
  return ExprPtr(std::move(e));
}

// Guards the parser's own recursion (parentheses, prefix operators).
struct DepthGuard {
  TokenCursor& c;
  // Depth is raised before too_deep is asked and lowered on every return path, so the 101st nested
  // level fails and a failed parse leaves depth as it was.
  explicit DepthGuard(TokenCursor& cur) : c(cur) { ++c.depth; }
  ~DepthGuard() { --c.depth; }
  bool too_deep() const { return c.depth > kMaxDepth; }
};

// These words are operators and never name a variable.
bool IsReserved(std::string_view w) {
  return w == "and" || w == "or" || w == "not" || w == "in" || w == "is";
}

Result<ExprPtr> ParseOr(TokenCursor& c);

Result<ExprPtr> ParsePrimary(TokenCursor& c) {
  // t stays valid across Next, since the cursor never changes its tokens.
  const Tok& t = c.Peek();
  Loc loc = c.LocOf(t);
  switch (t.kind) {
    case TokKind::kInt:
    case TokKind::kFloat:
    case TokKind::kString: {
      auto e = std::make_unique<LiteralExpr>();
      e->loc = loc;
      if (t.kind == TokKind::kInt) e->value = Value(t.i);
      if (t.kind == TokKind::kFloat) e->value = Value(t.d);
      // Text written in the template is the author's own: never escaped.
      if (t.kind == TokKind::kString) e->value = Value::Safe(t.str);
      c.Next();
      return ExprPtr(std::move(e));
    }
    case TokKind::kIdent: {
      std::string_view w = t.text;
      // Only the exact form _ ( string ) is the marker; _ used any other way is an ordinary
      // variable.
      if (w == "_" && c.Peek(1).IsOp("(") && c.Peek(2).kind == TokKind::kString &&
          c.Peek(3).IsOp(")")) {
        // _("text"), Django's translation marker: there are no translations, so the text.
        auto e = std::make_unique<LiteralExpr>();
        e->loc = loc;
        e->value = Value::Safe(c.Peek(2).str);
        for (int i = 0; i < 4; ++i) c.Next();
        return ExprPtr(std::move(e));
      }
      if (IsReserved(w))
        return c.ErrorAt(t, "unexpected '" + std::string(w) + "' where a value is expected");
      auto lit = std::make_unique<LiteralExpr>();
      lit->loc = loc;
      bool is_literal = true;
      // Both spellings of true and false are accepted; None and nil give different values,
      // Value::NoneKeyword() and Value().
      if (w == "true" || w == "True") {
        lit->value = Value(true);
      } else if (w == "false" || w == "False") {
        lit->value = Value(false);
      } else if (w == "None") {
        lit->value = Value::NoneKeyword();
      } else if (w == "nil") {
        lit->value = Value();
      } else {
        is_literal = false;
      }
      c.Next();
      if (is_literal) return ExprPtr(std::move(lit));
      auto e = std::make_unique<VarExpr>();
      e->loc = std::move(loc);
      e->name = Name(w);
      return ExprPtr(std::move(e));
    }
    case TokKind::kOp:
      if (t.text == "(") {
        DepthGuard guard(c);
        if (guard.too_deep()) return c.ErrorAt(t, "expression is nested too deeply");
        c.Next();
        // Parentheses make no node of their own, so they add no height; only the parser depth
        // limits them.
        auto inner = ParseOr(c);
        if (!inner) return inner;
        if (!c.AcceptOp(")")) return c.ErrorAt(c.Peek(), "expected ')'");
        return inner;
      }
      return c.ErrorAt(t, "unexpected '" + std::string(t.text) + "' where a value is expected");
    case TokKind::kEnd:
      break;
  }
  // Reached on the end of the tokens.
  return c.ErrorAt(t, "a value is missing at the end of the expression");
}

// Parses the arguments after the callee, with the cursor on "(". Positional arguments come first,
// then name=value pairs, each name once: f(a, b=1) has one keyword, f(b=1, a) fails.
Result<ExprPtr> ParseArgs(TokenCursor& c, std::unique_ptr<CallExpr> call) {
  const Tok& open = c.Next();  // (
  DepthGuard guard(c);
  if (guard.too_deep()) return c.ErrorAt(open, "expression is nested too deeply");
  int h = call->callee->height;
  if (!c.AcceptOp(")")) {
    while (true) {
      const Tok& first = c.Peek();
      // A name followed by = starts a keyword argument; both tokens are consumed before its value.
      const bool keyword = first.kind == TokKind::kIdent && c.Peek(1).IsOp("=");
      std::string name;
      if (keyword) {
        name = std::string(first.text);
        for (const auto& [given, expr] : call->keywords) {
          if (given == name)
            return c.ErrorAt(first, "argument '" + name + "' is given more than once");
        }
        c.Next();
        c.Next();
      } else if (!call->keywords.empty() && !first.IsOp(")")) {
        return c.ErrorAt(first, "an argument without a name follows one with a name");
      }
      auto arg = ParseOr(c);
      if (!arg) return arg;
      h = std::max(h, arg.value()->height);
      if (keyword) {
        call->keywords.emplace_back(std::move(name), std::move(arg).value());
      } else {
        call->args.push_back(std::move(arg).value());
      }
      if (c.AcceptOp(")")) break;
      if (!c.AcceptOp(","))
        return c.ErrorAt(c.Peek(), "expected ',' or ')' in the arguments of a call");
    }
  }
  // The call's height comes from its tallest part, the callee or any argument.
  call->height = h + 1;
  if (call->height > kMaxHeight) return c.ErrorAt(open, "expression is nested too deeply");
  return ExprPtr(std::move(call));
}

}  // namespace

Status TokenCursor::ExpectEnd(std::string_view what) const {
  // Otherwise it fails at the first unused token, so a parse that stopped early is reported where
  // it stopped.
  if (AtEnd()) return {};
  return ErrorAt(Peek(), "unexpected '" + std::string(Peek().text) + "' in " + std::string(what));
}

Result<ExprPtr> ParsePostfix(TokenCursor& c) {
  // Kept for the location of block.super, before ParsePrimary moves on.
  const Tok& first = c.Peek();
  auto base = ParsePrimary(c);
  if (!base) return base;
  ExprPtr e = std::move(base).value();
  // Only inside a block and only when the primary is the plain variable block followed by .super;
  // both tokens are consumed and the node replaces the variable.
  if (c.in_block && e->VarName() == "block" && c.Peek().IsOp(".") && c.Peek(1).IsWord("super")) {
    auto sup = std::make_unique<BlockSuperExpr>();
    sup->loc = c.LocOf(first);
    c.Next();
    c.Next();
    e = std::move(sup);
  }
  // A plain variable followed by dots folds all its simple members into one PathExpr: a.b.0 is a
  // single node of height 3, not nested MemberExprs.
  if (!e->VarName().empty() && c.Peek().IsOp(".") &&
      (c.Peek(1).kind == TokKind::kIdent || c.Peek(1).kind == TokKind::kInt)) {
    auto path = std::make_unique<PathExpr>();
    path->loc = e->loc;
    path->root = Name(e->VarName());
    while (c.Peek().IsOp(".") &&
           (c.Peek(1).kind == TokKind::kIdent || c.Peek(1).kind == TokKind::kInt)) {
      c.Next();
      path->members.emplace_back(c.Next().text);
    }
    // A single member may name a loop field; PathExpr still checks the root's type when it runs.
    if (path->members.size() == 1) path->loop_field = LoopRecord::IdOf(path->members[0]);
    path->height = static_cast<int>(path->members.size()) + 1;
    if (path->height > kMaxHeight) return c.ErrorAt(c.Peek(), "expression is nested too deeply");
    e = std::move(path);
  }
  // Anything after that nests one node per step: a.b[0].c is PathExpr a.b, then an IndexExpr, then
  // a MemberExpr c.
  while (true) {
    const Tok& t = c.Peek();
    if (t.IsOp(".")) {
      c.Next();
      const Tok& name = c.Peek();
      if (name.kind != TokKind::kIdent && name.kind != TokKind::kInt) {
        return c.ErrorAt(name, "expected a member name after '.'");
      }
      auto m = std::make_unique<MemberExpr>();
      m->loc = e->loc;
      m->name = std::string(name.text);
      c.Next();
      // The child's pointer is taken before the move, since Finish reads its height after e is
      // moved into m.
      const Expr* kid = e.get();
      m->object = std::move(e);
      auto r = Finish(c, name, std::move(m), {kid});
      if (!r) return r;
      e = std::move(r).value();
    } else if (t.IsOp("[")) {
      DepthGuard guard(c);
      if (guard.too_deep()) return c.ErrorAt(t, "expression is nested too deeply");
      c.Next();
      auto key = ParseOr(c);
      if (!key) return key;
      if (!c.AcceptOp("]")) return c.ErrorAt(c.Peek(), "expected ']'");
      auto ix = std::make_unique<IndexExpr>();
      ix->loc = e->loc;
      const Expr* k1 = e.get();
      const Expr* k2 = key.value().get();
      ix->object = std::move(e);
      ix->key = std::move(key).value();
      auto r = Finish(c, t, std::move(ix), {k1, k2});
      if (!r) return r;
      e = std::move(r).value();
    } else if (t.IsOp("(")) {
      auto call = std::make_unique<CallExpr>();
      call->loc = e->loc;
      call->callee = std::move(e);
      auto r = ParseArgs(c, std::move(call));
      if (!r) return r;
      e = std::move(r).value();
    } else {
      // The first token that is not . [ or ( ends the operand and is left for the caller.
      return e;
    }
  }
}

Result<ExprPtr> ParseFilterChain(TokenCursor& c, ExprPtr input, bool bare_first) {
  ExprPtr e = std::move(input);
  // With bare_first the first filter needs no |, as in the filter tag's lower|upper; every later
  // one does.
  while ((bare_first && c.Peek().kind == TokKind::kIdent) || c.AcceptOp("|")) {
    bare_first = false;
    const Tok& name = c.Peek();
    if (name.kind != TokKind::kIdent) return c.ErrorAt(name, "expected a filter name after '|'");
    // Filters are resolved while parsing: a name missing from the registry, or no registry at all,
    // fails here rather than at render.
    const FilterEntry* f = c.filters ? c.filters->Find(name.text) : nullptr;
    if (!f) return c.ErrorAt(name, "filter '" + std::string(name.text) + "' does not exist");
    auto fe = std::make_unique<FilterExpr>();
    fe->loc = e->loc;
    fe->name = std::string(name.text);
    fe->sender = "filter:" + fe->name;
    fe->filter = f;
    c.Next();
    const Expr* arg_ptr = nullptr;
    // The argument is a postfix operand only, so x|add:1+2 parses as (x|add:1) + 2.
    if (c.AcceptOp(":")) {
      auto arg = ParsePostfix(c);
      if (!arg) return arg;
      fe->arg = std::move(arg).value();
      arg_ptr = fe->arg.get();
    }
    const Expr* kid = e.get();
    fe->input = std::move(e);
    auto r = Finish(c, name, std::move(fe), {kid, arg_ptr});
    if (!r) return r;
    e = std::move(r).value();
  }
  return e;
}

Result<ExprPtr> ParseFiltered(TokenCursor& c) {
  auto e = ParsePostfix(c);
  if (!e) return e;
  return ParseFilterChain(c, std::move(e).value());
}

namespace {

// The node is located at the operator token.
Result<ExprPtr> MakeBinary(TokenCursor& c, const Tok& at, Op op, ExprPtr left, ExprPtr right) {
  auto b = std::make_unique<BinaryExpr>();
  b->loc = c.LocOf(at);
  b->op = op;
  const Expr* k1 = left.get();
  const Expr* k2 = right.get();
  b->left = std::move(left);
  b->right = std::move(right);
  return Finish(c, at, std::move(b), {k1, k2});
}

Result<ExprPtr> ParseUnary(TokenCursor& c) {
  const Tok& t = c.Peek();
  // Prefix signs nest right to left, --x being -(-x), and bind looser than filters: -x|abs is
  // -(x|abs).
  if (t.IsOp("-") || t.IsOp("+")) {
    DepthGuard guard(c);
    if (guard.too_deep()) return c.ErrorAt(t, "expression is nested too deeply");
    c.Next();
    auto operand = ParseUnary(c);
    if (!operand) return operand;
    auto u = std::make_unique<UnaryExpr>();
    u->loc = c.LocOf(t);
    u->op = t.IsOp("-") ? Op::kNeg : Op::kPos;
    const Expr* kid = operand.value().get();
    u->operand = std::move(operand).value();
    return Finish(c, t, std::move(u), {kid});
  }
  return ParseFiltered(c);
}

Result<ExprPtr> ParseMul(TokenCursor& c) {
  auto left = ParseUnary(c);
  if (!left) return left;
  ExprPtr e = std::move(left).value();
  // Left-associative: 8/4/2 becomes (8/4)/2.
  while (true) {
    const Tok& t = c.Peek();
    Op op;
    if (t.IsOp("*"))
      op = Op::kMul;
    else if (t.IsOp("/"))
      op = Op::kDiv;
    else if (t.IsOp("%"))
      op = Op::kMod;
    else
      return e;
    c.Next();
    auto right = ParseUnary(c);
    if (!right) return right;
    auto r = MakeBinary(c, t, op, std::move(e), std::move(right).value());
    if (!r) return r;
    e = std::move(r).value();
  }
}

Result<ExprPtr> ParseAdd(TokenCursor& c) {
  auto left = ParseMul(c);
  if (!left) return left;
  ExprPtr e = std::move(left).value();
  // Binds looser than the operators of ParseMul: 1+2*3 is 1+(2*3), and 8-2-1 is (8-2)-1.
  while (true) {
    const Tok& t = c.Peek();
    Op op;
    if (t.IsOp("+"))
      op = Op::kAdd;
    else if (t.IsOp("-"))
      op = Op::kSub;
    else
      return e;
    c.Next();
    auto right = ParseMul(c);
    if (!right) return right;
    auto r = MakeBinary(c, t, op, std::move(e), std::move(right).value());
    if (!r) return r;
    e = std::move(r).value();
  }
}

Result<ExprPtr> ParseCompare(TokenCursor& c) {
  auto left = ParseAdd(c);
  if (!left) return left;
  ExprPtr e = std::move(left).value();
  // Comparisons chain left to right as plain binary nodes: a < b < c compares the bool of a < b
  // with c, unlike Python's chaining.
  while (true) {
    const Tok& t = c.Peek();
    Op op;
    if (t.IsOp("=="))
      op = Op::kEq;
    else if (t.IsOp("!="))
      op = Op::kNe;
    else if (t.IsOp("<"))
      op = Op::kLt;
    else if (t.IsOp(">"))
      op = Op::kGt;
    else if (t.IsOp("<="))
      op = Op::kLe;
    else if (t.IsOp(">="))
      op = Op::kGe;
    else if (t.IsWord("in"))
      op = Op::kIn;
    else if (t.IsWord("not") && c.Peek(1).IsWord("in"))
      op = Op::kNotIn;
    else if (t.IsWord("is"))
      op = c.Peek(1).IsWord("not") ? Op::kIsNot : Op::kIs;
    else
      return e;
    c.Next();
    // not in and is not take two tokens.
    if (op == Op::kNotIn || op == Op::kIsNot) c.Next();
    auto right = ParseAdd(c);
    if (!right) return right;
    auto r = MakeBinary(c, t, op, std::move(e), std::move(right).value());
    if (!r) return r;
    e = std::move(r).value();
  }
}

Result<ExprPtr> ParseNot(TokenCursor& c) {
  const Tok& t = c.Peek();
  // not directly followed by in is no prefix; ! means the same. not a == b is not (a == b), since
  // the operand reaches down to a comparison.
  if ((t.IsWord("not") && !c.Peek(1).IsWord("in")) || t.IsOp("!")) {
    DepthGuard guard(c);
    if (guard.too_deep()) return c.ErrorAt(t, "expression is nested too deeply");
    c.Next();
    auto operand = ParseNot(c);
    if (!operand) return operand;
    auto u = std::make_unique<UnaryExpr>();
    u->loc = c.LocOf(t);
    u->op = Op::kNot;
    const Expr* kid = operand.value().get();
    u->operand = std::move(operand).value();
    return Finish(c, t, std::move(u), {kid});
  }
  return ParseCompare(c);
}

Result<ExprPtr> ParseAnd(TokenCursor& c) {
  auto left = ParseNot(c);
  if (!left) return left;
  ExprPtr e = std::move(left).value();
  // && means the same as and; and binds tighter than or, so a or b and c is a or (b and c).
  while (c.Peek().IsWord("and") || c.Peek().IsOp("&&")) {
    const Tok& t = c.Next();
    auto right = ParseNot(c);
    if (!right) return right;
    auto r = MakeBinary(c, t, Op::kAnd, std::move(e), std::move(right).value());
    if (!r) return r;
    e = std::move(r).value();
  }
  return e;
}

Result<ExprPtr> ParseOr(TokenCursor& c) {
  auto left = ParseAnd(c);
  if (!left) return left;
  ExprPtr e = std::move(left).value();
  while (c.Peek().IsWord("or") || c.Peek().IsOp("||")) {
    const Tok& t = c.Next();
    auto right = ParseAnd(c);
    if (!right) return right;
    auto r = MakeBinary(c, t, Op::kOr, std::move(e), std::move(right).value());
    if (!r) return r;
    e = std::move(r).value();
  }
  return e;
}

}  // namespace

Result<ExprPtr> ParseExpression(TokenCursor& c) {
  // Returns at the first token that continues no rule; callers check the rest with ExpectEnd.
  return ParseOr(c);
}

}  // namespace tmpl
