// Helpers of the engine's tests: render a text in one call, and a few filters of the
// tests' own (prefixed "t_") that show what the engine hands a filter.
#pragma once

#include <string>
#include <string_view>

#include "tmpl/filter.h"
#include "tmpl/template.h"

namespace tmpl::testing {

// The engine of the tests: the built-in filters and the tests' own.
inline Engine& TestEngine() {
  static Engine* engine = [] {
    auto* e = new Engine();
    FilterRegistry& r = e->filters();
    // Upper-cases ASCII; the result is plain text, escaped on output.
    (void)r.Add("t_upper", [](const FilterArgs& a) -> Result<Value> {
      std::string s = a.input.ToString();
      for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      }
      return Value(std::move(s));
    });
    // input:param, or input:- without a parameter.
    (void)r.Add("t_arg", [](const FilterArgs& a) -> Result<Value> {
      return Value(a.input.ToString() + ":" + (a.param ? a.param->ToString() : std::string("-")));
    });
    (void)r.Add("t_safe", [](const FilterArgs& a) -> Result<Value> {
      return Value::Safe(a.input.ToString());
    });
    (void)r.Add("t_autoescape", [](const FilterArgs& a) -> Result<Value> {
      return Value(a.autoescape ? "on" : "off");
    });
    (void)r.Add("t_fail", [](const FilterArgs& a) -> Result<Value> {
      return Error{"filter:t_fail", "cannot handle " + a.input.ToString()};
    });
    // Misuses the value API (a text read as an integer): the exception must not escape.
    (void)r.Add("t_throw",
                [](const FilterArgs& a) -> Result<Value> { return Value(a.input.AsInt()); });
    (void)r.Add("t_kind", [](const FilterArgs& a) -> Result<Value> {
      static constexpr const char* kNames[] = {"null", "bool", "int",    "double",  "string",
                                               "list", "map",  "record", "function"};
      return Value(kNames[static_cast<int>(a.input.kind())]);
    });
    return e;
  }();
  return *engine;
}

// The output, or "ERROR: " and the error text.
inline std::string Render(std::string_view text, const Map& context = {},
                          std::string name = "test.html") {
  auto t = TestEngine().ParseString(text, std::move(name));
  if (!t) return "ERROR: " + t.error().message;
  auto out = Execute(*t.value(), context);
  if (!out) return "ERROR: " + out.error().message;
  return out.value();
}

inline std::string RenderFile(const std::string& path, const Map& context = {}) {
  auto t = TestEngine().ParseFile(path);
  if (!t) return "ERROR: " + t.error().message;
  auto out = Execute(*t.value(), context);
  if (!out) return "ERROR: " + out.error().message;
  return out.value();
}

struct Case {
  std::string_view tmpl;
  std::string_view want;
};

}  // namespace tmpl::testing
