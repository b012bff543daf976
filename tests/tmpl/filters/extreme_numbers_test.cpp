// Every built-in filter with numbers at the ends of their ranges, as input and as argument:
// the arithmetic on them must stay defined (the sanitizer build checks it), and where Django
// answers, we answer the same.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "../engine_test_util.h"
#include "filter_test_util.h"

namespace tmpl::filters::testing {
namespace {

// kMin and kMax are the int64 ends, where negation, division by -1 and adding one overflow.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// The same list serves as inputs and as arguments: the int64 and double ends and their neighbours,
// NaN and the infinities, texts of numbers just past the int64 range or past any double,
// slice-like and printf-like texts carrying extreme numbers, and one text with HTML in it.
std::vector<Value> Extremes() {
  const double inf = std::numeric_limits<double>::infinity();
  return {Value(kMin),
          Value(kMax),
          Value(kMin + 1),
          Value(kMax - 1),
          Value(-1),
          Value(0),
          Value(1e308),
          Value(-1e308),
          Value(9.2233720368547758e18),
          Value(-9.2233720368547758e18),
          Value(std::nan("")),
          Value(inf),
          Value(-inf),
          Value("-9223372036854775808"),
          Value("9223372036854775807"),
          Value("-9223372036854775809"),
          Value("99999999999999999999999"),
          Value("1e400"),
          Value("-9223372036854775808:9223372036854775807:-9223372036854775808"),
          Value("::-9223372036854775808"),
          Value("%-9223372036854775807d"),
          Value("%.9223372036854775807f"),
          Value("abc <b>def</b> ghi")};
}

TEST(ExtremeNumbers, EveryFilterStaysDefined) {
  const char* names[] = {"add",
                         "addslashes",
                         "capfirst",
                         "center",
                         "cut",
                         "date",
                         "default",
                         "default_if_none",
                         "dictsort",
                         "dictsortreversed",
                         "divisibleby",
                         "escape",
                         "escapejs",
                         "filesizeformat",
                         "first",
                         "float",
                         "floatformat",
                         "force_escape",
                         "get_digit",
                         "integer",
                         "iriencode",
                         "join",
                         "json_script",
                         "last",
                         "length",
                         "length_is",
                         "linebreaks",
                         "linebreaksbr",
                         "linenumbers",
                         "ljust",
                         "lower",
                         "make_list",
                         "phone2numeric",
                         "pluralize",
                         "pprint",
                         "random",
                         "rjust",
                         "safe",
                         "safeseq",
                         "slice",
                         "slugify",
                         "stringformat",
                         "striptags",
                         "time",
                         "timesince",
                         "timeuntil",
                         "title",
                         "truncatechars",
                         "truncatechars_html",
                         "truncatewords",
                         "truncatewords_html",
                         "unordered_list",
                         "upper",
                         "urlencode",
                         "urlize",
                         "urlizetrunc",
                         "wordcount",
                         "wordwrap",
                         "yesno"};
  const std::vector<Value> values = Extremes();
  std::vector<Value> inputs = values;
  // Only the inputs get a list holding kMin, so filters that walk lists see an extreme item; it is
  // never passed as an argument.
  inputs.push_back(Value(List{Value(1), Value(kMin), Value("x")}));
  const Engine engine;
  for (const char* name : names) {
    // The local engine only confirms that each name is registered; Apply calls filters through its
    // own static engine.
    ASSERT_NE(engine.filters().Find(name), nullptr) << name;
    for (const Value& input : inputs) {
      (void)Apply(name, input);
      for (const Value& param : values) {
        Result<Value> r = Apply(name, input, param);
        // Anything but an answer or an error of the filter's own is a fault.
        if (!r.ok()) {
          EXPECT_EQ(r.error().sender, "filter:" + std::string(name))
              << name << "(" << input.ToString() << ", " << param.ToString() << ")";
        }
      }
    }
  }
}

TEST(ExtremeNumbers, AnswersAsDjango) {
  struct Case {
    const char* name;
    Value input;
    Value param;
    std::string want;
  };
  const std::string text = "abc <b>def</b> ghi";
  // Sample answers: get_digit of kMin at position 1 is 8, the last digit of 9223372036854775808;
  // kMin is divisible by -1 with no overflowing remainder; filesizeformat of kMin is -2^63 /
  // 1024^5 = -8192 PB; a slice step of kMin reads backward from the last character, giving "f".
  for (const Case& c : std::vector<Case>{
           {"truncatechars_html", Value(text), Value(kMin), "…"},
           {"truncatechars_html", Value(text), Value(kMax), text},
           {"truncatewords_html", Value(text), Value(kMin), ""},
           {"truncatechars", Value(text), Value(kMin), "…"},
           {"truncatewords", Value(text), Value(kMin), " …"},
           {"center", Value("ab"), Value(kMin), "ab"},
           {"ljust", Value("ab"), Value(kMin), "ab"},
           {"get_digit", Value(123), Value(kMin), "123"},
           {"get_digit", Value(kMin), Value(1), "8"},
           {"divisibleby", Value(kMin), Value(-1), "True"},
           {"slice", Value("abcdef"), Value("::-9223372036854775808"), "f"},
           {"slice", Value("abcdef"), Value("-9223372036854775808:2"), "ab"},
           {"filesizeformat", Value(kMin), {}, "-8192.0\u00a0PB"},
           {"get_digit", Value(123), Value(kMax), "0"},
           {"stringformat", Value(5), Value("%-9223372036854775807d"), ""},
           {"wordwrap", Value("a b c"), Value(kMin), "ERROR filter:wordwrap"},
           {"floatformat", Value(1.5), Value(kMin), "ERROR filter:floatformat"},
       }) {
    // A null param in the table means no argument is passed at all, so these cases never pass an
    // explicit null.
    EXPECT_EQ(Text(Apply(c.name, c.input,
                         c.param.IsNull() ? std::nullopt : std::optional<Value>(c.param))),
              c.want)
        << c.name << "(" << c.input.ToString() << ", " << c.param.ToString() << ")";
  }
}

TEST(ExtremeNumbers, ExpressionsAndTags) {
  Map ctx;
  ctx["min"] = Value(kMin);
  ctx["l"] = Value(List{Value(1), Value(2)});
  // The output is discarded: index lookups far out of range, int64 overflow in +, -, *, / and %,
  // and tags fed extreme counts only need to run without undefined arithmetic.
  for (const char* text : {
           "{{ l.9223372036854775807 }}{{ l.-9223372036854775808 }}",
           "{{ 9223372036854775807 + 1 }}|{{ min - 1 }}|{{ min * -1 }}|{{ -min }}",
           "{{ min / -1 }}|{{ min % -1 }}|{{ min / 0.0 }}|{{ 9223372036854775807 * 2 }}",
           "{% widthratio 9223372036854775807 1 9223372036854775807 %}",
           "{% widthratio min -1 min %}|{% widthratio 1 min min %}",
           "{% lorem 9223372036854775807 w %}",
           "{% for x in l %}{{ forloop.counter|add:9223372036854775807 }}{% endfor %}",
       }) {
    (void)::tmpl::testing::Render(text, ctx);
  }
}

}  // namespace
}  // namespace tmpl::filters::testing
