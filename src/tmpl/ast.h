// The parsed template tree: expressions and nodes. Evaluation never throws: it answers
// nullptr (expressions) or false (nodes) after recording the error in the RenderState.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tmpl/filter.h"
#include "tmpl/location.h"
#include "tmpl/render_state.h"
#include "tmpl/value.h"

namespace tmpl {

// The empty value that missing names and members read as.
const Value& NullValue();

struct Expr {
  Loc loc;
  int height = 1;  // of the expression tree, bounded at parse time

  virtual ~Expr() = default;
  // Answers the value, which lives either in `tmp` or somewhere that outlives the
  // evaluation (context, variables, literals, shared lists and maps); nullptr on error.
  virtual const Value* Eval(RenderState& st, Value& tmp) const = 0;
  // The value of a literal, known at parse time; nullptr for anything else.
  virtual const Value* Constant() const { return nullptr; }
  // The name of a plain variable; empty for anything else.
  virtual std::string_view VarName() const { return {}; }
};
using ExprPtr = std::unique_ptr<Expr>;

struct Node {
  virtual ~Node() = default;
  virtual bool Render(RenderState& st, std::string& out) const = 0;
};
using NodePtr = std::unique_ptr<Node>;
using NodeList = std::vector<NodePtr>;

bool RenderNodes(const NodeList& nodes, RenderState& st, std::string& out);

// Writes a value as {{ }} does: text escaped when autoescaping is on and the text is not
// safe; lists, maps and records in their text form, escaped the same way; numbers written
// out in full as Django does (0.00001, never 1e-05); booleans as True and False.
inline void WriteValue(const Value& v, bool autoescape, std::string& out);

// Evaluates `e` into a value the caller owns (a copy when the value lives elsewhere).
bool EvalOwned(const Expr& e, RenderState& st, Value& out);

struct TextNode : Node {
  std::string text;
  explicit TextNode(std::string_view t) : text(t) {}
  bool Render(RenderState&, std::string& out) const override {
    out += text;
    return true;
  }
};

struct FilterExpr;

struct VarNode : Node {
  ExprPtr expr;
  // {{ x|upper }}: a text filter whose result goes straight to the page.
  const FilterExpr* text_filter = nullptr;
  explicit VarNode(ExprPtr e);
  bool Render(RenderState& st, std::string& out) const override;

 private:
  bool RenderTextFilter(RenderState& st, std::string& out) const;
};

}  // namespace tmpl

#include "tmpl/escape.h"

namespace tmpl {
inline void WriteValue(const Value& v, bool autoescape, std::string& out) {
  if (v.IsString()) {
    if (autoescape && !v.safe()) {
      AppendEscaped(out, v.AsString());
    } else {
      out += v.AsString();
    }
  } else if (v.IsDouble()) {
    AppendPlainDouble(v.AsDouble(), out);
  } else if (autoescape && (v.IsList() || v.IsMap() || v.IsRecord())) {
    // Their text form holds the texts inside them: data must not become markup.
    AppendEscaped(out, v.ToString());
  } else {
    v.AppendTo(out);
  }
}
}  // namespace tmpl
