// The program's filters as templates use them: registered under their names, with their
// parameters, escaping and errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "config/global_config.h"
#include "filter/filters.h"
#include "render/site.h"
#include "tests/support/temp_dir.h"
#include "tmpl/template.h"

namespace quorvel::filter {
namespace {

using tmpl::Value;

// The site of the tests, with the program's filters.
render::Site& TestSite() {
  // The site is built once per process and never freed, so every test in this file shares one
  // engine with the builtins registered. A failed registration is reported, but the site is still
  // returned.
  static render::Site* site = [] {
    auto* s = new render::Site(config::GlobalConfig{});
    EXPECT_TRUE(RegisterBuiltins(s->engine.filters()));
    return s;
  }();
  return *site;
}

// The output, or "ERROR: " and the engine's error text; rendered as the page of `page`.
std::string Render(const std::string& text, const tmpl::Map& context = {},
                   tree::TreeNode* page = nullptr) {
  // Parse errors and execution errors both come back as text that starts with "ERROR: ". A case
  // can therefore expect either the output or the exact error message in a single string
  // comparison.
  auto t = TestSite().engine.ParseString(text, "t.html");
  if (!t) return "ERROR: " + t.error().message;
  // The scope ties the context and the optional page to the shared site. Page-dependent filters
  // such as relative_path reach the page through it.
  const render::PageScope scope(TestSite(), context, page);
  auto out = tmpl::Execute(*t.value(), context, &scope);
  return out ? out.value() : "ERROR: " + out.error().message;
}

// One template and the whole text it must render to, or the whole error text.
struct Case {
  std::string tmpl;
  std::string want;
};

// Every case is rendered with the same context and page. The template text is added to a failure
// so the failing case can be found.
void Check(const std::vector<Case>& cases, const tmpl::Map& context,
           tree::TreeNode* page = nullptr) {
  for (const Case& c : cases) EXPECT_EQ(Render(c.tmpl, context, page), c.want) << c.tmpl;
}

TEST(JSONFilter, ParametersAndEscapes) {
  tmpl::Map ctx;
  // Keys are inserted as b then a, so the expected output starting with "a" shows sorting. The
  // "<&>" inside the map checks escaping of nested strings.
  ctx["m"] = Value(tmpl::Map{{"b", Value(tmpl::List{Value(1), Value(2.5)})}, {"a", Value("<&>")}});
  ctx["l"] = Value(tmpl::List{Value(1), Value(true)});
  ctx["sep"] = Value("\u2028\u2029");
  // Pretty output puts one element per line, indented by four spaces.
  const std::string pretty = "[\n    1,\n    true\n]";
  Check(
      {
          // Keys sorted, markup characters escaped, the result not escaped a second time.
          {"{{ m|json }}", R"({"a":"\u003c\u0026\u003e","b":[1,2.5]})"},
          {"{{ sep|json }}", R"("\u2028\u2029")"},
          {"{{ nothing|json }}", "null"},
          {"{{ l|json:\"pretty\" }}", pretty},
          {"{{ l|json:\"x,pretty\" }}", pretty},
          // Only the exact word counts; others are ignored without an error.
          {"{{ l|json:\"Pretty\" }}", "[1,true]"},
          {"{{ l|json:\"x, pretty\" }}", "[1,true]"},
          {"{{ l|json:\"\" }}", "[1,true]"},
      },
      ctx);
}

TEST(JSONFilter, ValuesWithoutJSON) {
  tmpl::Map ctx;
  ctx["fn"] =
      Value(tmpl::Function([](std::span<const Value>) -> tmpl::Result<Value> { return Value(1); }));
  // Neither a function nor NaN has a JSON form. Both must fail with an error placed at column 4,
  // just after "{{ ".
  ctx["nan"] = Value(std::nan(""));
  for (const char* name : {"fn", "nan"}) {
    std::string out = Render(std::string("{{ ") + name + "|json }}", ctx);
    EXPECT_TRUE(out.starts_with("ERROR: [Error (where: filter:json) in t.html | Line 1 Col 4"))
        << out;
  }
}

TEST(MarkdownFilter, Parameters) {
  tmpl::Map ctx;
  ctx["md"] = Value("*x*");
  const std::string plain = "<p><em>x</em></p>\n";
  const std::string at =
      "ERROR: [Error (where: filter:markdown) in t.html | Line 1 Col 4 near 'md'] ";
  Check(
      {
          {"{{ md|markdown }}", plain},
          {"{{ md|markdown:\"s=monokai\" }}", plain},
          {"{{ md|markdown:\"s=a,s=b\" }}", plain},
          {"{{ md|markdown:\"s=a=b\" }}", plain},
          {"{{ md|markdown:\"style=monokai\" }}", at + "unknown parameter 'style='"},
          {"{{ md|markdown:\"s\" }}", at + "invalid parameter: s"},
          {"{{ md|markdown:\"s=\" }}", at + "need a syntax sheme name for parameter 's='"},
          {"{{ md|markdown:\"s=monokai,\" }}", at + "invalid parameter: "},
          {"{{ md|markdown:\"x,s=\" }}", at + "invalid parameter: x"},
      },
      ctx);
  // With a style, code blocks are highlighted with inline styles.
  ctx["md"] = Value("```cpp\nint x;\n```\n");
  // Only the styled call may produce inline style attributes; the plain call must have none.
  EXPECT_NE(Render("{{ md|markdown:\"s=monokai\" }}", ctx).find("style="), std::string::npos);
  EXPECT_EQ(Render("{{ md|markdown }}", ctx).find("style="), std::string::npos);
}

TEST(RelativePathFilter, FromThePageDirectory) {
  tree::TreeNode root, deep;
  root.root = &root;
  deep.root = &root;
  // The output directory comes from the root's run. Both nodes point at the root, so the page
  // "out/a/b" sits two levels below it.
  root.Run().OutputDir = "out";
  root.OutputPath = "out";
  deep.OutputPath = "out/a/b";
  // From "out/a/b", "/img/x.png" climbs two levels to give "../../img/x.png". A relative input is
  // only cleaned. The result is HTML-escaped.
  const std::vector<Case> cases = {
      {"{{ \"/img/x.png\"|relative_path }}", "../../img/x.png"},
      {"{{ \"img//x.png\"|relative_path }}", "img/x.png"},
      {"{{ \"<x>\"|relative_path }}", "&lt;x&gt;"},
  };
  Check(cases, {}, &deep);
  // For the root page itself, and with no page at all, the path is returned unchanged.
  EXPECT_EQ(Render("{{ \"/img/x.png\"|relative_path }}", {}, &root), "/img/x.png");
  EXPECT_EQ(Render("{{ \"/img/x.png\"|relative_path }}"), "/img/x.png");  // no page
}

// The head of a PNG of `width` x `height`: all image_size reads of it.
std::string PngHead(std::uint32_t width, std::uint32_t height) {
  // The length argument is needed because the literal holds NUL bytes, which would otherwise end
  // the string early.
  std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  for (std::uint32_t v : {width, height}) {
    // Width and height follow as big-endian 32-bit values, most significant byte first. For
    // example, width 3 gives the bytes 00 00 00 03.
    for (int shift = 24; shift >= 0; shift -= 8) png += static_cast<char>((v >> shift) & 0xff);
  }
  return png + std::string("\x08\x02\0\0\0", 5);
}

// Sizes are kept per run: a later run in the process sees an image that changed meanwhile.
TEST(ImageSizeFilter, SizesAreKeptPerRun) {
  quorvel::testing::TempDir dir;
  // Each call rewrites the same file and builds a fresh Site, which stands for a new run. If the
  // second call answers 5x4, the first run's 3x2 was not reused.
  const auto size_in_a_new_run = [&](std::uint32_t width, std::uint32_t height) {
    dir.Write("content/p.png", PngHead(width, height));
    render::Site site{config::GlobalConfig{}};
    EXPECT_TRUE(RegisterBuiltins(site.engine.filters()));
    tree::TreeNode node;
    // image_size resolves "p.png" against the page's InputPath.
    node.InputPath = dir.path() + "/content";
    auto t = site.engine.ParseString(
        "{% with s=\"p.png\"|image_size %}{{ s.Width }}x{{ s.Height }}{% endwith %}", "t.html");
    const tmpl::Map context;
    const render::PageScope scope(site, context, &node);
    auto out = tmpl::Execute(*t.value(), context, &scope);
    // On failure the bare message is returned, without Render's "ERROR: " prefix.
    return out ? out.value() : out.error().message;
  };
  EXPECT_EQ(size_in_a_new_run(3, 2), "3x2");
  EXPECT_EQ(size_in_a_new_run(5, 4), "5x4");
}

TEST(DumpFilter, EscapedByTheEngine) {
  tmpl::Map ctx;
  ctx["l"] = Value(tmpl::List{Value("<a&b>"), Value(3)});
  std::string out = Render("{{ l|dump }}", ctx);
  // dump's text contains quoted strings, which the engine escapes on output. "(len=2)" reports the
  // list's length.
  EXPECT_NE(out.find("&quot;&lt;a&amp;b&gt;&quot;"), std::string::npos) << out;
  EXPECT_NE(out.find("(len=2)"), std::string::npos) << out;
}

}  // namespace
}  // namespace quorvel::filter
