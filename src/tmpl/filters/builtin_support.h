// What the built-in filters share: registration with Django's argument and safety rules,
// and errors that name the filter.
#pragma once

#include <string>
#include <string_view>

#include "tmpl/filter.h"

namespace tmpl::filters {

// Whether a filter takes an argument (Django checks this when it parses a template; we
// check it when the filter runs).
enum class Arg { kNone, kOptional, kRequired };

// Django's is_safe: the filter keeps its input's safety, so a result computed from a
// safe input is safe as well.
enum class Safety { kPlain, kKeepsSafe };

// An error whose sender is "filter:<name>".
Error FilterError(std::string_view name, std::string message);

// Whether the filter got an argument where it takes none, or none where it needs one.
inline bool WrongArgCount(Arg arg, const FilterArgs& args) {
  return (arg == Arg::kRequired && args.param == nullptr) ||
         (arg == Arg::kNone && args.param != nullptr);
}
// The error for a wrong argument count.
Error ArgCountError(std::string_view name, Arg arg);

// Django's is_safe: a text result computed from a safe text input is marked safe.
void KeepSafe(const FilterArgs& args, Result<Value>& result);

// Adds a built-in to the registry; two built-ins with one name abort the program.
void RegisterBuiltin(FilterRegistry& registry, std::string_view name, Filter checked,
                     FastPaths fast);

// Registers a built-in: the argument count is checked before `fn` runs, and with
// kKeepsSafe a result computed from a safe input is marked safe. `fn` is held as it is
// (not as a Filter of its own), so a call costs one indirection.
template <class F>
void AddBuiltin(FilterRegistry& registry, std::string_view name, Arg arg, Safety safety, F fn,
                FastPaths fast = {}) {
  Filter checked = [filter_name = std::string(name), arg, safety,
                    fn = std::move(fn)](const FilterArgs& args) -> Result<Value> {
    if (WrongArgCount(arg, args)) return ArgCountError(filter_name, arg);
    Result<Value> result = fn(args);
    if (safety == Safety::kKeepsSafe) KeepSafe(args, result);
    return result;
  };
  fast.keeps_safe = safety == Safety::kKeepsSafe;
  RegisterBuiltin(registry, name, std::move(checked), fast);
}

// The argument's text, or an error when the argument is not text (as Django's string
// methods fail on a number).
Result<std::string> TextArg(std::string_view name, const Value& param);

// Python's int() of the argument; an error for anything else.
Result<std::int64_t> IntArg(std::string_view name, const Value& param);

// Family registrations, called by RegisterBuiltinFilters.
void RegisterStringFilters(FilterRegistry& registry);
void RegisterHtmlFilters(FilterRegistry& registry);
void RegisterTruncateFilters(FilterRegistry& registry);
void RegisterListFilters(FilterRegistry& registry);
void RegisterLogicFilters(FilterRegistry& registry);
void RegisterNumberFilters(FilterRegistry& registry);
void RegisterDateFilters(FilterRegistry& registry);
void RegisterUrlFilters(FilterRegistry& registry);

}  // namespace tmpl::filters
