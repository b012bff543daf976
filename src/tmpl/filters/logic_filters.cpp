// Filters that choose between values: defaults, yes/no words and plural endings.
#include <vector>

#include "tmpl/filters/builtin_support.h"
#include "tmpl/filters/py_value.h"
#include "tmpl/filters/unicode.h"

namespace tmpl::filters {
namespace {

std::vector<std::string> SplitCommas(const std::string& s) {
  std::vector<std::string> parts;
  for (size_t start = 0;;) {
    size_t comma = s.find(',', start);
    parts.push_back(
        s.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) return parts;
    start = comma + 1;
  }
}

Result<Value> YesNo(const FilterArgs& a) {
  std::string words = "yes,no,maybe";
  if (a.param != nullptr) {
    Result<std::string> text = TextArg("yesno", *a.param);
    if (!text.ok()) return text.error();
    words = text.value();
  }
  std::vector<std::string> bits = SplitCommas(words);
  if (bits.size() < 2) return a.input;  // an unusable argument: the value as it is
  const std::string& maybe = bits.size() == 3 ? bits[2] : bits[1];
  // null is None here: the third word exists for it. A missing value is Django's empty
  // text instead, which is false.
  if (a.input.IsNull() && !a.input.IsUndefined()) return Value(maybe);
  return Value(py::Truthy(a.input) ? bits[0] : bits[1]);
}

Result<Value> Pluralize(const FilterArgs& a) {
  std::string suffixes = "s";
  if (a.param != nullptr) {
    Result<std::string> text = TextArg("pluralize", *a.param);
    if (!text.ok()) return text.error();
    suffixes = text.value();
  }
  if (suffixes.find(',') == std::string::npos) suffixes = "," + suffixes;
  std::vector<std::string> bits = SplitCommas(suffixes);
  if (bits.size() > 2) return Value("");
  const std::string& singular = bits[0];
  const std::string& plural = bits[1];
  double number;
  switch (py::ToFloat(a.input, &number)) {
    case py::Fail::kNone:
      return Value(number == 1 ? singular : plural);
    case py::Fail::kValue:
      return Value("");  // text that is not a number
    case py::Fail::kType:
      break;
  }
  // Not a number: a list or map counts its elements.
  if (a.input.IsList()) return Value(a.input.AsList().size() == 1 ? singular : plural);
  if (a.input.IsMap()) return Value(a.input.AsMap().size() == 1 ? singular : plural);
  return Value("");
}

}  // namespace

void RegisterLogicFilters(FilterRegistry& r) {
  // Both answer one of their operands as it is: the pickers spare the copy.
  auto pick_default = [](const FilterArgs& a) -> const Value* {
    if (!a.param) return nullptr;
    return py::Truthy(a.input) ? &a.input : a.param;
  };
  AddBuiltin(r, "default", Arg::kRequired, Safety::kPlain,
             [=](const FilterArgs& a) -> Result<Value> { return *pick_default(a); },
             {.pick = pick_default});
  auto pick_default_if_none = [](const FilterArgs& a) -> const Value* {
    if (!a.param) return nullptr;
    // A missing value is not None (Django hands filters its empty text).
    return a.input.IsNull() && !a.input.IsUndefined() ? a.param : &a.input;
  };
  AddBuiltin(r, "default_if_none", Arg::kRequired, Safety::kPlain,
             [=](const FilterArgs& a) -> Result<Value> { return *pick_default_if_none(a); },
             {.pick = pick_default_if_none});
  AddBuiltin(r, "yesno", Arg::kOptional, Safety::kPlain, YesNo);
  AddBuiltin(r, "pluralize", Arg::kOptional, Safety::kPlain, Pluralize);
}

}  // namespace tmpl::filters
