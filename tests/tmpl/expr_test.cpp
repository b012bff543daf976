// Expressions in {{ }}: literals and their text forms, lookups, arithmetic, comparisons,
// logic, filters and calls.
#include <gtest/gtest.h>

#include "engine_test_util.h"
#include "test_record.h"
#include "tmpl/escape.h"

namespace tmpl::testing {
namespace {

// Builds the context that every Check case renders against, and each key serves particular cases
// below: key holds "name" so user[key] reads user.name, and i holds 1 so list[i] and list[i + 1]
// reach the second and third items.
Map Context() {
  Map m;
  m["name"] = Value("bob");
  m["html"] = Value("<i>");
  m["quote"] = Value("'\"&");
  // Value::Safe marks the text as already escaped, so autoescape prints "<b>ok</b>" unchanged, and
  // default hands the same safe value back untouched.
  m["safe_html"] = Value::Safe("<b>ok</b>");
  m["n"] = Value(41);
  m["i"] = Value(1);
  m["key"] = Value("name");
  m["a"] = Value("a");
  m["b"] = Value("b");
  m["empty"] = Value("");
  // The second character takes two bytes, so word.1 and word[-1] show that indexing steps over
  // whole characters rather than single bytes.
  m["word"] = Value("h\xC3\xA9llo");
  m["list"] = Value(List{Value(1), Value("a"), Value(2.5)});
  Map user;
  user["name"] = Value("ann");
  user["age"] = Value(30);
  m["user"] = Value(std::move(user));
  // page is the record from the test utilities; Lookups reads its Title, Url and Sub fields by
  // name and by index.
  m["page"] = Page("Home", "/", List{Page("Blog", "/blog/")});
  // count answers how many arguments it got, so count(count(1, 2)) gives 1: the inner call is a
  // single argument.
  m["count"] = Value(Function([](std::span<const Value> args) -> Result<Value> {
    return Value(static_cast<std::int64_t>(args.size()));
  }));
  // concat joins the ToString text of each argument, so its output shows each type's text form,
  // for example "a12.5True".
  m["concat"] = Value(Function([](std::span<const Value> args) -> Result<Value> {
    std::string s;
    for (const Value& v : args) s += v.ToString();
    return Value(std::move(s));
  }));
  // The Error's sender "fnRequest" becomes the "where:" part of the rendered error text in Calls.
  m["failing"] = Value(Function([](std::span<const Value>) -> Result<Value> {
    return Error{"fnRequest", "no network"};
  }));
  Map obj;
  // twice doubles its first argument and gives 0 when it has none; because it sits inside a map,
  // obj.twice(21) tests calling a function reached through a lookup.
  obj["twice"] = Value(Function([](std::span<const Value> args) -> Result<Value> {
    return Value(args.empty() ? 0 : args[0].AsInt() * 2);
  }));
  m["obj"] = Value(std::move(obj));
  // Maps of different shapes in one list: lookups that remember where a key was found
  // must not answer from the wrong map.
  m["shapes"] =
      Value(List{Value(Map{{"a", Value(1)}, {"b", Value(2)}}), Value(Map{{"b", Value(3)}}),
                 Value(Map{{"b", Value(4)}, {"c", Value(5)}, {"d", Value(6)}}),
                 Value(Map{{"x", Value(7)}}), Value(Map{})});
  // A with tag binds this map to forloop inside a real loop, so the template's own binding must
  // shadow the loop's forloop while the with block lasts.
  m["fake_loop"] = Value(Map{{"first", Value("yes")}});
  return m;
}

// The context is built once per Check call and shared by all its cases; the template text is
// streamed into any failure message so the failing case can be found.
void Check(std::initializer_list<Case> cases) {
  Map ctx = Context();
  for (const Case& c : cases) EXPECT_EQ(Render(c.tmpl, ctx), c.want) << c.tmpl;
}

TEST(Expressions, LiteralsAndTextForms) {
  Check({
      {"{{ 42 }} {{ -7 }} {{ 2.5 }} {{ 2.0 }} {{ 1e3 }} {{ 0.1 }}", "42 -7 2.5 2 1000 0.1"},
      {"{{ true }}{{ True }}{{ false }}{{ False }}", "TrueTrueFalseFalse"},
      // None is Python's, as Django writes it; nil and missing values print nothing.
      {"[{{ None }}|{{ nil }}|{{ missing }}]", "[None||]"},
      {R"({{ "a\"b" }} {{ 'it\'s' }} {{ "back\\slash" }} {{ "a\nb" }})",
       "a\"b it's back\\slash a\\nb"},
      {"{{ list }}", "[1, &#39;a&#39;, 2.5]"},
      // As Django writes numbers: no exponent, however large or small.
      {"{{ 1e-05 }} {{ 1.5e16 }} {{ 1e22 }} {{ -2.5e-7 }} {{ 123456.789 }}",
       "0.00001 15000000000000000 10000000000000000000000 -0.00000025 123456.789"},
      {"{{ 1e308 * 10 }} {{ -1e308 * 10 }} {{ 1e308 * 10 - 1e308 * 10 }}", "inf -inf nan"},
  });
}

TEST(Expressions, AutoescapeOnOutput) {
  // quote holds ', " and & in that order, which shows each escape: &#39;, &quot; and &amp;.
  Check({
      {"{{ html }} {{ quote }}", "&lt;i&gt; &#39;&quot;&amp;"},
      {"{{ safe_html }}", "<b>ok</b>"},
      {"{{ \"<b>\" }}", "<b>"},  // literals are the author's text
      {"{% autoescape off %}{{ html }}{% endautoescape %}", "<i>"},
      {"{{ html|t_upper }} {{ html|t_safe }}", "&lt;I&gt; <i>"},
  });
}

TEST(Expressions, Lookups) {
  // Negative indexes count from the end, so list[-1] is 2.5; a missing key, an index out of range
  // or a field on a number all print nothing; keys and values come out sorted by key, age before
  // name.
  Check({
      {"{{ user.name }} {{ user[\"name\"] }} {{ user[key] }} {{ user['age'] }}", "ann ann ann 30"},
      {"{{ list.0 }} {{ list[1] }} {{ list[i] }} {{ list[-1] }} {{ list[i + 1] }}",
       "1 a a 2.5 2.5"},
      {"{{ word.1 }}{{ word[-1] }}", "\xC3\xA9o"},
      {"{{ page.Title }} {{ page.Sub.0.Title }} {{ page.Sub[0].Url }}", "Home Blog /blog/"},
      {"[{{ missing.a.b }}{{ user.nope }}{{ list.9 }}{{ page.Nope }}{{ n.x }}{{ list[\"x\"] }}]",
       "[]"},
      {"{{ user.keys }} {{ user.values }}", "[&#39;age&#39;, &#39;name&#39;] [30, &#39;ann&#39;]"},
      {"{% for k, v in user.items %}{{ k }}={{ v }};{% endfor %}", "age=30;name=ann;"},
      {"{% for m in shapes %}[{{ m.b }}{{ m.d }}]{% endfor %}", "[2][3][46][][]"},
      {"{% for x in list %}{{ forloop.first }}{% with forloop=fake_loop %}{{ forloop.first }}"
       "{% endwith %} {% endfor %}",
       "Trueyes Falseyes Falseyes "},
  });
}

TEST(Expressions, Arithmetic) {
  // Division always answers a real quotient (7 / 2 is 3.5), while 6 / 3 prints as 2; % takes the
  // sign of the divisor, so -7 % 3 is 2 and 7 % -3 is -2; in "n -1" the -1 is read as a number,
  // leaving two operands with no operator between them, which the parser rejects.
  Check({
      {"{{ 1 + 2 * 3 }} {{ (1 + 2) * 3 }} {{ 7 - 10 }} {{ -n }} {{ n + 1 }}", "7 9 -3 -41 42"},
      {"{{ 7 / 2 }} {{ 6 / 3 }} {{ 1.5 + 1 }}", "3.5 2 2.5"},
      // A sign after a blank and before a digit belongs to the number, as in Django's tags.
      {"{{ n-1 }} {{ n - 1 }} {{ n+ +1 }} {{ (+1) }}", "40 40 42 1"},
      {"{{ n -1 }}",
       "ERROR: [Error (where: parser) in test.html | Line 1 Col 6 near '-1'] unexpected '-1' in "
       "variable tag"},
      {"{{ 7 % 3 }} {{ -7 % 3 }} {{ 7 % -3 }} {{ 7.5 % 2 }}", "1 2 -2 1.5"},
      {"{{ \"a\" + b }} {{ missing + 1 }} {{ missing + \"x\" }}", "ab 1 x"},
      {"{{ 9223372036854775807 + 1 }}", "9223372036854776000"},  // overflows into a double
      {"{{ 1 / 0 }}",
       "ERROR: [Error (where: execution) in test.html | Line 1 Col 6 near '/'] division by zero"},
      {"{{ \"a\" - 1 }}",
       "ERROR: [Error (where: execution) in test.html | Line 1 Col 8 near '-'] unsupported "
       "operand types for -: 'string' and 'int'"},
  });
}

TEST(Expressions, ComparisonsAndLogic) {
  // and and or answer one of their operands rather than a boolean: false || "x" gives x, 0 and 1
  // gives 0, and name and n gives 41; a missing value equals None, but missing < 1 is False.
  Check({
      {"{{ 1 < 2 }} {{ 2 <= 1 }} {{ 2 >= 2 }} {{ \"a\" < \"b\" }} {{ 3 > 2.5 }}",
       "True False True True True"},
      {"{{ 1 == 1.0 }} {{ 1 == \"1\" }} {{ 1 != 2 }} {{ None == missing }} {{ missing < 1 }}",
       "True False True True False"},
      {"{{ 1 in list }} {{ \"x\" not in list }} {{ \"ell\" in \"hello\" }} {{ \"name\" in user }}",
       "True True True True"},
      {"{{ not true }} {{ !false }} {{ true && false }} {{ not 1 == 2 }}", "False True False True"},
      {"{{ false || \"x\" }} {{ empty or \"default\" }} {{ 0 and 1 }} {{ name and n }}",
       "x default 0 41"},
      {"{{ x is None }} {{ 1 is not None }} {{ true is True }}", "True True True"},
      {"{{ 1 + 1 == 2 and 2 > 1 or false }}", "True"},
  });
}

TEST(Expressions, Filters) {
  // t_arg prints "-" when it has no argument; in a + b|t_upper the filter applies to b alone, so
  // the result is "aB"; t_autoescape reports whether autoescape is on where the filter runs.
  Check({
      {"{{ name|t_upper }} {{ \"x\"|t_arg }} {{ \"x\"|t_arg:\"y\" }} {{ \"x\"|t_arg:n }}",
       "BOB x:- x:y x:41"},
      {"{{ \"x\"|t_arg:list.0 }} {{ \"x\"|t_arg:-1 }} {{ \"x\"|t_arg:user[key] }}",
       "x:1 x:-1 x:ann"},
      {"{{ name|t_upper|t_arg:\"z\" }}", "BOB:z"},
      // default answers an operand as it is, also one made for the expression
      {"{{ name|t_upper|default:\"z\" }} {{ empty|default:page.Title }} {{ html|default:1 }}",
       "BOB Home &lt;i&gt;"},
      {"{{ safe_html|default:1 }} {{ empty|default:safe_html }} {{ nil|default_if_none:n }}",
       "<b>ok</b> <b>ok</b> 41"},
      {"{{ a + b|t_upper }} {{ (1 + 2)|t_kind }} {{ 2.0|t_kind }} {{ missing|t_kind }}",
       "aB int double null"},
      {"{{ 1|t_autoescape }}{% autoescape off %}{{ 1|t_autoescape }}{% endautoescape %}", "onoff"},
  });
}

TEST(Expressions, TextFiltersWrittenStraightToThePage) {
  // upper's result is no longer safe, so safe_html|upper is escaped, while lower keeps a safe
  // input safe; the last case shows an argument given to a filter that takes none fails with the
  // filter as sender.
  Check({
      {"{{ html|upper }} {{ safe_html|upper }} {{ safe_html|lower }} {{ name|upper|lower }}",
       "&lt;I&gt; &lt;B&gt;OK&lt;/B&gt; <b>ok</b> bob"},
      {"{% autoescape off %}{{ html|upper }}{% endautoescape %} {{ n|upper }} {{ word|upper }}",
       "<I> 41 H\xC3\x89LLO"},
      {"{{ name|upper:1 }}",
       "ERROR: [Error (where: filter:upper) in test.html | Line 1 Col 4 near 'name'] takes no "
       "argument"},
  });
}

// The filter is first added with a write_text hook that writes straight into the output, and the
// parsed template uses it ("fast"); after Replace supplies only a value function, the same parsed
// template must call the new function, so it cannot keep the old hook.
TEST(Expressions, ReplacedFilterLosesItsFastPaths) {
  Engine engine;
  FilterRegistry& r = engine.filters();
  ASSERT_TRUE(r.Add("t_shout", [](const FilterArgs&) -> Result<Value> { return Value("slow"); },
                    {.write_text = [](std::string_view, std::string& out) { out += "fast"; }})
                  .ok());
  auto t = engine.ParseString("{{ name|t_shout }}", "test.html");
  ASSERT_TRUE(t);
  Map ctx = Context();
  EXPECT_EQ(Execute(*t.value(), ctx).value(), "fast");
  ASSERT_TRUE(
      r.Replace("t_shout", [](const FilterArgs&) -> Result<Value> { return Value("new"); }).ok());
  EXPECT_EQ(Execute(*t.value(), ctx).value(), "new");
}

// Each engine has its own filters; an execution hands its scope to every filter it calls.
TEST(Expressions, FiltersBelongToTheirEngineAndSeeTheScope) {
  // This local Page derives from Scope and hides the testing Page record inside the test; the
  // filter recovers it from FilterArgs::scope with dynamic_cast and answers "none" when the scope
  // is absent or of another type.
  struct Page : Scope {
    std::string name;
  };
  Engine with, without;
  ASSERT_TRUE(with.filters()
                  .Add("t_page",
                       [](const FilterArgs& a) -> Result<Value> {
                         const auto* page = dynamic_cast<const Page*>(a.scope);
                         return Value(page ? page->name : "none");
                       })
                  .ok());
  // The filter is used in a variable tag, in an if tag and chained into upper, so the scope must
  // reach it in all three places.
  auto t = with.ParseString("{{ x|t_page }}/{% if x|t_page %}{{ x|t_page|upper }}{% endif %}",
                            "test.html");
  ASSERT_TRUE(t);
  Page page;
  page.name = "about";
  EXPECT_EQ(Execute(*t.value(), {}, &page).value(), "about/ABOUT");
  EXPECT_EQ(Execute(*t.value(), {}).value(), "none/NONE");
  // Parsing with the other engine fails because filter names are resolved when the template is
  // parsed, against that engine's own registry.
  auto other = without.ParseString("{{ x|t_page }}", "test.html");
  ASSERT_FALSE(other);
  EXPECT_NE(other.error().message.find("filter 't_page' does not exist"), std::string::npos);
}

TEST(Expressions, Calls) {
  // A name bound to no value gives an execution error that says it is missing; a function's own
  // error keeps its sender and message.
  Check({
      {"{{ count() }} {{ count(1, \"a\", list) }} {{ count(count(1, 2)) }}", "0 3 1"},
      {"{{ concat(\"a\", 1, 2.5, true) }} {{ obj.twice(21) }}", "a12.5True 42"},
      {"{{ missing_fn() }}",
       "ERROR: [Error (where: execution) in test.html | Line 1 Col 4 near 'missing_fn'] "
       "'missing_fn' is not a function (it is missing)"},
      {"{{ failing(1) }}",
       "ERROR: [Error (where: fnRequest) in test.html | Line 1 Col 4 near 'failing'] no network"},
  });
}

}  // namespace
}  // namespace tmpl::testing

namespace tmpl::testing {
namespace {

TEST(Expressions, EscapingAtEveryPosition) {
  // Texts scanned many bytes at a time, in blocks that overlap at the end: a special
  // character at each position and length, alone and with another one last.
  for (size_t len = 0; len < 40; ++len) {
    // at runs over two passes of the text: in the first the special sits at at alone, and in the
    // second a '<' is also written last. When len is 0 the loop never runs, so at % len is never
    // taken.
    for (size_t at = 0; at < len * 2; ++at) {
      for (char special : {'&', '<', '>', '"', '\''}) {
        std::string text(len, 'x');
        text[at % len] = special;
        // When the special is already at the last position, this '<' overwrites it, so that case
        // escapes a single '<'.
        if (at >= len) text[len - 1] = '<';
        // The high byte lands three places after the special when it fits. For len 8 and at 9 the
        // special is at 1, the '<' at 7 and this byte at 4; for len 5 and at 6 it lands at 4 and
        // replaces the '<'.
        if (at % len + 3 < len) text[at % len + 3] = '\xC3';  // no special character
        // want is built one byte at a time with the same five escapes, as an independent reference
        // for the block-wise EscapeHtml.
        std::string want;
        for (char c : text) {
          switch (c) {
            case '&':
              want += "&amp;";
              break;
            case '<':
              want += "&lt;";
              break;
            case '>':
              want += "&gt;";
              break;
            case '"':
              want += "&quot;";
              break;
            case '\'':
              want += "&#39;";
              break;
            default:
              want += c;
          }
        }
        ASSERT_EQ(EscapeHtml(text), want) << text;
      }
    }
  }
}

}  // namespace
}  // namespace tmpl::testing
