// Expressions of {{ }} and of tags: literals, variables and their members, filters,
// calls of functions, arithmetic, comparisons and logic.
#pragma once

#include <atomic>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "tmpl/ast.h"
#include "tmpl/lexer.h"

namespace tmpl {

// Where a member was found the last time an expression looked it up: the maps of one list
// usually share their keys, so the next lookup tries the same rank first. Only a hint, so
// relaxed atomic access suffices when a template runs on several threads.
struct MemberHint {
  mutable std::atomic<int> rank{-1};
};

struct LiteralExpr : Expr {
  Value value;
  const Value* Eval(RenderState&, Value&) const override { return &value; }
  const Value* Constant() const override { return &value; }
};

struct VarExpr : Expr {
  Name name;
  const Value* Eval(RenderState& st, Value&) const override {
    const Value* v = st.Lookup(name);
    return v ? v : &NullValue();
  }
  std::string_view VarName() const override { return name.view(); }
};

// name.b.0: a variable and its members, looked up in one go (the common case).
struct PathExpr : Expr {
  Name root;
  std::vector<std::string> members;
  MemberHint hint;  // for the first member
  // The loop field a single member names, for forloop.counter and the like.
  LoopRecord::FieldId loop_field = LoopRecord::FieldId::kNone;
  const Value* Eval(RenderState& st, Value& tmp) const override;
};

// a.b and a.0 after anything but a plain variable
struct MemberExpr : Expr {
  ExprPtr object;
  std::string name;
  const Value* Eval(RenderState& st, Value& tmp) const override;
};

// a[expr]
struct IndexExpr : Expr {
  ExprPtr object;
  ExprPtr key;
  const Value* Eval(RenderState& st, Value& tmp) const override;
};

// f(args, name=value): a function of the context, or a macro (which alone takes keywords).
struct CallExpr : Expr {
  ExprPtr callee;
  std::vector<ExprPtr> args;
  std::vector<std::pair<std::string, ExprPtr>> keywords;
  const Value* Eval(RenderState& st, Value& tmp) const override;

 private:
  const Value* CallWithKeywords(RenderState& st, const Function& fn, std::span<const Value> values,
                                Value& tmp) const;
};

struct MacroNode;

// An argument given by name.
struct KeywordArg {
  std::string_view name;
  Value value;
};

// The function a macro is bound as while a template executes (tags_macro.cpp). A call
// with keyword arguments finds the macro through std::function::target.
struct MacroCaller {
  const MacroNode* macro;
  std::weak_ptr<RenderState*> session;
  Result<Value> operator()(std::span<const Value> args) const { return Call(args, {}); }
  Result<Value> Call(std::span<const Value> args, std::span<const KeywordArg> keywords) const;
};

// x|name:arg
struct FilterExpr : Expr {
  ExprPtr input;
  std::string name;
  std::string sender;  // "filter:name"
  const FilterEntry* filter = nullptr;
  ExprPtr arg;  // may be null
  const Value* Eval(RenderState& st, Value& tmp) const override;
  // The filter applied to its evaluated input `in`, which may live in `input_tmp`.
  const Value* Apply(RenderState& st, const Value* in, Value& input_tmp, Value& tmp) const;
};

enum class Op : std::uint8_t {
  kOr,
  kAnd,
  kNot,
  kNeg,
  kPos,
  kEq,
  kNe,
  kLt,
  kGt,
  kLe,
  kGe,
  kIn,
  kNotIn,
  kIs,
  kIsNot,
  kAdd,
  kSub,
  kMul,
  kDiv,
  kMod,
};

struct UnaryExpr : Expr {
  Op op;
  ExprPtr operand;
  const Value* Eval(RenderState& st, Value& tmp) const override;
};

struct BinaryExpr : Expr {
  Op op;
  ExprPtr left;
  ExprPtr right;
  const Value* Eval(RenderState& st, Value& tmp) const override;
};

// {{ block.super }} inside a block: the parent's version of the block, rendered.
struct BlockSuperExpr : Expr {
  const Value* Eval(RenderState& st, Value& tmp) const override;
};

// Member lookup as templates see it: map keys (then items/keys/values), record fields,
// list and string positions. Missing members read as the null value.
const Value* LookupMember(const Value& object, std::string_view name, Value& tmp,
                          const MemberHint* hint = nullptr);
const Value* LookupIndex(const Value& object, const Value& key, Value& tmp);

// Operators, shared with tags (ifequal, widthratio).
bool ValuesEqual(const Value& a, const Value& b);
// Python's ordering; false when the values do not order (as Django's if does).
bool ValuesLess(const Value& a, const Value& b);
bool ValueIn(const Value& needle, const Value& haystack);
// Arithmetic; an error message when the operands do not fit.
Result<Value> Arithmetic(Op op, const Value& a, const Value& b);
std::string_view KindName(const Value& v);

// A cursor over the tokens of one tag or variable, with the parse-time settings
// expressions need.
class TokenCursor {
 public:
  TokenCursor(std::vector<Tok> toks, const SourceMap& sm) : toks_(std::move(toks)), sm_(&sm) {}
  const Tok& Peek(size_t ahead = 0) const {
    size_t i = pos_ + ahead;
    return i < toks_.size() ? toks_[i] : toks_.back();
  }
  const Tok& Next() {
    const Tok& t = Peek();
    if (pos_ < toks_.size() - 1) ++pos_;
    return t;
  }
  bool AtEnd() const { return Peek().kind == TokKind::kEnd; }
  bool AcceptWord(std::string_view w) {
    if (!Peek().IsWord(w)) return false;
    Next();
    return true;
  }
  bool AcceptOp(std::string_view op) {
    if (!Peek().IsOp(op)) return false;
    Next();
    return true;
  }
  // The end of the tokens stands for the last token before it.
  Loc LocOf(const Tok& t) const {
    if (t.kind == TokKind::kEnd && toks_.size() > 1) return LocOf(toks_[toks_.size() - 2]);
    return sm_->At(t.offset, t.text);
  }
  Error ErrorAt(const Tok& t, std::string_view message) const {
    return LocatedError(kSenderParser, LocOf(t), message);
  }
  // Fails unless every token was used.
  Status ExpectEnd(std::string_view what) const;
  const SourceMap& source_map() const { return *sm_; }
  size_t pos() const { return pos_; }
  void Seek(size_t pos) { pos_ = pos < toks_.size() ? pos : toks_.size() - 1; }
  // Copies of the tokens [from, to), for tags that rebuild an expression.
  std::vector<Tok> Slice(size_t from, size_t to) const {
    return std::vector<Tok>(toks_.begin() + from, toks_.begin() + to);
  }

  bool in_block = false;                    // block.super means the parent block
  const FilterRegistry* filters = nullptr;  // where filter names are found
  int depth = 0;                            // of nested parentheses and prefix operators

 private:
  std::vector<Tok> toks_;
  size_t pos_ = 0;
  const SourceMap* sm_;
};

// A whole expression (or, and, not, comparisons, arithmetic, filters, postfix).
Result<ExprPtr> ParseExpression(TokenCursor& c);
// A single operand with its members and calls, without filters or operators: for filter
// arguments and tags that take a plain variable.
Result<ExprPtr> ParsePostfix(TokenCursor& c);
// An operand with its filters (no operators): for Django's "filter expressions".
Result<ExprPtr> ParseFiltered(TokenCursor& c);
// A filter chain applied to `input`: "|name:arg|...", or "name:arg|..." when
// `bare_first` (the filter tag).
Result<ExprPtr> ParseFilterChain(TokenCursor& c, ExprPtr input, bool bare_first = false);

}  // namespace tmpl
