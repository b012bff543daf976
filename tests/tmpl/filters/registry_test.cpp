// The built-in filters as a whole: their names, their argument checks, and that no value
// of any kind makes one crash.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "../test_record.h"
#include "filter_test_util.h"

namespace tmpl::filters::testing {
namespace {

// Filters that need an argument: each must fail, with itself as sender, when called without one.
constexpr const char* kRequired[] = {"add",
                                     "center",
                                     "cut",
                                     "default",
                                     "default_if_none",
                                     "dictsort",
                                     "dictsortreversed",
                                     "divisibleby",
                                     "get_digit",
                                     "join",
                                     "json_script",
                                     "length_is",
                                     "ljust",
                                     "rjust",
                                     "slice",
                                     "stringformat",
                                     "truncatechars",
                                     "truncatechars_html",
                                     "truncatewords",
                                     "truncatewords_html",
                                     "urlizetrunc",
                                     "wordwrap"};
// Filters whose argument may be left out are only checked for presence here, then sent through the
// crash test below.
constexpr const char* kOptional[] = {"date",      "floatformat", "pluralize", "time",
                                     "timesince", "timeuntil",   "urlencode", "yesno"};
// Filters that take no argument: each must fail, with itself as sender, when given one.
constexpr const char* kNone[] = {
    "addslashes", "capfirst",       "escape",      "escapejs",  "filesizeformat", "first",
    "float",      "force_escape",   "integer",     "iriencode", "last",           "length",
    "linebreaks", "linebreaksbr",   "linenumbers", "lower",     "make_list",      "phone2numeric",
    "pprint",     "random",         "safe",        "safeseq",   "slugify",        "striptags",
    "title",      "unordered_list", "upper",       "urlize",    "wordcount"};

TEST(BuiltinFilters, NamesAndArgumentCounts) {
  for (const char* name : kRequired) {
    Result<Value> r = Apply(name, Value("x"));
    ASSERT_FALSE(r.ok()) << name;
    EXPECT_EQ(r.error().sender, std::string("filter:") + name);
  }
  for (const char* name : kNone) {
    Result<Value> r = Apply(name, Value("x"), Value("arg"));
    ASSERT_FALSE(r.ok()) << name;
    EXPECT_EQ(r.error().sender, std::string("filter:") + name);
  }
  const Engine engine;
  for (const char* name : kOptional) EXPECT_TRUE(engine.filters().Has(name)) << name;
  // The program's own filters are left to it.
  for (const char* name : {"markdown", "image_process", "relative_path", "json", "dump"}) {
    EXPECT_FALSE(engine.filters().Has(name)) << name;
  }
}

// Every filter with every kind of input and argument answers a value or an error.
TEST(BuiltinFilters, NoValueCrashesAFilter) {
  Function fn = [](std::span<const Value>) -> Result<Value> { return Value(1); };
  List deep;
  // Each pass wraps the previous list as the second item of a new one, giving 60 levels of nesting
  // for filters that walk nested lists.
  for (int i = 0; i < 60; ++i) deep = List{Value("x"), Value(std::move(deep))};
  // The inputs cover every kind of value: null, bool, int with its minimum, doubles including NaN
  // and infinity, raw high bytes mixed with HTML characters, a date text, safe text, a list, a
  // map, the test record, a function and the deep list.
  const Value inputs[] = {Value(),
                          Value(true),
                          Value(-7),
                          Value(std::numeric_limits<std::int64_t>::min()),
                          Value(2.5),
                          Value(std::nan("")),
                          Value(-std::numeric_limits<double>::infinity()),
                          Value(1e300),
                          Value(""),
                          Value("a\xff\xfe<b>&\xe2\x82"),
                          Value("2024-02-29T23:59:59+14:00"),
                          Value::Safe("<i>x</i>"),
                          Value(List{Value(1), Value("b"), Value(List{})}),
                          Value(Map{{"k", Value(List{Value()})}}),
                          ::tmpl::testing::Page("T", "/u"),
                          Value(fn),
                          Value(std::move(deep))};
  // std::nullopt means no argument, while Value() is an argument that holds null; the texts aim at
  // slice, join-like splitting and stringformat parsing.
  const std::optional<Value> params[] = {std::nullopt,     Value(),           Value(0),
                                         Value(-3),        Value(1e18),       Value(std::nan("")),
                                         Value("x"),       Value("2:-1:0"),   Value(":"),
                                         Value("a,b,c,d"), Value("%(k)s %d"), Value(List{})};
  // Each filter gets 17 inputs × 12 params × 2 autoescape states, or 408 calls; any failure must
  // name the filter as its sender.
  auto check = [&](const char* name) {
    for (const Value& in : inputs) {
      for (const auto& p : params) {
        for (bool autoescape : {true, false}) {
          Result<Value> r = Apply(name, in, p, autoescape);
          if (!r.ok()) {
            EXPECT_EQ(r.error().sender, std::string("filter:") + name);
          }
        }
      }
    }
  };
  for (const char* name : kRequired) check(name);
  for (const char* name : kOptional) check(name);
  for (const char* name : kNone) check(name);
}

// Django's is_safe: some filters keep a safe input safe, the others do not.
TEST(BuiltinFilters, SafetyOfResults) {
  const Value safe = Value::Safe("<b>A</b>");
  struct Case {
    const char* name;
    std::optional<Value> param;
    bool stays_safe;
  };
  // The table records each filter's answer for a safe input: lower, capfirst, last, slice and
  // truncatechars keep it safe, while upper, first, make_list and add do not, and cut keeps it
  // unless its argument is ";".
  const Case cases[] = {{"lower", std::nullopt, true},     {"upper", std::nullopt, false},
                        {"capfirst", std::nullopt, true},  {"make_list", std::nullopt, false},
                        {"truncatechars", Value(3), true}, {"cut", Value("b"), true},
                        {"cut", Value(";"), false},        {"slice", Value(":2"), true},
                        {"first", std::nullopt, false},    {"last", std::nullopt, true},
                        {"add", Value("x"), false},        {"wordwrap", Value(2), true}};
  for (const Case& c : cases) {
    Result<Value> r = Apply(c.name, safe, c.param);
    ASSERT_TRUE(r.ok()) << c.name;
    EXPECT_EQ(r.value().safe(), c.stays_safe) << c.name;
  }
  // Filters that build HTML mark it safe whatever the input.
  for (const char* name : {"escape", "force_escape", "linebreaks", "linebreaksbr", "linenumbers",
                           "urlize", "escapejs", "unordered_list", "safe"}) {
    // The input holds a tag and a newline, so every filter here has something to escape or turn
    // into markup, and its answer must be safe.
    Result<Value> r = Apply(name, Value("<a>\nb"));
    ASSERT_TRUE(r.ok()) << name;
    EXPECT_TRUE(r.value().safe()) << name;
  }
}

}  // namespace
}  // namespace tmpl::filters::testing
