// truncatechars, truncatewords and their HTML forms. Text that is not an integer as the
// count leaves the text as it is; a count of another kind is an error.
#include "tmpl/filters/builtin_support.h"
#include "tmpl/filters/py_value.h"
#include "tmpl/filters/truncate.h"

namespace tmpl::filters {
namespace {

Filter Truncating(std::string name, std::string (*truncate)(std::string_view, std::int64_t)) {
  return [name, truncate](const FilterArgs& a) -> Result<Value> {
    std::string s = py::Str(a.input);
    std::int64_t length = 0;
    py::Fail fail = py::ToInt(*a.param, &length);
    if (fail == py::Fail::kType) return IntArg(name, *a.param).error();
    if (fail == py::Fail::kValue) return Value(std::move(s));
    return Value(truncate(s, length));
  };
}

}  // namespace

void RegisterTruncateFilters(FilterRegistry& r) {
  AddBuiltin(r, "truncatechars", Arg::kRequired, Safety::kKeepsSafe,
             Truncating("truncatechars", text::TruncateChars));
  AddBuiltin(r, "truncatewords", Arg::kRequired, Safety::kKeepsSafe,
             Truncating("truncatewords", text::TruncateWords));
  AddBuiltin(r, "truncatechars_html", Arg::kRequired, Safety::kKeepsSafe,
             Truncating("truncatechars_html", text::TruncateHtmlChars));
  AddBuiltin(r, "truncatewords_html", Arg::kRequired, Safety::kKeepsSafe,
             Truncating("truncatewords_html", text::TruncateHtmlWords));
}

}  // namespace tmpl::filters
