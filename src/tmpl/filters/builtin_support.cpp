#include "tmpl/filters/builtin_support.h"

#include <fmt/format.h>

#include <cstdlib>

#include "tmpl/filters/py_value.h"

namespace tmpl::filters {

Error FilterError(std::string_view name, std::string message) {
  return MakeError(fmt::format("filter:{}", name), std::move(message));
}

void AddBuiltin(FilterRegistry& registry, std::string_view name, Arg arg, Safety safety,
                Filter fn) {
  std::string filter_name(name);
  Filter checked = [filter_name, arg, safety, fn = std::move(fn)](const FilterArgs& args)
      -> Result<Value> {
    if (arg == Arg::kRequired && args.param == nullptr) {
      return FilterError(filter_name, "requires an argument");
    }
    if (arg == Arg::kNone && args.param != nullptr) {
      return FilterError(filter_name, "takes no argument");
    }
    Result<Value> result = fn(args);
    if (safety == Safety::kKeepsSafe && result.ok() && args.input.safe() &&
        args.input.IsString() && !result.value().safe()) {
      return result.value().MarkedSafe();
    }
    return result;
  };
  if (!registry.Add(name, std::move(checked)).ok()) {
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
  if (py::ToInt(param, &n) != py::Fail::kNone) {
    return FilterError(name, fmt::format("the argument must be an integer, not {}",
                                         py::Repr(param)));
  }
  return n;
}

}  // namespace tmpl::filters
