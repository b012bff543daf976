// Filters of the template engine and their registry: one table for all templates.
//
// A filter gets its input, its parameter (nullptr when the template gives none) and
// whether autoescaping is on where it is applied, and the scope the execution was given,
// and answers a value or an Error with a sender ("filter:json"). Filters are bound by name
// when a template is parsed, so every filter must be registered in the engine's registry
// before the engine parses its first template. One thread per registry.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "tmpl/result.h"
#include "tmpl/value.h"

namespace tmpl {

class Scope;  // template.h

struct FilterArgs {
  const Value& input;
  const Value* param;            // nullptr when the template gives no parameter
  bool autoescape;               // autoescaping is on where the filter is applied
  const Scope* scope = nullptr;  // what the caller of the execution handed it
};

using Filter = std::function<Result<Value>(const FilterArgs&)>;

// For a filter whose result is, for some inputs, its input or its parameter unchanged
// (default): answers that operand, which the engine then uses in place of a copy;
// nullptr when the filter has to run.
using Picker = const Value* (*)(const FilterArgs&);

// For a filter that maps text to text and takes no argument (upper, lower): appends its
// result for `text` to `out`, so that {{ x|upper }} is written without a value made for it.
using TextWriter = void (*)(std::string_view text, std::string& out);

// Ways a filter lets the engine skip the general call; each is optional.
struct FastPaths {
  Picker pick = nullptr;
  TextWriter write_text = nullptr;
  bool keeps_safe = false;  // write_text's result for a safe text is safe
};

struct FilterEntry {
  Filter fn;
  FastPaths fast;
};

class FilterRegistry {
 public:
  // Fails when the name is taken.
  Status Add(std::string_view name, Filter filter, FastPaths fast = {});
  // Fails when the name is not there. The new filter has no fast paths.
  Status Replace(std::string_view name, Filter filter);
  bool Has(std::string_view name) const { return filters_.contains(name); }
  // nullptr when unknown. The pointer stays valid for the life of the registry; a
  // replacement takes effect in templates parsed before it.
  const FilterEntry* Find(std::string_view name) const;

 private:
  std::map<std::string, FilterEntry, std::less<>> filters_;
};

// Registers the built-in filters (defined with the filters themselves).
void RegisterBuiltinFilters(FilterRegistry& registry);

}  // namespace tmpl
