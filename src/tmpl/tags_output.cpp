// firstof, templatetag, widthratio, now: tags that write one computed value.
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "tmpl/filters/date_format.h"
#include "tmpl/parser.h"

namespace tmpl {
namespace {

// Writes the value, or stores it under `as` (then writes nothing).
bool Emit(RenderState& st, std::string& out, Name as, Value v) {
  // With no as name, the value is written and escaped according to st.autoescape. With one, it is
  // stored through st.Set and nothing is written.
  if (as.empty()) {
    WriteValue(v, st.autoescape, out);
  } else {
    st.Set(as, std::move(v));
  }
  return true;
}

// "as name" at the end of a tag's arguments.
Status ParseAs(TokenCursor& c, Name& as, std::string_view tag) {
  if (c.AcceptWord("as")) {
    if (c.Peek().kind != TokKind::kIdent)
      return c.ErrorAt(c.Peek(), "'" + std::string(tag) + " ... as' expects a name");
    as = Name(c.Next().text);
  }
  // Whether or not as was present, nothing may follow.
  return c.ExpectEnd("'" + std::string(tag) + "' tag");
}

struct FirstOfNode : Node {
  std::vector<ExprPtr> values;
  Name as;
  bool Render(RenderState& st, std::string& out) const override {
    // Values are evaluated in order, and evaluation stops at the first truthy one, so later
    // expressions are never evaluated.
    for (const ExprPtr& e : values) {
      Value v;
      if (!EvalOwned(*e, st, v)) return false;
      if (v.Truthy()) return Emit(st, out, as, std::move(v));
    }
    // When no value is truthy, nothing is written, or an empty string is stored under the as name.
    return as.empty() ? true : Emit(st, out, as, Value(std::string()));
  }
};

Result<NodePtr> ParseFirstOf(Parser& p, TagCall& tag) {
  auto node = std::make_unique<FirstOfNode>();
  TokenCursor& c = tag.args;
  // Values are collected up to "as" or the end of the arguments.
  while (!c.AtEnd() && !c.Peek().IsWord("as")) {
    auto e = ParseFiltered(c);
    if (!e) return e.error();
    node->values.push_back(std::move(e).value());
  }
  if (node->values.empty()) return p.ErrorAt(tag.loc, "'firstof' expects at least one value");
  if (Status s = ParseAs(c, node->as, "firstof"); !s) return s.error();
  return NodePtr(std::move(node));
}

Result<NodePtr> ParseTemplateTag(Parser& p, TagCall& tag) {
  // Each word maps to the literal delimiter text it writes.
  static const std::pair<std::string_view, std::string_view> kNames[] = {
      {"openblock", "{%"}, {"closeblock", "%}"}, {"openvariable", "{{"}, {"closevariable", "}}"},
      {"openbrace", "{"},  {"closebrace", "}"},  {"opencomment", "{#"},  {"closecomment", "#}"},
  };
  TokenCursor& c = tag.args;
  const Tok& name = c.Peek();
  for (const auto& [word, text] : kNames) {
    if (name.IsWord(word)) {
      c.Next();
      if (Status s = c.ExpectEnd("'templatetag' tag"); !s) return s.error();
      // The delimiter becomes a text node, so it is written as is and never read as template
      // syntax.
      return NodePtr(std::make_unique<TextNode>(text));
    }
  }
  return c.ErrorAt(
      name,
      "'templatetag' expects one of openblock, closeblock, openvariable, closevariable, "
      "openbrace, closebrace, opencomment, closecomment");
}

// Python's float() of a template value; false when it has none.
bool ToFloat(const Value& v, double& out) {
  switch (v.kind()) {
    case Value::Kind::kInt:
      out = static_cast<double>(v.AsInt());
      return true;
    case Value::Kind::kDouble:
      out = v.AsDouble();
      return true;
    case Value::Kind::kBool:
      out = v.AsBool() ? 1 : 0;
      return true;
    case Value::Kind::kString: {
      std::string s = v.AsString();
      const char* b = s.c_str();
      char* e = nullptr;
      // strtod skips leading whitespace itself; after the number, only spaces, tabs and newlines
      // may remain. Example: " 2.5\n" gives 2.5, while "2.5x" and "" give false.
      out = std::strtod(b, &e);
      if (e == b) return false;
      while (*e == ' ' || *e == '\t' || *e == '\n') ++e;
      return *e == '\0';
    }
    default:
      return false;
  }
}

// Python's int(): integers, truncated floats, texts holding an integer.
bool ToInt(const Value& v, std::int64_t& out) {
  switch (v.kind()) {
    case Value::Kind::kInt:
      out = v.AsInt();
      return true;
    case Value::Kind::kBool:
      out = v.AsBool() ? 1 : 0;
      return true;
    case Value::Kind::kDouble:
      // Doubles are truncated toward zero. Infinities, NaN and magnitudes of 9.2e18 or more are
      // refused, which keeps the cast within the int64_t range.
      if (!std::isfinite(v.AsDouble()) || std::fabs(v.AsDouble()) >= 9.2e18) return false;
      out = static_cast<std::int64_t>(v.AsDouble());
      return true;
    case Value::Kind::kString: {
      std::string s = v.AsString();
      // Only spaces are skipped on either side, and everything between them must be a base-10
      // integer. Example: " 42 " gives 42, but "3.5" gives false because ".5" remains.
      const char* b = s.c_str();
      while (*b == ' ') ++b;
      char* e = nullptr;
      out = std::strtoll(b, &e, 10);
      if (e == b) return false;
      while (*e == ' ') ++e;
      return *e == '\0';
    }
    default:
      return false;
  }
}

struct WidthRatioNode : Node {
  ExprPtr value, max_value, max_width;
  Name as;
  Loc loc;
  bool Render(RenderState& st, std::string& out) const override {
    Value v, m, w;
    if (!EvalOwned(*value, st, v) || !EvalOwned(*max_value, st, m) || !EvalOwned(*max_width, st, w))
      return false;
    // A null width writes or stores an empty string before any other check is made.
    if (w.IsNull()) return Emit(st, out, as, Value(std::string()));
    std::int64_t width = 0;
    if (!ToInt(w, width)) return st.Fail(loc, "widthratio final argument must be a number");
    double x = 0, max = 0;
    std::string result;
    // A value or maximum that is not a number leaves result empty, and a zero maximum gives "0".
    if (ToFloat(v, x) && ToFloat(m, max)) {
      if (max == 0) {
        result = "0";
      } else {
        // Example: value 175, max 200 and width 100 give 87.5, which rounds to 88; 50 of 200 at
        // width 10 gives 2.5, which rounds to 2.
        double ratio = x / max * static_cast<double>(width);
        // Python's round(): halves to even.
        if (std::fabs(ratio) < 9.2e18) {
          // Below 9.2e18, the rounded ratio fits int64_t and prints with no fraction. Larger
          // finite results go through FormatDouble, and infinity or NaN leaves result empty.
          result = std::to_string(static_cast<std::int64_t>(std::nearbyint(ratio)));
        } else if (std::isfinite(ratio)) {
          result = FormatDouble(std::nearbyint(ratio));
        }
      }
    }
    return Emit(st, out, as, Value(std::move(result)));
  }
};

Result<NodePtr> ParseWidthRatio(Parser& p, TagCall& tag) {
  auto node = std::make_unique<WidthRatioNode>();
  node->loc = tag.loc;
  TokenCursor& c = tag.args;
  for (ExprPtr* slot : {&node->value, &node->max_value, &node->max_width}) {
    if (c.AtEnd() || c.Peek().IsWord("as"))
      return p.ErrorAt(tag.loc, "'widthratio' takes three arguments");
    auto e = ParseFiltered(c);
    if (!e) return e.error();
    *slot = std::move(e).value();
  }
  if (Status s = ParseAs(c, node->as, "widthratio"); !s) return s.error();
  return NodePtr(std::move(node));
}

struct NowNode : Node {
  std::string format;
  Name as;
  bool Render(RenderState& st, std::string& out) const override {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    // The clock is read on each render. The microsecond count is split into whole seconds and the
    // remaining microseconds, and both go to FormatUnixTime.
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
    std::int64_t seconds = micros / 1000000;
    std::string text = FormatUnixTime(format, seconds, static_cast<int>(micros % 1000000));
    return Emit(st, out, as, Value(std::move(text)));
  }
};

Result<NodePtr> ParseNow(Parser& p, TagCall& tag) {
  TokenCursor& c = tag.args;
  if (c.Peek().kind != TokKind::kString)
    return c.ErrorAt(c.Peek(), "'now' expects a quoted format");
  auto node = std::make_unique<NowNode>();
  // The format is the string token's text, and an optional as name may follow.
  node->format = c.Next().str;
  if (Status s = ParseAs(c, node->as, "now"); !s) return s.error();
  return NodePtr(std::move(node));
}

}  // namespace

void RegisterOutputTags(TagTable& t) {
  t["firstof"] = ParseFirstOf;
  t["templatetag"] = ParseTemplateTag;
  t["widthratio"] = ParseWidthRatio;
  t["now"] = ParseNow;
}

}  // namespace tmpl
