#include "helper/merge.h"

#include <gtest/gtest.h>

namespace quorvel::helper {
namespace {

MapPtr M(MapString m) {
  return std::make_shared<const MapString>(std::move(m));
}

TEST(MergeMapTest, Table) {
  struct Case {
    const char* name;
    MapPtr dst, src;
    Value want;
  };
  const Case cases[] = {
      {"nested maps merge", M({{"a", Value(MapString{{"x", 1}})}}),
       M({{"a", Value(MapString{{"y", 2}})}, {"b", 3}}),
       Value(MapString{{"a", Value(MapString{{"x", 1}, {"y", 2}})}, {"b", 3}})},
      {"empty text replaced", M({{"a", ""}}), M({{"a", "p"}}), Value(MapString{{"a", "p"}})},
      {"false replaced", M({{"a", false}}), M({{"a", true}}), Value(MapString{{"a", true}})},
      {"zero replaced", M({{"a", 0}}), M({{"a", 5}}), Value(MapString{{"a", 5}})},
      {"list stays", M({{"a", Value(List{1})}}), M({{"a", Value(List{2, 3})}}),
       Value(MapString{{"a", Value(List{1})}})},
      {"empty list replaced", M({{"a", Value(List{})}}), M({{"a", Value(List{2})}}),
       Value(MapString{{"a", Value(List{2})}})},
      {"text over map stays", M({{"a", "x"}}), M({{"a", Value(MapString{{"k", 1}})}}),
       Value(MapString{{"a", "x"}})},
      {"map over text stays", M({{"a", Value(MapString{{"k", 1}})}}), M({{"a", "x"}}),
       Value(MapString{{"a", Value(MapString{{"k", 1}})}})},
      {"null never replaces", M({{"a", 1}}), M({{"a", Value()}, {"b", Value()}}),
       Value(MapString{{"a", 1}})},
      {"absent target", nullptr, M({{"b", 3}}), Value(MapString{{"b", 3}})},
      {"absent target, empty source", nullptr, M({}), Value(MapString{})},
      {"absent source", M({{"a", 1}}), nullptr, Value(MapString{{"a", 1}})},
  };
  for (const auto& c : cases) {
    MapPtr dst = c.dst;
    MergeMap(dst, c.src);
    EXPECT_EQ(Value(dst), c.want) << c.name;
  }
}

TEST(MergeMapTest, SourceNeverChanges) {
  MapPtr src = M({{"a", Value(MapString{{"y", 2}})}});
  MapPtr dst = M({{"a", Value(MapString{{"x", 1}})}});
  MergeMap(dst, src);
  EXPECT_EQ(Value(src), Value(MapString{{"a", Value(MapString{{"y", 2}})}}));
}

TEST(MergeOptionalTest, Rules) {
  std::optional<std::string> absent, empty = "", set = "x";
  auto merged = [](std::optional<std::string> d, std::optional<std::string> s) {
    MergeOptional(d, s);
    return d;
  };
  EXPECT_EQ(merged(absent, set), set);
  EXPECT_EQ(merged(absent, absent), absent);
  EXPECT_EQ(merged(absent, empty), empty);
  EXPECT_EQ(merged(empty, set), set);
  EXPECT_EQ(merged(empty, absent), empty);
  EXPECT_EQ(merged(set, std::optional<std::string>("y")), set);
}

}  // namespace
}  // namespace quorvel::helper
