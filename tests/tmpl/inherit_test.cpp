// Templates built from files: extends with block.super, include (with, only, if_exists,
// a name held in a variable, recursion), import of macros, and how the names resolve.
#include <gtest/gtest.h>

#include <vector>

#include "engine_test_util.h"

namespace tmpl::testing {
namespace {

// Paths are absolute, built from the source directory, so results do not depend on the working
// directory; Fixture("") ends in a slash and serves as the root below.
std::string Fixture(const std::string& name) {
  return std::string(QV_SOURCE_DIR) + "/tests/tmpl/fixtures/" + name;
}

// html holds raw markup so the tests can tell escaped from unescaped output.
Map Context() {
  Map m;
  m["name"] = Value("Ann");
  m["year"] = Value(2024);
  m["html"] = Value("<i>");
  return m;
}

// Each level extends its parent's title through block.super, and blocks a level leaves alone come
// from the level above.
TEST(Inherit, BlocksAlongTheExtendsChain) {
  EXPECT_EQ(RenderFile(Fixture("base.html"), Context()),
            "<title>Site</title>\n<p>base body</p>\n(c) 2024\n");
  EXPECT_EQ(RenderFile(Fixture("child.html"), Context()),
            "<title>Site - Child</title>\n<li>Ann*Ann*</li>inner-child\n(c) 2024\n");
  EXPECT_EQ(RenderFile(Fixture("grandchild.html"), Context()),
            "<title>Site - Child - Grand</title>\n<li>Ann*Ann*</li>[inner-child]\n(c) 2024\n");
}

TEST(Inherit, ParentNamedByAVariable) {
  // Resolved at each rendering, against the directory of the extending template.
  auto t = TestEngine().ParseFile(Fixture("dynamic_extends.html"));
  ASSERT_TRUE(t) << t.error().message;
  struct Case {
    Value layout;
    std::string want;
  };
  const std::string at = "ERROR: [Error (where: execution) in " + Fixture("dynamic_extends.html") +
                         " | Line 1 Col 12 near 'layout'] ";
  for (const Case& c : std::initializer_list<Case>{
           {Value("child.html"),
            "<title>Site - Child</title>\n<li>Ann*Ann*</li><inner-child>\n(c) 2024\n"},
           {Value("base.html"), "<title>Site</title>\n<p>base body</p>\n(c) 2024\n"},
           {Value(), at + "'extends' expects a template name, got null"},
           {Value("dynamic_extends.html"), at + "extends loop: '" +
                                               Fixture("dynamic_extends.html") + "' extends '" +
                                               Fixture("dynamic_extends.html") + "'"},
       }) {
    // Each case starts from a fresh context, so one case's layout cannot leak into the next, while
    // one parsed template meets every parent.
    Map ctx = Context();
    ctx["layout"] = c.layout;
    auto out = Execute(*t.value(), ctx);
    EXPECT_EQ(out ? out.value() : "ERROR: " + out.error().message, c.want) << c.layout.ToString();
  }
}

// The second render must show its own year, so nothing from the first run's values stays in the
// parsed template.
TEST(Inherit, ParsedOnceRenderedManyTimes) {
  auto t = TestEngine().ParseFile(Fixture("grandchild.html"));
  ASSERT_TRUE(t) << t.error().message;
  for (int year : {2001, 2002}) {
    Map ctx = Context();
    ctx["year"] = Value(year);
    auto out = Execute(*t.value(), ctx);
    ASSERT_TRUE(out);
    EXPECT_NE(out.value().find("(c) " + std::to_string(year)), std::string::npos);
  }
}

TEST(Inherit, Include) {
  EXPECT_EQ(RenderFile(Fixture("include_only.html"), Context()), "<li>L**</li>");
  EXPECT_EQ(RenderFile(Fixture("optional_include.html"), Context()), "ab");
  // autoescape off reaches into the included template.
  EXPECT_EQ(RenderFile(Fixture("autoescape_include.html"), Context()), "<i>&lt;i&gt;");
  Map ctx = Context();
  // The variable names the template to include, read relative to the including file's directory.
  ctx["which"] = Value("partials/note.html");
  EXPECT_EQ(RenderFile(Fixture("dynamic.html"), ctx), "[*Ann*]");
  // From a text, relative names count from the working directory; absolute ones stay.
  EXPECT_EQ(Render("{% include \"" + Fixture("partials/note.html") + "\" %}", Context()), "*Ann*");
}

TEST(Inherit, RecursiveIncludeForATree) {
  // Leaves get an empty children list and render without a nested ul.
  auto node = [](const char* name, List children) {
    Map m;
    m["name"] = Value(name);
    m["children"] = Value(std::move(children));
    return Value(std::move(m));
  };
  Map ctx;
  ctx["nodes"] =
      Value(List{node("a", {node("a1", {}), node("a2", {node("a2x", {})})}), node("b", {})});
  EXPECT_EQ(RenderFile(Fixture("tree.html"), ctx),
            "<ul><li>a<ul><li>a1</li><li>a2<ul><li>a2x</li></ul></li></ul></li><li>b</li></ul>");
}

TEST(Inherit, ImportedMacros) {
  EXPECT_EQ(RenderFile(Fixture("uses_macros.html")),
            "<a href=\"/a\">A</a><li><a href=\"/b\">link</a></li>");
}

// A loop found while parsing is reported in the file that closes it; a failed read or parse error
// points into the file where it happens, not its includer; a file never read gets no line.
TEST(Inherit, FailuresNameTheInnermostFile) {
  EXPECT_EQ(RenderFile(Fixture("loop_a.html")),
            "ERROR: [Error (where: parser) in " + Fixture("loop_b.html") +
                " | Line 1 Col 12 near '\"loop_a.html\"'] extends loop: '" +
                Fixture("loop_a.html") + "' is itself being parsed");
  EXPECT_EQ(RenderFile(Fixture("bad_include.html")),
            "ERROR: [Error (where: loader) in " + Fixture("bad_include.html") +
                " | Line 2 Col 14 near '\"missing.html\"'] cannot read template '" +
                Fixture("missing.html") + "': No such file or directory");
  EXPECT_EQ(
      RenderFile(Fixture("includes_broken.html")),
      "ERROR: [Error (where: parser) in " + Fixture("broken.html") +
          " | Line 2 Col 4 near 'if'] 'if' tag is not closed; expected 'elif', 'else', 'endif'");
  // Including itself without end is caught at render time by the nesting limit.
  EXPECT_TRUE(
      RenderFile(Fixture("self_include.html"))
          .starts_with("ERROR: [Error (where: execution) in " + Fixture("self_include.html")));
  EXPECT_NE(RenderFile(Fixture("self_include.html")).find("templates nest too deeply"),
            std::string::npos);
  Map ctx;
  ctx["x"] = Value("v");
  // An error from a filter names the filter in where and points at the filtered variable.
  EXPECT_EQ(RenderFile(Fixture("filter_error.html"), ctx),
            "ERROR: [Error (where: filter:t_fail) in " + Fixture("filter_error.html") +
                " | Line 3 Col 6 near 'x'] cannot handle v");
  EXPECT_EQ(RenderFile(Fixture("nope.html")),
            "ERROR: [Error (where: loader)] cannot read template '" + Fixture("nope.html") +
                "': No such file or directory");
}

TEST(Inherit, NamesStayInsideTheRoot) {
  // The fixtures folder is the root; names that clean to paths inside it load, any other
  // is a loader error naming the template and the name, also when computed at render time.
  const std::string root = Fixture("");
  // Expected loader errors start with outside and are matched by their fixed start and their end,
  // since the column differs by tag.
  const std::string outside = "] template name '";
  struct Case {
    std::string text;
    std::string want;  // the output, or the end of the error after the location
  };
  // A name may climb out and back in, as ../fixtures/ does, if the cleaned path stays under the
  // root; the last two cases take the name from inc at render time.
  const std::vector<Case> cases = {
      {"{% include \"partials/../partials/note.html\" %}", "*Ann*"},
      {"{% include \"../fixtures/partials/note.html\" %}", "*Ann*"},
      {"{% include \"/etc/passwd\" %}",
       outside + "/etc/passwd' points outside the templates directory"},
      {"{% include \"../../../../../../../../etc/passwd\" %}",
       outside + "../../../../../../../../etc/passwd' points outside the templates directory"},
      {"{% include \"partials/../../inherit_test.cpp\" if_exists %}",
       outside + "partials/../../inherit_test.cpp' points outside the templates directory"},
      {"{% extends \"/etc/hostname\" %}",
       outside + "/etc/hostname' points outside the templates directory"},
      {"{% import \"../engine_test_util.h\" x %}",
       outside + "../engine_test_util.h' points outside the templates directory"},
      {"{% include inc %}", outside + "/etc/passwd' points outside the templates directory"},
      {"{% extends inc %}", outside + "/etc/passwd' points outside the templates directory"},
  };
  Map ctx = Context();
  ctx["inc"] = Value("/etc/passwd");
  const Engine confined(root);
  for (const Case& c : cases) {
    // Literal names fail while parsing, names held in variables while executing; both messages
    // land in got.
    auto t = confined.ParseString(c.text, "page.html");
    std::string got;
    if (!t) {
      got = t.error().message;
    } else {
      auto out = Execute(*t.value(), ctx);
      got = out ? out.value() : out.error().message;
    }
    if (c.want.starts_with(outside)) {
      EXPECT_TRUE(got.starts_with("[Error (where: loader) in page.html | Line 1 Col ")) << got;
      EXPECT_TRUE(got.ends_with(c.want)) << c.text << " gave " << got;
    } else {
      EXPECT_EQ(got, c.want) << c.text;
    }
  }
  // The template itself, as a page names it, and a file whose includes leave the root.
  auto passwd = confined.ParseFile(root + "/../../../../../../../etc/passwd");
  ASSERT_FALSE(passwd);
  EXPECT_EQ(passwd.error().message, "[Error (where: loader) in " + root +
                                        "/../../../../../../../etc/passwd] template name "
                                        "'../../../../../../../etc/passwd' points outside the "
                                        "templates directory");
  // An engine rooted at partials refuses child.html, which lies outside it, while RenderFile below
  // still loads it.
  auto ok = Engine(Fixture("partials")).ParseFile(Fixture("child.html"));
  ASSERT_FALSE(ok);
  EXPECT_NE(ok.error().message.find("template name '" + Fixture("child.html") + "' points"),
            std::string::npos)
      << ok.error().message;
  EXPECT_EQ(RenderFile(Fixture("child.html"), Context()).substr(0, 20), "<title>Site - Child<");
}

}  // namespace
}  // namespace tmpl::testing
