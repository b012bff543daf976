// Filters of the template engine and their registry: one table for all templates.
//
// A filter gets its input, its parameter (nullptr when the template gives none) and
// whether autoescaping is on where it is applied, and answers a value or an Error with
// a sender ("filter:json"). Filters are bound by name when a template is parsed, so every
// filter must be registered before the first template is parsed. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "tmpl/result.h"
#include "tmpl/value.h"

namespace tmpl {

struct FilterArgs {
  const Value& input;
  const Value* param;  // nullptr when the template gives no parameter
  bool autoescape;     // autoescaping is on where the filter is applied
};

using Filter = std::function<Result<Value>(const FilterArgs&)>;

class FilterRegistry {
 public:
  // Fails when the name is taken.
  Status Add(std::string_view name, Filter filter);
  // Fails when the name is not there.
  Status Replace(std::string_view name, Filter filter);
  bool Has(std::string_view name) const { return filters_.contains(name); }
  // nullptr when unknown. The pointer stays valid until the filter is replaced.
  const Filter* Find(std::string_view name) const;

 private:
  std::map<std::string, Filter, std::less<>> filters_;
};

// The registry shared by all templates, with the built-in filters registered on first use.
FilterRegistry& Filters();

// Registers the built-in filters (defined with the filters themselves).
void RegisterBuiltinFilters(FilterRegistry& registry);

}  // namespace tmpl
