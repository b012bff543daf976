// URL filters: percent-encoding (urlencode, iriencode) and links in text (urlize,
// urlizetrunc).
#include "tmpl/filters/builtin_support.h"
#include "tmpl/filters/py_value.h"
#include "tmpl/filters/url_quote.h"
#include "tmpl/filters/urlize.h"

namespace tmpl::filters {
namespace {

// Only a string already marked safe counts as safe input for urlize; any other value is treated as
// needing escaping.
bool IsSafeText(const Value& v) {
  return v.safe() && v.IsString();
}

}  // namespace

void RegisterUrlFilters(FilterRegistry& r) {
  AddBuiltin(r, "urlencode", Arg::kOptional, Safety::kPlain,
             [](const FilterArgs& a) -> Result<Value> {
               // Without an argument only '/' stays unencoded besides the unreserved characters;
               // an argument replaces that set instead of adding to it.
               std::string safe = "/";
               if (a.param != nullptr) {
                 Result<std::string> text = TextArg("urlencode", *a.param);
                 if (!text.ok()) return text.error();
                 safe = text.value();
               }
               return Value(text::Quote(py::Str(a.input), safe));
             });
  AddBuiltin(r, "iriencode", Arg::kNone, Safety::kKeepsSafe,
             [](const FilterArgs& a) -> Result<Value> {
               // Keeps the characters an IRI may hold, '%' among them, so existing escapes
               // survive: "a b%20" gives "a%20b%20".
               return Value(text::Quote(py::Str(a.input), "/#%[]=:;$&()+,!?*@'~"));
             });
  AddBuiltin(r, "urlize", Arg::kNone, Safety::kKeepsSafe, [](const FilterArgs& a) -> Result<Value> {
    text::UrlizeOptions options{
        .trim_limit = std::nullopt, .autoescape = a.autoescape, .safe_input = IsSafeText(a.input)};
    // The output holds generated markup, so it is marked safe; escaping of the surrounding text
    // follows autoescape and safe_input.
    return Value::Safe(text::Urlize(py::Str(a.input), options));
  });
  AddBuiltin(r, "urlizetrunc", Arg::kRequired, Safety::kKeepsSafe,
             [](const FilterArgs& a) -> Result<Value> {
               // A limit that is not an integer is an error here, whereas the truncate filters
               // return the text unchanged for such text.
               Result<std::int64_t> limit = IntArg("urlizetrunc", *a.param);
               if (!limit.ok()) return limit.error();
               text::UrlizeOptions options{.trim_limit = limit.value(),
                                           .autoescape = a.autoescape,
                                           .safe_input = IsSafeText(a.input)};
               return Value::Safe(text::Urlize(py::Str(a.input), options));
             });
}

}  // namespace tmpl::filters
