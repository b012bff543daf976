// Calling built-in filters directly through the registry.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tmpl/filter.h"
#include "tmpl/template.h"

namespace tmpl::filters::testing {

inline Result<Value> Apply(std::string_view name, const Value& input,
                           std::optional<Value> param = std::nullopt, bool autoescape = true) {
  static const Engine engine;
  const FilterEntry* f = engine.filters().Find(name);
  if (f == nullptr) return MakeError("test", "no filter " + std::string(name));
  return f->fn(FilterArgs{input, param ? &*param : nullptr, autoescape});
}

// The text of a successful result, or "ERROR <sender>".
inline std::string Text(const Result<Value>& r) {
  return r.ok() ? r.value().ToString() : "ERROR " + r.error().sender;
}

}  // namespace tmpl::filters::testing
