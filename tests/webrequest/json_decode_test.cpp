/*
 * Tests DecodeDocument on its own, without a server: which top-level shapes it accepts, how JSON
 * values become tmpl::Value, and which bodies it refuses. Accepted shapes are an object, null, or
 * an array whose elements are objects or null; a null becomes an empty map. The Decode helper
 * removes the memory bound, so only shape and syntax decide. It also checks that each refusal
 * reports "invalid type".
 */
#include "webrequest/json_decode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace quorvel::webrequest {
namespace {

using tmpl::Value;

// The document without a memory bound, or nothing when it is refused.
std::optional<Value> Decode(const std::string& body) {
  // INT64_MAX as the bound means the decoded-size limit never applies in this file.
  auto r = DecodeDocument(body, INT64_MAX);
  if (!r) {
    // Because this EXPECT sits in the helper, every refused case below must give exactly "invalid
    // type", including syntax errors and deep nesting.
    EXPECT_EQ(r.error().message, "invalid type");
    return std::nullopt;
  }
  return std::move(r).value();
}

TEST(DecodeDocument, ShapesOfTheDocument) {
  // "a" appears twice; the expected 3.0 is the second value.
  auto obj = Decode(R"({"a": 1, "b": [true, null, "x"], "c": {"d": 2.5}, "a": 3})");
  ASSERT_TRUE(obj);
  ASSERT_TRUE(obj->IsMap());
  // Every number is a double, also integral ones; a repeated name keeps the last value.
  EXPECT_TRUE(obj->Find("a")->IsDouble());
  EXPECT_EQ(obj->Find("a")->AsDouble(), 3.0);
  const auto& b = obj->Find("b")->AsList();
  ASSERT_EQ(b.size(), 3u);
  EXPECT_TRUE(b[0].AsBool());
  EXPECT_TRUE(b[1].IsNull());
  EXPECT_EQ(b[2].AsString(), "x");
  EXPECT_EQ(obj->Find("c")->Find("d")->AsDouble(), 2.5);

  auto list = Decode(R"([{"n": "a"}, null, {"n": 1}])");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->AsList().size(), 3u);
  EXPECT_TRUE(list->AsList()[1].IsMap());  // a null element is an empty object
  EXPECT_TRUE(list->AsList()[1].AsMap().empty());
  EXPECT_EQ(list->AsList()[2].Find("n")->AsDouble(), 1.0);

  EXPECT_TRUE(Decode("[]")->AsList().empty());
  EXPECT_TRUE(Decode("{}")->AsMap().empty());
  // A bare null document decodes to an empty map, like a null element inside a list.
  EXPECT_TRUE(Decode("null")->AsMap().empty());
}

TEST(DecodeDocument, NumbersBeyondTheIntegers) {
  // 18446744073709551615 is above the int64 range and -9223372036854775808 is its lowest value.
  // Each is compared with the same literal written as a double, so the check is that the decoder
  // rounds to the nearest double instead of failing.
  auto doc = Decode(R"({"big": 18446744073709551615, "neg": -9223372036854775808,
                                "frac": 1e-300})");
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->Find("big")->AsDouble(), 18446744073709551615.0);
  EXPECT_EQ(doc->Find("neg")->AsDouble(), -9223372036854775808.0);
  EXPECT_EQ(doc->Find("frac")->AsDouble(), 1e-300);
}

TEST(DecodeDocument, RefusesWhatIsNoObjectOrArrayOfObjects) {
  // 100,000 levels of nesting, at the top and inside an object, must be refused instead of
  // decoded.
  const std::string deep_array = std::string(100000, '[') + std::string(100000, ']');
  const std::string deep_object =
      "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
  const std::string cases[] = {
      "42",
      "\"text\"",
      "true",
      "[1]",
      "[{}, 2]",
      "[[]]",
      "",
      "{\"a\": ",               // truncated
      "{\"a\": 1} x",           // trailing garbage
      "{\"a\": \"\xff\xfe\"}",  // invalid UTF-8
      "{\"a\": 1e400}",         // out of the double range
      "<html>not found</html>",
      deep_array,
      deep_object,
  };
  for (const auto& body : cases) {
    // substr keeps the failure output short for the 200,000-character bodies.
    EXPECT_FALSE(Decode(body)) << body.substr(0, 60);
  }
}

}  // namespace
}  // namespace quorvel::webrequest
