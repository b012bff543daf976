// Filters over values that JSON and Django do not have: records, text that is not UTF-8,
// times as ISO 8601 text or Unix seconds, and our conversions.
#include <gtest/gtest.h>

#include "../test_record.h"
#include "filter_test_util.h"

namespace tmpl::filters::testing {
namespace {

using ::tmpl::testing::Page;

// dictsort reads a record's field by name as it would a map key, so Alpha sorts before Zeta;
// sorting by a field no record has is no error and renders as empty text.
TEST(FilterValues, RecordsActLikeMaps) {
  Value pages(List{Page("Zeta", "/z"), Page("Alpha", "/a")});
  Result<Value> sorted = Apply("dictsort", pages, Value("Title"));
  ASSERT_TRUE(sorted.ok());
  EXPECT_EQ(sorted.value().AsList()[0].AsRecord().Field("Title").AsString(), "Alpha");
  EXPECT_EQ(Text(Apply("dictsort", pages, Value("Nope"))), "");
  EXPECT_EQ(Text(Apply("json_script", Page("<T>", "/u"), Value("p"))),
            "<script id=\"p\" type=\"application/json\">{\"Title\": \"\\u003CT\\u003E\", \"Url\": "
            "\"/u\", "
            "\"Sub\": []}</script>");
  // A function has no JSON form, so a list holding one makes the whole filter fail.
  Function fn = [](std::span<const Value>) -> Result<Value> { return Value(1); };
  EXPECT_EQ(Text(Apply("json_script", Value(List{Value(fn)}), Value("f"))),
            "ERROR filter:json_script");
}

// upper and capfirst leave bytes they cannot case as they are, and capfirst does not skip ahead to
// the first letter.
TEST(FilterValues, BytesThatAreNotUtf8SurviveTextFilters) {
  const std::string bad = "a\xff\xc3";
  EXPECT_EQ(Text(Apply("upper", Value(bad))), "A\xff\xc3");
  EXPECT_EQ(Text(Apply("capfirst", Value("\xff"
                                         "b"))),
            "\xff"
            "b");
  // length, slice and truncatechars count bytes: cutting the six bytes to 4 keeps three and adds
  // the ellipsis, which counts toward the limit.
  EXPECT_EQ(Text(Apply("length", Value(bad))), "3");
  EXPECT_EQ(Text(Apply("slice", Value(bad), Value("1:"))), "\xff\xc3");
  EXPECT_EQ(Text(Apply("truncatechars", Value(bad + "xyz"), Value(4))), "a\xff\xc3…");
  // slugify drops the byte it cannot read and lowercases the rest; urlencode escapes each high
  // byte alone in uppercase hex.
  EXPECT_EQ(Text(Apply("slugify", Value("\xff"
                                        "Ab"))),
            "ab");
  EXPECT_EQ(Text(Apply("urlencode", Value(bad))), "a%FF%C3");
}

// Joining a text joins its characters: chained joins would multiply its length without end.
TEST(FilterValues, JoinedTextIsBounded) {
  const Value sep("0123456789");
  // Three characters and two ten-byte separators give 23 bytes; two million characters or items
  // would give about 22 million, which the filter refuses.
  EXPECT_EQ(Text(Apply("join", Value("abc"), sep)), "a0123456789b0123456789c");
  EXPECT_EQ(Text(Apply("join", Value(std::string(2000000, 'a')), sep)), "ERROR filter:join");
  EXPECT_EQ(Text(Apply("join", Value(List(2000000, Value("a"))), sep)), "ERROR filter:join");
}

// Numbers are Unix seconds read as UTC, their fraction feeding the microseconds of u; text is an
// ISO 8601 date, date-time or time, with missing seconds read as zero.
TEST(FilterValues, TimesFromTextAndNumbers) {
  struct Case {
    Value input;
    const char* format;
    const char* expected;
  };
  const Case cases[] = {
      {Value(0), "c", "1970-01-01T00:00:00"},
      {Value(1700000000.25), "Y-m-d H:i:s.u", "2023-11-14 22:13:20.250000"},
      {Value(-1), "Y-m-d H:i:s", "1969-12-31 23:59:59"},
      {Value("2024-05-01"), "D j N Y", "Wed 1 May 2024"},
      {Value("2024-05-01 14:30"), "H:i:s", "14:30:00"},
      {Value("2024-05-01T14:30:05.5Z"), "u e", "500000 UTC"},
      {Value("2024-05-01T14:30:05-0130"), "O Z U", "-0130 -5400 1714579205"},
      {Value("09:05"), "g:i A", "9:05 AM"},
      // Not times: nothing, as Django gives for a value it cannot format.
      {Value("2024-02-30"), "Y", ""},
      {Value("2024-05-01T25:00"), "Y", ""},
      {Value("yesterday"), "Y", ""},
      {Value(List{}), "Y", ""},
  };
  // For 2024-05-01T14:30:05-0130, Z is -(3600 + 1800) = -5400, and U counts to 16:00:05 UTC, the
  // local time less the offset, which is 1714579205.
  for (const Case& c : cases)
    EXPECT_EQ(Text(Apply("date", c.input, Value(c.format))), c.expected) << c.format;
  // One day to four days and an hour spans three days and an hour, printed as two units.
  EXPECT_EQ(Text(Apply("timesince", Value(86400), Value(86400 * 4 + 3600))),
            "3\xC2\xA0"
            "days, 1\xC2\xA0hour");
  EXPECT_EQ(Text(Apply("timesince", Value(0), Value(86400))), "");  // 0 is empty, as in Django
  // Unlike date, which prints nothing for a value it cannot read, timesince fails.
  EXPECT_EQ(Text(Apply("timesince", Value("x"))), "ERROR filter:timesince");
}

// float accepts surrounding spaces, exponents, booleans and null; integer truncates toward zero,
// also for text with a fraction, and fails on 1e300.
TEST(FilterValues, Conversions) {
  struct Case {
    const char* filter;
    Value input;
    const char* expected;
  };
  const Case cases[] = {
      {"float", Value("3.5"), "3.5"},
      {"float", Value(" 2e3 "), "2000"},
      {"float", Value(true), "1"},
      {"float", Value(), "0"},
      {"float", Value("x"), "ERROR filter:float"},
      {"float", Value(List{}), "ERROR filter:float"},
      {"integer", Value(3.9), "3"},
      {"integer", Value(-3.9), "-3"},
      {"integer", Value("42"), "42"},
      {"integer", Value("-2.5"), "-2"},
      {"integer", Value(), "0"},
      {"integer", Value(1e300), "ERROR filter:integer"},
      {"integer", Value("4x"), "ERROR filter:integer"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Text(Apply(c.filter, c.input)), c.expected) << c.filter << " " << c.input.ToString();
  EXPECT_TRUE(Apply("integer", Value("7")).value().IsInt());
  EXPECT_TRUE(Apply("float", Value(7)).value().IsDouble());
}

TEST(FilterValues, DeepAndHugeValuesAreBounded) {
  List deep;
  // Each pass nests the previous list as the second item, so the innermost list lies 1000 levels
  // down.
  for (int i = 0; i < 1000; ++i) deep = List{Value("x"), Value(std::move(deep))};
  // unordered_list and json_script refuse this depth while pprint succeeds; ljust and floatformat
  // refuse huge widths, while stringformat cuts its output to 100000 bytes.
  EXPECT_EQ(Text(Apply("unordered_list", Value(deep))), "ERROR filter:unordered_list");
  EXPECT_EQ(Text(Apply("json_script", Value(deep), Value("d"))), "ERROR filter:json_script");
  EXPECT_TRUE(Apply("pprint", Value(deep)).ok());
  EXPECT_EQ(Text(Apply("ljust", Value("a"), Value(2000000000))), "ERROR filter:ljust");
  EXPECT_EQ(Text(Apply("floatformat", Value(1.5), Value(100000))), "ERROR filter:floatformat");
  EXPECT_EQ(Text(Apply("stringformat", Value(1), Value("999999999d"))).size(), 100000u);
}

TEST(FilterValues, DoublesPrintAsPythonFloatsWithoutFraction) {
  const std::pair<double, const char*> cases[] = {{1000000, "1000000"},
                                                  {0.0001, "0.0001"},
                                                  {1e-5, "1e-05"},
                                                  {1e16, "1e+16"},
                                                  {123456789.125, "123456789.125"},
                                                  {-2.5, "-2.5"},
                                                  {0.1 + 0.2, "0.30000000000000004"}};
  // Whole numbers lose the fraction, 1e-5 and 1e16 take exponent form with two exponent digits
  // while 0.0001 and 1000000 do not, and 0.1 + 0.2 shows the shortest digits that read back as the
  // same double.
  for (const auto& [d, text] : cases) EXPECT_EQ(FormatDouble(d), text);
}

}  // namespace
}  // namespace tmpl::filters::testing
