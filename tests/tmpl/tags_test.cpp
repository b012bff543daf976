// Tags, one family per test: tables of template, expected output over one context.
#include <gtest/gtest.h>

#include <regex>

#include "engine_test_util.h"
#include "test_record.h"

namespace tmpl::testing {
namespace {

// Shared by every table: ages is stored out of order to show that maps iterate by sorted key, the
// cities repeat out of sequence for regroup, word holds a two-byte character, and pages are
// records.
Map Context() {
  Map m;
  m["items"] = Value(List{Value("a"), Value("b"), Value("c")});
  m["nums"] = Value(List{Value(1), Value(2), Value(2), Value(3)});
  m["none"] = Value(List{});
  Map ages;
  ages["zoe"] = Value(7);
  ages["al"] = Value(40);
  ages["max"] = Value(12);
  m["ages"] = Value(std::move(ages));
  m["pairs"] = Value(List{Value(List{Value("x"), Value(1)}), Value(List{Value("y"), Value(2)})});
  m["grid"] = Value(List{Value(List{Value(1), Value(2)}), Value(List{Value(3)})});
  m["html"] = Value("<i>");
  m["word"] = Value("h\xC3\xA9!");
  m["t"] = Value(true);
  m["f"] = Value(false);
  m["n"] = Value(5);
  auto person = [](const char* name, const char* city) {
    Map p;
    p["name"] = Value(name);
    p["city"] = Value(city);
    return Value(std::move(p));
  };
  m["people"] = Value(List{person("Ann", "Oslo"), person("Bo", "Oslo"), person("Cy", "Rome"),
                           person("Di", "Oslo")});
  m["pages"] = Value(List{Page("Home", "/"), Page("Blog", "/blog/")});
  return m;
}

// One context serves every case of a call; a failing case prints its template.
void Check(std::initializer_list<Case> cases) {
  Map ctx = Context();
  for (const Case& c : cases) EXPECT_EQ(Render(c.tmpl, ctx), c.want) << c.tmpl;
}

// An attribute of a missing variable equals None but is not less than 1; ifequal compares the raw
// text, before any escaping.
TEST(Tags, If) {
  Check({
      {"{% if t %}yes{% endif %}{% if f %}no{% endif %}", "yes"},
      {"{% if f %}1{% elif n > 3 %}2{% elif t %}3{% else %}4{% endif %}", "2"},
      {"{% if f %}1{% elif n > 9 %}2{% else %}3{% endif %}", "3"},
      {"{% if items and not none %}a{% endif %}{% if \"b\" in items %}b{% endif %}", "ab"},
      {"{% if missing.x == None %}none{% endif %}{% if missing < 1 %}lt{% endif %}", "none"},
      {"{% if t %}{% if f %}x{% else %}inner{% endif %}{% endif %}", "inner"},
      {"{% ifequal n 5 %}eq{% else %}ne{% endifequal %}{% ifnotequal n 5 %}ne{% endifnotequal %}",
       "eq"},
      {"{% ifequal html \"<i>\" %}same{% endifequal %}", "same"},
  });
}

// Over three items the first pass gives counter 1, counter0 0, revcounter 3 and revcounter0 2,
// hence 1032F; capitalized names also resolve, printing True and False.
TEST(Tags, For) {
  // Maps yield sorted keys, or key and value when unpacked; records unpack into fields in
  // FieldNames order; text yields whole characters; the loop variable and forloop vanish after
  // endfor; unpack errors point at the offending for tag.
  Check({
      {"{% for x in items %}{{ x }}{% endfor %}|{% for x in items reversed %}{{ x }}{% endfor %}",
       "abc|cba"},
      {"{% for x in none %}x{% empty %}empty{% endfor %}{% for x in missing %}x{% empty %}!{% "
       "endfor %}",
       "empty!"},
      {"{% for k in ages %}{{ k }} {% endfor %}", "al max zoe "},
      {"{% for k, v in ages %}{{ k }}={{ v }} {% endfor %}", "al=40 max=12 zoe=7 "},
      {"{% for k, v in ages.items %}{{ k }}={{ v }} {% endfor %}", "al=40 max=12 zoe=7 "},
      {"{% for k, v in pairs %}{{ k }}{{ v }}{% endfor %}", "x1y2"},
      {"{% for title, url, sub in pages %}{{ title }}@{{ url }} {% endfor %}",
       "Home@/ Blog@/blog/ "},
      {"{% for c in word %}[{{ c }}]{% endfor %}", "[h][\xC3\xA9][!]"},
      {"{% for x in items %}{{ forloop.counter }}{{ forloop.counter0 }}{{ forloop.revcounter }}"
       "{{ forloop.revcounter0 }}{% if forloop.first %}F{% endif %}{% if forloop.last %}L{% endif "
       "%} {% endfor %}",
       "1032F 2121 3210L "},
      {"{% for x in items %}{{ forloop.Counter }}{{ forloop.Revcounter0 }}{{ forloop.First }} {% "
       "endfor %}",
       "12True 21False 30False "},
      {"{% for row in grid %}{% for c in row %}{{ forloop.parentloop.counter }}.{{ forloop.counter "
       "}}:{{ c }} {% endfor %}{% endfor %}",
       "1.1:1 1.2:2 2.1:3 "},
      {"{% for row in grid %}{% for c in row %}{{ forloop.Parentloop.Last }}{% endfor %}{% endfor "
       "%}",
       "FalseFalseTrue"},
      {"{% for x in items %}{% endfor %}[{{ x }}{{ forloop }}]", "[]"},
      {"{% for x in pairs %}{% for a, b, c in pairs %}{% endfor %}{% endfor %}",
       "ERROR: [Error (where: execution) in test.html | Line 1 Col 24 near 'for'] need 3 values "
       "to unpack in for loop; got 2"},
      {"{% for a, b in nums %}{% endfor %}",
       "ERROR: [Error (where: execution) in test.html | Line 1 Col 4 near 'for'] need 2 values to "
       "unpack in for loop; got 1"},
  });
}

// with binds only inside its block and an inner with reads the outer binding, so n goes 2, 1, then
// 5; set lasts past endif but not past endfor.
TEST(Tags, ScopesWithAndSet) {
  Check({
      {"{% with a=n b=\"x\" %}{{ a }}{{ b }}{% endwith %}[{{ a }}]", "5x[]"},
      {"{% with n|t_arg:1 as v %}{{ v }}{% endwith %}", "5:1"},
      {"{% with n=1 %}{% with n=n+1 %}{{ n }}{% endwith %}{{ n }}{% endwith %}{{ n }}", "215"},
      {"{% set x = n * 2 %}{{ x }}{% set x = x + 1 %}{{ x }}", "1011"},
      {"{% if t %}{% set y = 1 %}{% endif %}{{ y }}", "1"},
      {"{% for i in items %}{% set last = i %}{% endfor %}[{{ last }}]", "[]"},
      {"{% set n = 1 %}{% for i in items %}{{ n }}{% endfor %}", "111"},
  });
}

// The filter tag runs on already escaped output, so &lt; becomes &LT;; firstof escapes variables
// but not literals and skips false and 0.
TEST(Tags, EscapingAndOutput) {
  // widthratio rounds half to even: 87.5 gives 88, 2.5 gives 2 and 7.5 gives 8; a zero divisor
  // gives 0 and text gives nothing.
  Check({
      {"{% autoescape off %}{{ html }}{% autoescape on %}{{ html }}{% endautoescape %}{% "
       "endautoescape %}",
       "<i>&lt;i&gt;"},
      {"{% filter t_upper %}<b>{{ html }}</b>{% endfilter %}", "<B>&LT;I&GT;</B>"},
      {"{% filter t_upper|t_arg:\"!\" %}ab{% endfilter %}", "AB:!"},
      {"{% firstof missing f html %}|{% firstof missing \"<x>\" %}|{% firstof f 0 %}|",
       "&lt;i&gt;|<x>||"},
      {"{% firstof missing n as v %}[{{ v }}]", "[5]"},
      {"{% spaceless %} <p>\n  <a href=\"x\"> x </a>\n</p> {% endspaceless %}",
       "<p><a href=\"x\"> x </a></p>"},
      {"{% verbatim %}{{ x }}{% if %}{% endverbatim %}", "{{ x }}{% if %}"},
      {"{% verbatim v1 %}{% endverbatim %}{% endverbatim v1 %}", "{% endverbatim %}"},
      {"a{% comment %}{% if %}{{ x {% endcomment %}b{# note #}c", "abc"},
      {"{% templatetag openblock %}{% templatetag closevariable %}{% templatetag opencomment %}",
       "{%}}{#"},
      {"{% widthratio 175 200 100 %} {% widthratio 5 0 100 %} {% widthratio 5 10 5 %} {% "
       "widthratio 15 10 5 %}",
       "88 0 2 8"},
      {"{% widthratio n 10 100 as w %}[{{ w }}] {% widthratio \"x\" 10 100 %}|", "[50] |"},
  });
}

// A named cycle prints and stores its value, which {{ c }} then escapes; with silent neither the
// definition nor cycle c prints, and the first cycle c moves c to b.
TEST(Tags, CycleAndIfChanged) {
  // resetcycle after the second item starts the third over at 1; an inner ifchanged starts afresh
  // on each outer pass, so abc prints twice.
  Check({
      {"{% for x in items %}{% cycle \"r1\" \"r2\" %}{% endfor %}", "r1r2r1"},
      {"{% for x in items %}{% cycle \"a\" html as c %}{{ c }}{% endfor %}",
       "aa&lt;i&gt;&lt;i&gt;aa"},
      {"{% cycle \"a\" \"b\" as c silent %}{% for x in items %}{% cycle c %}{{ c }}{% endfor %}",
       "bab"},
      {"{% for x in items %}{% cycle \"1\" \"2\" \"3\" %}{% if forloop.counter == 2 %}{% "
       "resetcycle %}{% endif %}{% endfor %}",
       "121"},
      {"{% for x in nums %}{% ifchanged %}{{ x }}{% endifchanged %}{% endfor %}", "123"},
      {"{% for x in nums %}{% ifchanged x %}{{ x }}{% else %}-{% endifchanged %}{% endfor %}",
       "12-3"},
      {"{% for row in grid %}{% for c in items %}{% ifchanged %}{{ c }}{% endifchanged %}{% endfor "
       "%}{% endfor %}",
       "abcabc"},
  });
}

// regroup joins only neighbouring items, so Oslo heads two groups; a group unpacks into its
// grouper and list, and a missing list gives an empty result.
TEST(Tags, Regroup) {
  Check({
      {"{% regroup people by city as groups %}{% for g in groups %}{{ g.grouper }}:"
       "{% for p in g.list %}{{ p.name }}{% endfor %} {% endfor %}",
       "Oslo:AnnBo Rome:Cy Oslo:Di "},
      {"{% regroup people by city|t_upper as groups %}{% for city, members in groups %}{{ city }} "
       "{% endfor %}",
       "OSLO ROME OSLO "},
      {"{% regroup missing by x as g %}[{{ g }}]", "[[]]"},
  });
}

TEST(Tags, LoremAndNow) {
  Check({
      {"{% lorem 3 w %}", "lorem ipsum dolor"},
      {"{% lorem 1 p %}",
       "<p>Lorem ipsum dolor sit amet, consectetur adipisicing elit, sed do eiusmod tempor "
       "incididunt ut labore et dolore magna aliqua. Ut enim ad minim veniam, quis nostrud "
       "exercitation ullamco laboris nisi ut aliquip ex ea commodo consequat. Duis aute irure "
       "dolor in reprehenderit in voluptate velit esse cillum dolore eu fugiat nulla pariatur. "
       "Excepteur sint occaecat cupidatat non proident, sunt in culpa qui officia deserunt mollit "
       "anim id est laborum.</p>"},
  });
  // Placeholder text past the common opening is the same on every run.
  Map ctx = Context();
  // Thirty words are 29 spaces apart; now is checked only by shape, since its output follows the
  // clock.
  std::string words = Render("{% lorem 30 w random %}", ctx);
  EXPECT_EQ(words, Render("{% lorem 30 w random %}", ctx));
  EXPECT_EQ(std::count(words.begin(), words.end(), ' '), 29);
  std::string paragraphs = Render("{% lorem 3 b %}", ctx);
  EXPECT_EQ(std::count(paragraphs.begin(), paragraphs.end(), '\n'), 4);
  EXPECT_TRUE(
      std::regex_match(Render("{% now \"Y-m-d\" %}", ctx), std::regex(R"(\d{4}-\d\d-\d\d)")));
  EXPECT_TRUE(
      std::regex_match(Render("{% now \"Y\" as y %}<{{ y }}>", ctx), std::regex(R"(<\d{4}>)")));
}

// Macros take defaults, escape arguments but not their own output, see the context but not with
// variables around the call, may call themselves or be called before their definition, and fail
// past 64 nested calls.
TEST(Tags, Macros) {
  Check({
      {"{% macro greet(who, greeting=\"Hi\") %}{{ greeting }}, {{ who }}!{% endmacro %}"
       "{{ greet(\"Ann\") }} {{ greet(\"Bo\", \"Yo\") }}",
       "Hi, Ann! Yo, Bo!"},
      // The body's output is safe (not escaped twice); arguments are escaped inside it.
      {"{% macro b(x) %}<b>{{ x }}</b>{% endmacro %}{{ b(html) }}", "<b>&lt;i&gt;</b>"},
      // A macro sees the context and its arguments, not the caller's variables.
      {"{% macro m() %}{{ n }}[{{ local }}]{% endmacro %}{% with local=1 %}{{ m() }}{% endwith %}",
       "5[]"},
      {"{% macro count(k) %}{% if k > 0 %}{{ k }}{{ count(k - 1) }}{% endif %}{% endmacro %}{{ "
       "count(3) }}",
       "321"},
      {"{{ early() }}{% macro early() %}ok{% endmacro %}", "ok"},
      {"{% macro m(a) %}{% endmacro %}{{ m(1, 2) }}",
       "ERROR: [Error (where: macro:m) in test.html | Line 1 Col 34 near 'm'] macro 'm' takes at "
       "most 1 arguments, got 2"},
      {"{% macro loop() %}{{ loop() }}{% endmacro %}{{ loop() }}",
       "ERROR: [Error (where: macro:loop) in test.html | Line 1 Col 22 near 'loop'] macro calls "
       "nest too deeply (more than 64)"},
      // A default that calls the macro counts as a nested call.
      {"{% macro m(a=m()) %}{% endmacro %}{{ m() }}",
       "ERROR: [Error (where: macro:m) in test.html | Line 1 Col 14 near 'm'] macro calls nest too "
       "deeply (more than 64)"},
  });
}

// card is 86 characters long, so a call's name starts at column 90, after {{ and a space, and
// whatever follows size=1, and a space starts at column 103.
TEST(Tags, MacroArgumentsByName) {
  const std::string card =
      "{% macro card(title, size=1, cls=\"c\") %}{{ title }}/{{ size }}/{{ cls }}{% endmacro %}";
  const std::string at =
      "ERROR: [Error (where: macro:card) in test.html | Line 1 Col 90 near 'card'] ";
  Map ctx;
  // fn is a plain function: naming one of its arguments is an execution error, since only macros
  // accept names.
  ctx["fn"] = Value(Function([](std::span<const Value>) -> Result<Value> { return Value(1); }));
  struct NamedCase {
    std::string call;
    std::string want;
  };
  for (const NamedCase& c : std::initializer_list<NamedCase>{
           {"{{ card(\"T\", size=2) }}", "T/2/c"},
           {"{{ card(cls=\"x\", title=\"T\") }}", "T/1/x"},
           {"{{ card(\"T\", 3, cls=size) }}", "T/3/"},  // values come from the caller's scope
           {"{{ card(\"T\", title=\"U\") }}",
            at + "macro 'card' got two values for argument 'title'"},
           {"{{ card(\"T\", nope=1) }}", at + "macro 'card' has no argument 'nope'"},
           {"{{ card(size=1, \"T\") }}",
            "ERROR: [Error (where: parser) in test.html | Line 1 Col 103 near '\"T\"'] an argument "
            "without a name follows one with a name"},
           {"{{ card(size=1, ) }}",
            "ERROR: [Error (where: parser) in test.html | Line 1 Col 103 near ')'] unexpected ')' "
            "where a value is expected"},
           {"{{ card(size=1, size=2) }}",
            "ERROR: [Error (where: parser) in test.html | Line 1 Col 103 near 'size'] argument "
            "'size' is given more than once"},
           {"{{ fn(a=1) }}",
            "ERROR: [Error (where: execution) in test.html | Line 1 Col 90 near 'fn'] 'fn' takes "
            "no "
            "arguments by name (only macros do)"},
       }) {
    // cls=size reads size from the caller's context, where it is unset, so cls prints empty.
    EXPECT_EQ(Render(card + c.call, ctx), c.want) << c.call;
  }
}

}  // namespace
}  // namespace tmpl::testing
