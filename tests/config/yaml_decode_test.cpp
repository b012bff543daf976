/*
 * Checks how DecodePathConfig and DecodeGlobalConfig turn YAML text into config records. Scalars
 * in Data resolve by YAML 1.1 rules, while record fields keep the kind their field asks for.
 * Errors carry a line and column, both in the message and in the status fields. Depth, control
 * characters and alias expansion are bounded. Keys that differ from known ones only in letter case
 * are reported through an optional list and otherwise ignored.
 */
#include "config/yaml_decode.h"
#include "tests/support/status_text.h"

#include <gtest/gtest.h>

namespace quorvel::config {
namespace {

using testing::ErrorOf;

// Shows the offending YAML next to the error, so a failing table row can be told apart.
PathConfig Decode(const char* yaml) {
  PathConfig c;
  auto err = ErrorOf(DecodePathConfig(yaml, c));
  EXPECT_FALSE(err) << yaml << ": " << *err;
  return c;
}

TEST(YamlDecodeTest, DataScalarsResolveAsYaml11) {
  struct Case {
    const char* yaml;
    Value want;
  };
  // yes, on, y and N resolve to booleans, even as keys, where they then become the text "true" or
  // "false". 010 is octal 8, 0x1f is 31, 1_000 is 1000 and 0b101 is 5. Quoted scalars and dates
  // stay text, as does an integer too large for 64 bits. Non-text keys become their text form.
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
  // Template 123 stays the text "123" because the field is text. The lowercase template and
  // Unknown keys are dropped, Width 0x10 becomes 16 and ChromaRenderer on becomes true.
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
  // Quoted empty text is present but empty; a bare key, an empty document or a comment alone leave
  // the field absent.
  EXPECT_EQ(Decode("Template: \"\"").Template, std::optional<std::string>(""));
  EXPECT_FALSE(Decode("Template:").Template);
  EXPECT_FALSE(Decode("Data:").Data);
  EXPECT_FALSE(Decode("").Template);
  EXPECT_FALSE(Decode("# only a comment\n").Template);
}

TEST(YamlDecodeTest, InvalidDocuments) {
  // Values of the wrong kind for their field, a root that is not a mapping, and broken syntax all
  // fail. A quoted 'true' is rejected for a boolean field, and every one of these messages
  // mentions a line.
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
    auto err = ErrorOf(DecodePathConfig(yaml, c));
    EXPECT_TRUE(err) << yaml;
    if (err) {
      EXPECT_NE(err->find("line"), std::string::npos) << yaml << ": " << *err;
    }
  }
}

// Nested aliases: `levels` lists of nine, each of nine aliases of the one before.
std::string AliasLevels(int levels) {
  std::string yaml = "Data:\n  l0: &l0 [x, x, x, x, x, x, x, x, x]\n";
  for (int i = 1; i <= levels; ++i) {
    std::string prev = "*l" + std::to_string(i - 1);
    yaml += "  l" + std::to_string(i) + ": &l" + std::to_string(i) + " [" + prev;
    for (int k = 1; k < 9; ++k) yaml += ", " + prev;
    yaml += "]\n";
  }
  return yaml;
}

// Each error names its place; none crashes, hangs or fills the memory.
TEST(YamlDecodeTest, HostileDocuments) {
  // One anchored collection with a 65,536-character name, aliased 1,101 times in the list.
  std::string big_collection = "c: &c {Name: " + std::string(1 << 16, 'n') + "}\nCollections: [*c";
  for (int i = 0; i < 1100; ++i) big_collection += ", *c";
  big_collection += "]\n";
  const struct {
    std::string yaml;
    std::string error;
  } cases[] = {
      {"a: " + std::string(3000, '[') + std::string(3000, ']'), "nested too deeply"},
      {"Data:\n" +
           [] {
             std::string deep;
             for (int i = 0; i < 3000; ++i) deep += std::string(i + 2, ' ') + "a:\n";
             return deep;
           }(),
       "nested too deeply"},
      {std::string("a: 1\nb: 2\n\0c: 3\n", 15), "line 3, column 1: control character U+0000"},
      {std::string("\0a: 1\n", 6), "line 1, column 1: control character U+0000"},
      {"a: 1\nb: 'x\x04y'\n", "line 2, column 6: control character U+0004"},
      {AliasLevels(7), "line 2, column 18: too many alias expansions (more than 2000000 nodes)"},
      {"Data:\n  k: &k [" + std::string(100, 'x') + "]\n  m: {? [*k, *k] : 1}\n" +
           [] {
             std::string keys;
             for (int i = 0; i < 20000; ++i) keys += "  ? [*k, " + std::to_string(i) + "] : 1\n";
             return "  n:\n" + keys;
           }(),
       "too many alias expansions"},
      {big_collection, "line 1, column 14: too many alias expansions"},
  };
  for (const auto& c : cases) {
    PathConfig p;
    auto err = ErrorOf(DecodePathConfig(c.yaml, p));
    ASSERT_TRUE(err) << c.yaml.substr(0, 60);
    EXPECT_NE(err->find(c.error), std::string::npos) << *err;
  }
  // Below the bound, aliases expand as they always did.
  PathConfig p = Decode(AliasLevels(4).c_str());
  EXPECT_EQ(p.Data->at("l4").AsList().size(), 9u);
}

TEST(YamlDecodeTest, GlobalConfig) {
  GlobalConfig g;
  // Here the lowercase directories key still sets Directories.Output. Compress yes and GZIP true
  // become true, Brotli off becomes false, and Replace $1 stays text.
  auto err = ErrorOf(DecodeGlobalConfig(
      "Webserver: {Type: apache}\n"
      "Assets: {Action: copy, FromPath: assets, ToPath: static, Compress: yes,\n"
      "         FixTemplate: {Find: 'x(.*)', Replace: $1}}\n"
      "OtherFiles: {Action: copy}\n"
      "Compress: {GZIP: true, Brotli: off, Extensions: {.html: text/html, .css: text/css}}\n"
      "directories: {input: /a, output: /b}\n",
      g));
  ASSERT_FALSE(err) << *err;
  EXPECT_EQ(g.Webserver.Type, "apache");
  EXPECT_TRUE(g.Assets.Compress);
  EXPECT_EQ(g.Assets.FixTemplate.Replace, "$1");
  EXPECT_EQ(g.OtherFiles.Action, "copy");
  EXPECT_TRUE(g.Compress.GZIP);
  EXPECT_FALSE(g.Compress.Brotli);
  EXPECT_EQ(g.Compress.Extensions.at(".html"), "text/html");
  EXPECT_EQ(g.Directories.Output, "/b");

  // A key that is no text is blamed as the key, not its value.
  auto key_err = ErrorOf(DecodeGlobalConfig("Compress: {Extensions: {.a: x, [a]: x}}", g));
  ASSERT_TRUE(key_err);
  // Column 32 is where the [a] key starts, not its value x.
  EXPECT_EQ(*key_err, "line 1, column 32: cannot decode a sequence into an extension (Extensions)");
}

// The place an error names is in its fields too: the parser's, the decoder's, the document's.
TEST(YamlDecodeTest, ErrorsCarryTheirPlace) {
  const struct {
    std::string yaml;
    int line, column;
  } cases[] = {
      {"a: 1\nb: [x\n", 3, 1},
      {"Meta:\n  Title: [x]\n", 2, 10},
      {"- a\n", 1, 1},
  };
  for (const auto& c : cases) {
    PathConfig p;
    helper::Status status = DecodePathConfig(c.yaml, p);
    ASSERT_FALSE(status) << c.yaml;
    EXPECT_EQ(std::pair(status.error().line, status.error().column), std::pair(c.line, c.column))
        << status.error().message;
  }
}

}  // namespace
}  // namespace quorvel::config

namespace quorvel::config {
namespace {

// Keys that differ from known ones only in letter case are named, with the record path and
// position; the value stays ignored; free keys (Data, Extensions) and exact keys are not.
TEST(YamlDecodeTest, NearMissKeys) {
  // Meta's lowercase title and the lowercase meta key are ignored, so Title U wins. Keys inside
  // Data are free and are not reported, and unknown is not near any known key.
  PathConfig c;
  std::vector<NearMissKey> misses;
  ASSERT_TRUE(
      DecodePathConfig("template: x.html\n"
                       "Meta: {title: T, Title: U}\n"
                       "meta: {}\n"
                       "Data: {template: free, Meta: {title: free}}\n"
                       "Collections: [{name: c}]\n"
                       "Markdown: {chromarenderer: true}\n"
                       "unknown: 1\n",
                       c, &misses));
  EXPECT_FALSE(c.Template);
  ASSERT_TRUE(c.Meta);
  EXPECT_EQ(c.Meta->Title, "U");
  std::vector<std::string> keys;
  for (const auto& m : misses) keys.push_back(m.Key + "->" + m.Known + " at " + m.Where);
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "template->Template at line 1, column 1",
                      "meta->Meta at line 3, column 1",
                      "Meta.title->Meta.Title at line 2, column 8",
                      "Markdown.chromarenderer->Markdown.ChromaRenderer at line 6, column 12",
                      "Collections.name->Collections.Name at line 5, column 16",
                  }));
  EXPECT_EQ(misses[0].Message("site/content/config.yml"),
            "key 'template' in 'site/content/config.yml' (line 1, column 1) is ignored: keys are "
            "case-sensitive, the known key is 'Template'");

  GlobalConfig g;
  misses.clear();
  // Only the top-level compress is reported; .HTML sits inside the free Extensions map.
  ASSERT_TRUE(DecodeGlobalConfig("compress: {Extensions: {.HTML: text/html}}\n", g, &misses));
  ASSERT_EQ(misses.size(), 1u);
  EXPECT_EQ(misses[0].Known, "Compress");
}

}  // namespace
}  // namespace quorvel::config
