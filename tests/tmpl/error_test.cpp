// Bad templates and bad contexts: every failure is an error text naming sender, file,
// line, column and token; nothing crashes, however the template is cut.
#include <gtest/gtest.h>

#include <tuple>

#include "engine_test_util.h"

namespace tmpl::testing {
namespace {

TEST(Errors, ParseErrorsPointAtTheToken) {
  const Case cases[] = {
      {"a\n  {% if x %}b",
       "[Error (where: parser) in t.html | Line 2 Col 6 near 'if'] 'if' tag is not closed; "
       "expected 'elif', 'else', 'endif'"},
      {"{% for x in y %}{% endif %}",
       "[Error (where: parser) in t.html | Line 1 Col 20 near 'endif'] unexpected 'endif' tag "
       "inside 'for'; expected 'empty', 'endfor'"},
      {"{% endfor %}",
       "[Error (where: parser) in t.html | Line 1 Col 4 near 'endfor'] unexpected 'endfor' tag "
       "without an opening tag"},
      {"x {% bogus 1 %}",
       "[Error (where: parser) in t.html | Line 1 Col 6 near 'bogus'] unknown tag 'bogus'"},
      {"{{ x|nosuch }}",
       "[Error (where: parser) in t.html | Line 1 Col 6 near 'nosuch'] filter 'nosuch' does not "
       "exist"},
      {"{{ a b }}",
       "[Error (where: parser) in t.html | Line 1 Col 6 near 'b'] unexpected 'b' in variable tag"},
      {"{{ (a }}", "[Error (where: parser) in t.html | Line 1 Col 5 near 'a'] expected ')'"},
      {"{{ a + }}",
       "[Error (where: parser) in t.html | Line 1 Col 6 near '+'] a value is missing at the end "
       "of the expression"},
      {"{{ }}",
       "[Error (where: parser) in t.html | Line 1 Col 4 near '}}'] empty variable tag '{{ }}'"},
      {"{{ \"abc }}",
       "[Error (where: lexer) in t.html | Line 1 Col 4 near '\"abc'] string literal is not closed"},
      {"{{ a $ b }}",
       "[Error (where: lexer) in t.html | Line 1 Col 6 near '$'] unexpected character '$'"},
      {"{% verbatim %}x",
       "[Error (where: parser) in t.html | Line 1 Col 4 near 'verbatim'] 'verbatim' tag is not "
       "closed with 'endverbatim'"},
      {"x{{ x }}{% extends \"a.html\" %}",
       "[Error (where: parser) in t.html | Line 1 Col 12 near 'extends'] 'extends' must be the "
       "first tag in the template"},
      {"{% block a %}{% endblock %}{% block a %}{% endblock %}",
       "[Error (where: parser) in t.html | Line 1 Col 31 near 'block'] block 'a' appears more "
       "than once"},
      {"{% block a %}{% endblock b %}",
       "[Error (where: parser) in t.html | Line 1 Col 26 near 'b'] 'endblock b' closes block 'a'"},
      {"{% filter escape %}{% endfilter %}",
       "[Error (where: parser) in t.html | Line 1 Col 11 near 'escape'] 'filter escape' is not "
       "permitted; use the 'autoescape' tag instead"},
      {"{% import \"x.html\" %}",
       "[Error (where: loader) in t.html | Line 1 Col 11 near '\"x.html\"'] cannot read template "
       "'x.html': No such file or directory"},
      {"{% with %}{% endwith %}",
       "[Error (where: parser) in t.html | Line 1 Col 4 near 'with'] 'with' expects at least one "
       "name=value"},
      {"{% cycle %}",
       "[Error (where: parser) in t.html | Line 1 Col 4 near 'cycle'] 'cycle' needs at least one "
       "value"},
      {"{% resetcycle %}",
       "[Error (where: parser) in t.html | Line 1 Col 4 near 'resetcycle'] 'resetcycle' without a "
       "cycle before it"},
      // Columns count characters, not bytes.
      {"\xC3\xA9\xC3\xA9{{ ! }}",
       "[Error (where: parser) in t.html | Line 1 Col 6 near '!'] a value is missing at the end "
       "of the expression"},
  };
  for (const Case& c : cases) {
    // The name "t.html" is what every expected message shows as the file, and the case's text is
    // streamed so a failing case can be told apart.
    EXPECT_EQ(Render(c.tmpl, {}, "t.html"), "ERROR: " + std::string(c.want)) << c.tmpl;
  }
}

TEST(Errors, ExecutionErrorsCarryTheSender) {
  // t_upper runs before t_fail, so the message shows "V", and the place is that of the
  // expression's start, 'x' after "  {{ " at column 6, not the failing filter's name.
  auto t = TestEngine().ParseString("line one\n  {{ x|t_upper|t_fail }}", "templates/base.html");
  ASSERT_TRUE(t);
  Map ctx;
  ctx["x"] = Value("v");
  auto out = Execute(*t.value(), ctx);
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().sender, "filter:t_fail");
  EXPECT_EQ(out.error().message,
            "[Error (where: filter:t_fail) in templates/base.html | Line 2 Col 6 near 'x'] cannot "
            "handle V");
  // The place travels as fields too, so that nobody reads it back out of the text.
  EXPECT_EQ(std::tie(out.error().file, out.error().line, out.error().column),
            std::tuple("templates/base.html", 2, 6));

  auto parsed = TestEngine().ParseString("a|b]\n {% if %}", "dir/a|b].html");
  ASSERT_FALSE(parsed);
  EXPECT_EQ(std::tie(parsed.error().sender, parsed.error().file, parsed.error().line,
                     parsed.error().column),
            std::tuple("parser", "dir/a|b].html", 2, 5));
}

// A filter's failure that ends the run with its own words is not the engine's to word: it
// comes out unchanged, wherever the filter was called.
TEST(Errors, FinalErrorsOfFiltersPassUnchanged) {
  // A fresh engine keeps t_final out of the shared TestEngine that every other test uses.
  Engine engine;
  (void)engine.filters().Add("t_final", [](const FilterArgs&) -> Result<Value> {
    // The fields are sender, message, file, line, column and ending; kExit marks the error as
    // final, and its own file and line must survive in place of the template's.
    return Error{"filter:t_final",   "error in javascript file 'f.js'", "f.js", 3, 0,
                 base::Ending::kExit};
  });
  // Three call sites: plain output, an if condition and a loop body.
  for (const char* text : {"{{ x|t_final }}", "{% if x|t_final %}{% endif %}",
                           "{% for i in l %}{{ i|t_final }}{% endfor %}"}) {
    auto t = engine.ParseString(text, "t.html");
    ASSERT_TRUE(t) << text;
    // A one-element list makes the loop body run once, so the filter is reached there too.
    Map ctx{{"x", Value(1)}, {"l", Value(std::vector<Value>{Value(1)})}};
    auto out = Execute(*t.value(), ctx);
    ASSERT_FALSE(out) << text;
    EXPECT_EQ(std::tie(out.error().message, out.error().file, out.error().line),
              std::tuple("error in javascript file 'f.js'", "f.js", 3))
        << text;
    EXPECT_EQ(out.error().ending, base::Ending::kExit);
  }
}

TEST(Errors, ExceptionsOfFiltersAndFunctionsBecomeErrors) {
  Map ctx;
  ctx["s"] = Value("text");
  // Called with one argument, at(3) throws; like t_throw's misuse, it must come back as an error
  // beginning "unexpected failure: " with the caller's place.
  ctx["f"] = Value(Function([](std::span<const Value> args) -> Result<Value> {
    return Value(std::vector<Value>(args.begin(), args.end()).at(3));
  }));
  EXPECT_TRUE(
      Render("{{ s|t_throw }}", ctx, "t.html")
          .starts_with("ERROR: [Error (where: filter:t_throw) in t.html | Line 1 Col 4 near 's'] "
                       "unexpected failure: "));
  EXPECT_TRUE(
      Render("{{ f(1) }}", ctx, "t.html")
          .starts_with("ERROR: [Error (where: function:f) in t.html | Line 1 Col 4 near 'f'] "
                       "unexpected failure: "));
}

TEST(Errors, ContextNamesMustBeIdentifiers) {
  auto t = TestEngine().ParseString("x", "page.html");
  ASSERT_TRUE(t);
  Map ctx;
  ctx["Good_1"] = Value(1);
  EXPECT_TRUE(Execute(*t.value(), ctx));
  // The template "x" uses no context name, so each name given is checked, not only the ones a
  // template reads; the error carries the file but no line or column.
  for (const char* bad : {"foo-bar", "a b", "", "\xC3\xA9t\xC3\xA9"}) {
    // A copy per name, so each bad name is tested alone beside the good one.
    Map c = ctx;
    c[bad] = Value(1);
    auto out = Execute(*t.value(), c);
    ASSERT_FALSE(out) << bad;
    EXPECT_EQ(out.error().message, "[Error (where: execution) in page.html] context name '" +
                                       std::string(bad) +
                                       "' is not an identifier (ASCII letters, digits and '_')");
  }
}

TEST(Errors, DeepNestingIsBounded) {
  // Each construct nested 5000 deep (parentheses, 'not', a filter chain, a '+' chain and open 'if'
  // tags) must end in an error that says so.
  std::string parens = std::string(5000, '(') + "1" + std::string(5000, ')');
  EXPECT_NE(Render("{{ " + parens + " }}").find("nested too deeply"), std::string::npos);
  std::string nots;
  for (int i = 0; i < 5000; ++i) nots += "not ";
  EXPECT_NE(Render("{{ " + nots + "1 }}").find("nested too deeply"), std::string::npos);
  std::string chain = "{{ x";
  for (int i = 0; i < 5000; ++i) chain += "|t_upper";
  EXPECT_NE(Render(chain + " }}").find("nested too deeply"), std::string::npos);
  std::string sum = "{{ 1";
  for (int i = 0; i < 5000; ++i) sum += " + 1";
  EXPECT_NE(Render(sum + " }}").find("nested too deeply"), std::string::npos);
  std::string ifs;
  for (int i = 0; i < 5000; ++i) ifs += "{% if x %}";
  // The 5000 'if' tags are never closed; the depth error is expected before any not-closed error.
  EXPECT_NE(Render(ifs).find("tags are nested too deeply"), std::string::npos);
}

TEST(Errors, NoCutOfATemplateCrashes) {
  // Every prefix of a template using most of the language parses or fails cleanly.
  const std::string full =
      "{% block a %}{% for k, v in m.items reversed %}{{ k|t_arg:\"x\" }}{% cycle 'a' \"b\" as c "
      "silent %}{% ifchanged %}{{ v.0[1] }}{% endifchanged %}{% empty %}e{% endfor %}{% with a=1 "
      "b=2 %}{{ (a + b) * -3 / 2 % 5 }}{% endwith %}{% set x = f(1, \"2\") %}{% macro m(a, b=1) "
      "%}{{ a }}{% endmacro %}{{ m(1) }}{# c #}{% verbatim %}{{{% endverbatim %}{% regroup l by "
      "k|t_upper as g %}{% widthratio a b 100 as w %}{% filter t_upper %}x{% endfilter %}{% if a "
      "and not b or c in d and e not in f %}{% elif x is not None %}{% else %}{% endif %}{% "
      "endblock %}";
  // n runs up to and including the full length, so the empty text and the whole text are both cut
  // points; a prefix may render, and only a failure must have the error layout.
  for (size_t n = 0; n <= full.size(); ++n) {
    std::string out = Render(full.substr(0, n));
    if (out.starts_with("ERROR")) {
      EXPECT_TRUE(out.starts_with("ERROR: [Error (where: ")) << n << ": " << out;
    }
  }
  Map ctx;
  ctx["f"] = Value(Function([](std::span<const Value>) -> Result<Value> { return Value(1); }));
  // With f in the context the whole template must render; the other names it reads are left out of
  // the context.
  EXPECT_FALSE(Render(full, ctx).starts_with("ERROR")) << Render(full, ctx);
}

}  // namespace
}  // namespace tmpl::testing
