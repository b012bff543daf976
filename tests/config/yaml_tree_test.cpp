// Document shapes that depend on how the parsed tree is built: aliases, duplicate keys,
// keys that are collections, tags, several documents. Expectations are what decoding
// through the library's own node type gave.
#include "config/yaml_tree.h"

#include <gtest/gtest.h>
#include <yaml-cpp/exceptions.h>

#include "config/yaml_decode.h"
#include "tests/support/status_text.h"

namespace quorvel::config {
namespace {

using testing::ErrorOf;

TEST(YamlTreeTest, DataShapes) {
  struct Case {
    const char* yaml;
    Value want;
  };
  const Case cases[] = {
      // An alias decodes like a copy of the node it names, also a shared one.
      {"Data: {a: &x [1, {b: 2}], c: *x}",
       Value(MapString{{"a", Value(List{1, Value(MapString{{"b", 2}})})},
                       {"c", Value(List{1, Value(MapString{{"b", 2}})})}})},
      // The later of two equal keys wins in Data.
      {"Data: {a: 1, a: 2, 'a': 3}", Value(MapString{{"a", 3}})},
      // Keys that are collections are written by the emitter: flow form unless written as
      // a block, shared nodes as anchors.
      {"Data:\n  ? [a, {b: c}]\n  : 1\n  ? &k [x, *k]\n  : 2\n  ? - y\n  : 3\n",
       Value(MapString{{"[a, {b: c}]", 1}, {"&1 [x, *1]", 2}, {"- y", 3}})},
      {"Data: {? {a: &y b} : *y}", Value(MapString{{"{a: b}", "b"}})},
      // A str tag keeps the text; other tags resolve as plain scalars.
      {"Data: {a: !!str 12, b: !!int 3, c: !foo yes, d: ! 5}",
       Value(MapString{{"a", "12"}, {"b", 3}, {"c", true}, {"d", "5"}})},
      {"Data: {a: ~, b: null, c: '~', d: }",
       Value(MapString{{"a", "<nil>"}, {"b", "<nil>"}, {"c", "~"}, {"d", "<nil>"}})},
  };
  for (const auto& c : cases) {
    PathConfig p;
    auto err = ErrorOf(DecodePathConfig(c.yaml, p));
    ASSERT_FALSE(err) << c.yaml << ": " << *err;
    ASSERT_TRUE(p.Data) << c.yaml;
    EXPECT_EQ(Value(p.Data), c.want) << c.yaml << " gave " << Value(p.Data).ToString();
  }
}

TEST(YamlTreeTest, RecordShapes) {
  // A record field takes the first of two equal keys; only the first document is read.
  const char* kDoc =
      "Template: first\nTemplate: second\nMeta: &m {Title: t}\n"
      "Index: {InputFile: ~, OutputFile: '~'}\n---\nTemplate: [never read\n";
  PathConfig p;
  auto err = ErrorOf(DecodePathConfig(kDoc, p));
  ASSERT_FALSE(err) << *err;
  EXPECT_EQ(p.Template, "first");
  ASSERT_TRUE(p.Meta);
  EXPECT_EQ(p.Meta->Title, "t");
  ASSERT_TRUE(p.Index);
  EXPECT_FALSE(p.Index->InputFile);
  EXPECT_EQ(p.Index->OutputFile, "~");

  struct Case {
    std::string yaml;
    std::string error;
  };
  const Case cases[] = {
      // The position of an alias is that of the node it names.
      {"Template: x\nMeta: &m {Title: t}\nThis: {Navname: *m}\n",
       "line 2, column 7: cannot decode a mapping into a text (Navname)"},
      {"Filename: {Strip: *t}\n",
       "yaml-cpp: error at line 1, column 19: the referenced anchor is "
       "not defined"},
  };
  for (const auto& c : cases) {
    PathConfig q;
    err = ErrorOf(DecodePathConfig(c.yaml, q));
    ASSERT_TRUE(err) << c.yaml;
    EXPECT_EQ(*err, c.error);
  }
}

// An alias inside the node it names makes a cyclic document: Data cannot hold it, and
// decoding must end with an error instead of recursing without end.
TEST(YamlTreeTest, CyclicAliasInDataIsAnError) {
  const char* cases[] = {
      "Data: &a {x: *a}",
      "Data:\n  list: &l [1, [2, *l]]\n",
      "This:\n  Data: {k: &m {v: [*m]}}\n",
  };
  for (const char* yaml : cases) {
    PathConfig p;
    auto err = ErrorOf(DecodePathConfig(yaml, p));
    ASSERT_TRUE(err) << yaml;
    EXPECT_NE(err->find("contains itself through an alias"), std::string::npos) << *err;
    EXPECT_NE(err->find("line "), std::string::npos) << *err;
  }
  // Outside Data the cycle is never followed; as a key it is written with an anchor.
  PathConfig p;
  auto err = ErrorOf(DecodePathConfig("Unknown: &u [*u]\nData: {? &k [*k] : 1}\n", p));
  ASSERT_FALSE(err) << *err;
  EXPECT_EQ(Value(p.Data), Value(MapString{{"&1 [*1]", 1}}));
}

TEST(YamlTreeTest, TreeOfADocument) {
  const YamlDoc doc = YamlDoc::Parse("a: &x [1, ~]\nb: *x\n");
  const YamlNode root = doc.Root();
  ASSERT_TRUE(root.IsMap());
  std::vector<YamlNode> values;
  for (auto [key, value] : root.Entries()) values.push_back(value);
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0], values[1]);  // the alias is the same node
  EXPECT_EQ(values[1].Mark().line, 0);
  EXPECT_EQ(values[1].Mark().column, 3);
  std::vector<std::string> items;
  for (YamlNode item : values[0].Items()) items.push_back(item.IsNull() ? "null" : item.Scalar());
  EXPECT_EQ(items, (std::vector<std::string>{"1", "null"}));
  EXPECT_TRUE(YamlDoc::Parse("").Root().IsNull());
  EXPECT_TRUE(YamlDoc::Parse("# only a comment\n").Root().IsNull());
  EXPECT_THROW(YamlDoc::Parse("a: [1\n"), YAML::Exception);
}

}  // namespace
}  // namespace quorvel::config
