#include "config/yaml_decode.h"

#include <gtest/gtest.h>

namespace quorvel::config {
namespace {

using helper::List;
using helper::MapString;
using helper::Value;

PathConfig Decode(const char* yaml) {
  PathConfig c;
  auto err = DecodePathConfig(yaml, c);
  EXPECT_FALSE(err) << yaml << ": " << *err;
  return c;
}

TEST(YamlDecodeTest, DataScalarsResolveAsYaml11) {
  struct Case {
    const char* yaml;
    Value want;
  };
  const Case cases[] = {
      {"Data: {a: 1, b: [x, {c: yes}], 3: ~}",
       Value(MapString{
           {"a", 1}, {"b", Value(List{"x", Value(MapString{{"c", true}})})}, {"3", "<nil>"}})},
      {"Data: {on: 1}", Value(MapString{{"true", 1}})},
      {"Data: {y: 2, N: 3}", Value(MapString{{"true", 2}, {"false", 3}})},
      {"Data: {a: 010, b: 0x1f, c: 1_000, d: -7, e: 0b101}",
       Value(MapString{{"a", 8}, {"b", 31}, {"c", 1000}, {"d", -7}, {"e", 5}})},
      {"Data: {a: 1.5, b: .5, c: 1e3, d: 2.}",
       Value(MapString{{"a", 1.5}, {"b", 0.5}, {"c", 1000.0}, {"d", 2.0}})},
      {"Data: {a: 'yes', b: \"1\", c: 2021-01-02, d: No}",
       Value(MapString{{"a", "yes"}, {"b", "1"}, {"c", "2021-01-02"}, {"d", false}})},
      {"Data: {big: 18446744073709551615}", Value(MapString{{"big", "18446744073709551615"}})},
      {"Data: {1.5: a, ~: b}", Value(MapString{{"1.5", "a"}, {"<nil>", "b"}})},
  };
  for (const auto& c : cases) {
    PathConfig p = Decode(c.yaml);
    ASSERT_TRUE(p.Data) << c.yaml;
    EXPECT_EQ(Value(p.Data), c.want) << c.yaml << " gave " << Value(p.Data).ToString();
  }
}

TEST(YamlDecodeTest, RecordFields) {
  PathConfig p = Decode(
      "Template: 123\n"
      "template: ignored\n"
      "Unknown: {deep: [1]}\n"
      "This: {Navname: yes, GoTo: /de, Data: {a: 1}}\n"
      "Index: {InputFile: index.md}\n"
      "Markdown: {ChromaRenderer: on, ChromaStyle: monokai}\n"
      "Imaging: {Width: 0x10, Quality: 80, Process: fill}\n"
      "Collections:\n"
      "  - Name: news\n"
      "    URL: http://x/{{ a }}\n"
      "    NavTemplate: {GoTo: '{{ .id }}', Hidden: true}\n");
  EXPECT_EQ(p.Template, "123");
  EXPECT_EQ(p.This.Navname, "yes");
  EXPECT_EQ(p.This.GoTo, "/de");
  EXPECT_EQ(Value(p.This.Data), Value(MapString{{"a", 1}}));
  ASSERT_TRUE(p.Index);
  EXPECT_EQ(p.Index->InputFile, "index.md");
  EXPECT_FALSE(p.Index->OutputFile);
  ASSERT_TRUE(p.Markdown);
  EXPECT_EQ(p.Markdown->ChromaRenderer, true);
  ASSERT_TRUE(p.Imaging);
  EXPECT_EQ(p.Imaging->Width, 16);
  EXPECT_EQ(p.Imaging->Quality, 80);
  EXPECT_FALSE(p.Meta);
  ASSERT_EQ(p.Collections.size(), 1u);
  EXPECT_EQ(p.Collections[0].Name, "news");
  ASSERT_TRUE(p.Collections[0].NavTemplate);
  EXPECT_TRUE(p.Collections[0].NavTemplate->Hidden);
}

TEST(YamlDecodeTest, PresentEmptyAndAbsentText) {
  EXPECT_EQ(Decode("Template: \"\"").Template, std::optional<std::string>(""));
  EXPECT_FALSE(Decode("Template:").Template);
  EXPECT_FALSE(Decode("Data:").Data);
  EXPECT_FALSE(Decode("").Template);
  EXPECT_FALSE(Decode("# only a comment\n").Template);
}

TEST(YamlDecodeTest, InvalidDocuments) {
  const char* cases[] = {
      "Data: 5",
      "Data: [1, 2]",
      "Imaging: {Width: wide}",
      "Template: {a: 1}",
      "- a\n- b\n",
      "just text",
      "Index: [a]",
      "Markdown: {ChromaRenderer: maybe}",
      "Markdown: {ChromaRenderer: 'true'}",
      "Collections: {Name: x}",
      "a: [unclosed",
  };
  for (const char* yaml : cases) {
    PathConfig c;
    auto err = DecodePathConfig(yaml, c);
    EXPECT_TRUE(err) << yaml;
    if (err) EXPECT_NE(err->find("line"), std::string::npos) << yaml << ": " << *err;
  }
}

TEST(YamlDecodeTest, GlobalConfig) {
  GlobalConfig g;
  auto err = DecodeGlobalConfig(
      "Webserver: {Type: apache}\n"
      "Assets: {Action: copy, FromPath: assets, ToPath: static, Compress: yes,\n"
      "         FixTemplate: {Find: 'x(.*)', Replace: $1}}\n"
      "OtherFiles: {Action: copy}\n"
      "Compress: {GZIP: true, Brotli: off, Extensions: {.html: text/html, .css: text/css}}\n"
      "directories: {input: /a, output: /b}\n",
      g);
  ASSERT_FALSE(err) << *err;
  EXPECT_EQ(g.Webserver.Type, "apache");
  EXPECT_TRUE(g.Assets.Compress);
  EXPECT_EQ(g.Assets.FixTemplate.Replace, "$1");
  EXPECT_EQ(g.OtherFiles.Action, "copy");
  EXPECT_TRUE(g.Compress.GZIP);
  EXPECT_FALSE(g.Compress.Brotli);
  EXPECT_EQ(g.Compress.Extensions.at(".html"), "text/html");
  EXPECT_EQ(g.Directories.Output, "/b");
}

}  // namespace
}  // namespace quorvel::config
