/*
 * Shared helpers for the built-in filters: errors whose sender is "filter:<name>", the safety rule
 * applied after a filter runs, registration that treats a duplicate name as fatal, and conversion
 * of a filter argument to text or to an integer.
 */
#include "tmpl/filters/builtin_support.h"

#include <fmt/format.h>

#include <cstdlib>

#include "tmpl/filters/py_value.h"

namespace tmpl::filters {

Error FilterError(std::string_view name, std::string message) {
  return MakeError(fmt::format("filter:{}", name), std::move(message));
}

Error ArgCountError(std::string_view name, Arg arg) {
  return FilterError(name, arg == Arg::kRequired ? "requires an argument" : "takes no argument");
}

void KeepSafe(const FilterArgs& args, Result<Value>& result) {
  // Only a safe text input passes its safety on. A safe number input leaves the result unmarked,
  // and an error result is left untouched.
  if (result.ok() && args.input.safe() && args.input.IsString() && !result.value().safe()) {
    result.value() = result.value().MarkedSafe();
  }
}

void RegisterBuiltin(FilterRegistry& registry, std::string_view name, Filter checked,
                     FastPaths fast) {
  if (!registry.Add(name, std::move(checked), fast).ok()) {
    std::abort();  // two built-ins with one name: a programming error
  }
}

Result<std::string> TextArg(std::string_view name, const Value& param) {
  if (!param.IsString()) {
    return FilterError(name, fmt::format("the argument must be text, not {}", py::Repr(param)));
  }
  return param.AsString();
}

Result<std::int64_t> IntArg(std::string_view name, const Value& param) {
  std::int64_t n = 0;
  // Any failure reported by py::ToInt, not only a wrong type, becomes the same argument error.
  if (py::ToInt(param, &n) != py::Fail::kNone) {
    return FilterError(name,
                       fmt::format("the argument must be an integer, not {}", py::Repr(param)));
  }
  return n;
}

}  // namespace tmpl::filters
