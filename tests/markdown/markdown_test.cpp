#include "markdown/markdown.h"

#include "markdown/document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::markdown {
namespace {

struct Case {
  std::string_view markdown;
  std::string_view html;
};

void ExpectRenders(const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) {
    EXPECT_EQ(RenderMarkdown(c->markdown, false, ""), c->html) << "input: " << c->markdown;
  }
}

TEST(RenderMarkdown, Extensions) {
  const Case cases[] = {
      {"", ""},
      // No intra-word emphasis, for "*" as for "_"; emphasis elsewhere as usual.
      {"foo_bar_baz foo*bar*baz foo**bar**baz 2*3*4",
       "<p>foo_bar_baz foo*bar*baz foo**bar**baz 2*3*4</p>\n"},
      {"*a* **b** _c_ *foo*bar* **x**y",
       "<p><em>a</em> <strong>b</strong> <em>c</em> "
       "<em>foo*bar</em> **x**y</p>\n"},
      {"\xE2\x80\x9C*x*\xE2\x80\x9D caf\xC3\xA9*x*\xC3\xA9",
       "<p>\xE2\x80\x9C<em>x</em>\xE2\x80\x9D caf\xC3\xA9*x*\xC3\xA9</p>\n"},
      // The hidden stars come back everywhere, and a marker already in the text stays.
      {"`a*b*c` [x](/a*b*c \"t*i*t\") <span title=\"a*b*c\"> \xEE\x80\x80 d*e*f\n\n```\ng*h*i\n```",
       "<p><code>a*b*c</code> <a href=\"/a*b*c\" title=\"t*i*t\">x</a> <span title=\"a*b*c\"> "
       "\xEE\x80\x80 d*e*f</p>\n<pre><code>g*h*i\n</code></pre>\n"},
      {"| a | b |\n|---|:-:|\n| 1 | *2* |",
       "<table>\n<thead>\n<tr>\n<th>a</th>\n<th align=\"center\">b</th>\n</tr>\n</thead>\n"
       "<tbody>\n<tr>\n<td>1</td>\n<td align=\"center\"><em>2</em></td>\n</tr>\n</tbody>\n"
       "</table>\n"},
      {"```python extra words\nprint(1)\n```",
       "<pre><code class=\"language-python\">print(1)\n</code></pre>\n"},
      {"~~~\n<x>\n~~~\n\n    indented",
       "<pre><code>&lt;x&gt;\n</code></pre>\n"
       "<pre><code>indented\n</code></pre>\n"},
      {"see www.example.com and https://x.org/a?b=1.",
       "<p>see <a href=\"http://www.example.com\">www.example.com</a> and "
       "<a href=\"https://x.org/a?b=1\">https://x.org/a?b=1</a>.</p>\n"},
      {"~~gone~~ ~kept~", "<p><del>gone</del> ~kept~</p>\n"},
      {"#tag\n\n# Title", "<p>#tag</p>\n<h1>Title</h1>\n"},
      {"line\\\nnext\nsoft", "<p>line<br />\nnext\nsoft</p>\n"},
      {"a\n\n---\n\n![pic](i.png)", "<p>a</p>\n<hr />\n<p><img src=\"i.png\" alt=\"pic\" /></p>\n"},
      // Raw HTML and URLs pass as written; links get no added attributes.
      {"<div class=\"x\">\n*not*\n</div>\n\n<span onclick=\"f()\">y</span> [a](javascript:f())",
       "<div class=\"x\">\n*not*\n</div>\n<p><span onclick=\"f()\">y</span> "
       "<a href=\"javascript:f()\">a</a></p>\n"},
      // Not enabled: footnotes ("[^1]: note" is a plain link reference definition).
      {"x[^1]\n\n[^1]: note", "<p>x<a href=\"note\">^1</a></p>\n"},
  };
  ExpectRenders(std::begin(cases), std::end(cases));
}

TEST(RenderMarkdown, HeadingIds) {
  const Case cases[] = {
      {"# Title {#top}", "<h1 id=\"top\">Title</h1>\n"},
      {"## A *b* {#x-1}  ", "<h2 id=\"x-1\">A <em>b</em></h2>\n"},
      {"### Snake {#a_b_c} ###", "<h3 id=\"a_b_c\">Snake</h3>\n"},
      {"Setext {#s}\n---", "<h2 id=\"s\">Setext</h2>\n"},
      {"# {#only}", "<h1 id=\"only\"></h1>\n"},
      {"# T {#a\"<b}", "<h1 id=\"a&quot;&lt;b\">T</h1>\n"},
      {"> # Quoted {#q}", "<blockquote>\n<h1 id=\"q\">Quoted</h1>\n</blockquote>\n"},
      {"## [Link](/u) and *em* {#x}",
       "<h2 id=\"x\"><a href=\"/u\">Link</a> and <em>em</em></h2>\n"},
      // No automatic ids, and nothing but a whole "{#id}" counts.
      {"## Plain", "<h2>Plain</h2>\n"},
      {"# A {#x y}", "<h1>A {#x y}</h1>\n"},
      {"# A {#}", "<h1>A {#}</h1>\n"},
      // The braces need a blank before them, or start the heading.
      {"### Length ${#arr}", "<h3>Length ${#arr}</h3>\n"},
      {"## *b*{#x}", "<h2><em>b</em>{#x}</h2>\n"},
      {"## *b* {#x}", "<h2 id=\"x\"><em>b</em></h2>\n"},
      {"# A {#x} b", "<h1>A {#x} b</h1>\n"},
  };
  ExpectRenders(std::begin(cases), std::end(cases));
}

TEST(RenderMarkdown, DefinitionLists) {
  const Case cases[] = {
      {"Term\n: One\n: *Two*\ncontinued\n\nOther\n: Three",
       "<dl>\n<dt>Term</dt>\n<dd>One</dd>\n<dd><em>Two</em>\ncontinued</dd>\n"
       "<dt>Other</dt>\n<dd>Three</dd>\n</dl>\n"},
      {"Term *em* [l](/u)\n: def *em* [l](/u)",
       "<dl>\n<dt>Term <em>em</em> <a href=\"/u\">l</a></dt>\n"
       "<dd>def <em>em</em> <a href=\"/u\">l</a></dd>\n</dl>\n"},
      {"- Term\n  : def", "<ul>\n<li>\n<dl>\n<dt>Term</dt>\n<dd>def</dd>\n</dl>\n</li>\n</ul>\n"},
      {"Term\n:", "<p>Term\n:</p>\n"},
      {"Term\n:\tdef", "<dl>\n<dt>Term</dt>\n<dd>def</dd>\n</dl>\n"},
      // Not a term line followed by definitions: stays a paragraph.
      {"Line one\nline two\n: late", "<p>Line one\nline two\n: late</p>\n"},
      {": no term\nx", "<p>: no term\nx</p>\n"},
      {"Ratio\n:3", "<p>Ratio\n:3</p>\n"},
      // Separate lists when something stands between them.
      {"A\n: a\n\npara\n\nB\n: b",
       "<dl>\n<dt>A</dt>\n<dd>a</dd>\n</dl>\n<p>para</p>\n"
       "<dl>\n<dt>B</dt>\n<dd>b</dd>\n</dl>\n"},
  };
  ExpectRenders(std::begin(cases), std::end(cases));
}

TEST(RenderMarkdown, SmartyPants) {
  const Case cases[] = {
      {"\"double\" 'single' it's the '90s",
       "<p>&ldquo;double&rdquo; &lsquo;single&rsquo; "
       "it&rsquo;s the &rsquo;90s</p>\n"},
      {"(\"a\") \"'nested'\" 5\" x",
       "<p>(&ldquo;a&rdquo;) &ldquo;&lsquo;nested&rsquo;&rdquo; "
       "5&rdquo; x</p>\n"},
      {"\"*word*\" and **\"b\"**",
       "<p>&ldquo;<em>word</em>&rdquo; and "
       "<strong>&ldquo;b&rdquo;</strong></p>\n"},
      {"a -- b --- c - d", "<p>a &ndash; b &mdash; c - d</p>\n"},
      {"wait... and . . . so", "<p>wait&hellip; and &hellip; so</p>\n"},
      {"(c) (C) (r) (R) (tm) (TM) (Tm) (x)",
       "<p>&copy; &copy; &reg; &reg; &trade; &trade; &trade; (x)</p>\n"},
      {"1/2 (3/8) 10/20, 3/4",
       "<p><sup>1</sup>&frasl;<sub>2</sub> (<sup>3</sup>&frasl;<sub>8</sub>) "
       "<sup>10</sup>&frasl;<sub>20</sub>, <sup>3</sup>&frasl;<sub>4</sub></p>\n"},
      {"x1/2 1/2x 1/2/2024 a/1/2 1/", "<p>x1/2 1/2x 1/2/2024 a/1/2 1/</p>\n"},
      // Versions and dates are no fractions.
      {"v0.11/0.12 2019-09/2020-12 1/2. 1/2-3 -1/2",
       "<p>v0.11/0.12 2019-09/2020-12 1/2. 1/2-3 -1/2</p>\n"},
      // (c) (r) (tm) after a name, or as the third of an enumeration, stay.
      {"fix(c): sizeof(tm) x_(r) 2(c) \"(c)\" [(r)]",
       "<p>fix(c): sizeof(tm) x_(r) 2(c) &ldquo;&copy;&rdquo; [&reg;]</p>\n"},
      {"under (a), (b) or (c) of (C) 2024", "<p>under (a), (b) or (c) of (C) 2024</p>\n"},
      {"\"a < b & c\"", "<p>&ldquo;a &lt; b &amp; c&rdquo;</p>\n"},
      {"# \"Quoted\" -- title {#t}", "<h1 id=\"t\">&ldquo;Quoted&rdquo; &ndash; title</h1>\n"},
      {"| \"h\" |\n|---|\n| a--b |",
       "<table>\n<thead>\n<tr>\n<th>&ldquo;h&rdquo;</th>\n</tr>\n"
       "</thead>\n<tbody>\n<tr>\n<td>a&ndash;b</td>\n</tr>\n"
       "</tbody>\n</table>\n"},
      {"[\"link\" -- text](/u)", "<p><a href=\"/u\">&ldquo;link&rdquo; &ndash; text</a></p>\n"},
      // Never in code, raw HTML, URLs shown as text, or image descriptions.
      {"`\"a\" -- b...`", "<p><code>&quot;a&quot; -- b...</code></p>\n"},
      {"```\n\"a\" -- (c)\n```", "<pre><code>&quot;a&quot; -- (c)\n</code></pre>\n"},
      {"<span title=\"a--b\">x</span>", "<p><span title=\"a--b\">x</span></p>\n"},
      {"https://x.org/a--b...",
       "<p><a href=\"https://x.org/a--b\">https://x.org/a--b</a>&hellip;</p>\n"},
      {"![a \"b\" -- c](i.png)",
       "<p><img src=\"i.png\" alt=\"a &quot;b&quot; -- c\" /></p>\n"},  // Nor in the text of raw
                                                                        // code elements, comments
                                                                        // and attribute values.
      {"Run <code>tsc --build \"x\"</code> -- <kbd>Ctrl</kbd>'s",
       "<p>Run <code>tsc --build &quot;x&quot;</code> &ndash; <kbd>Ctrl</kbd>&rsquo;s</p>\n"},
      {"<KBD>a--b</KBD> <samp>\"s\"</samp> <tt>(c)</tt> <var>x...</var> <pre>1/2</pre> "
       "<math>a--b</math> <textarea>'t'</textarea> <b>\"b\"</b>",
       "<p><KBD>a--b</KBD> <samp>&quot;s&quot;</samp> <tt>(c)</tt> <var>x...</var> <pre>1/2</pre> "
       "<math>a--b</math> <textarea>'t'</textarea> <b>&ldquo;b&rdquo;</b></p>\n"},
      {"x <script>var s = \"a--b\";</script> <style>a::after{content:\"--\"}</style> y--z",
       "<p>x <script>var s = &quot;a--b&quot;;</script> "
       "<style>a::after{content:&quot;--&quot;}</style> "
       "y&ndash;z</p>\n"},
      {"<code><code>\"a\"</code>\"b\"</code> \"c\" <code/>\"d\"",
       "<p><code><code>&quot;a&quot;</code>&quot;b&quot;</code> &ldquo;c&rdquo; "
       "<code/>&ldquo;d&rdquo;</p>\n"},
      {"a <!-- \"x\" - y\n'z' --> b <a title='it\"s -- x'>l</a>",
       "<p>a <!-- \"x\" - y\n'z' --> b <a title='it\"s -- x'>l</a></p>\n"},
  };
  ExpectRenders(std::begin(cases), std::end(cases));
}

// A character written as a backslash escape or an entity is literal, in text, links and
// titles; in code and raw HTML the escape or entity stays as written.
TEST(RenderMarkdown, EscapesAndEntitiesAreLiteral) {
  const Case cases[] = {
      {"\\--abort-on-uncaught-exception \\\"q\\\" \\'s\\' a\\.\\.\\. \\(c) 1\\/2",
       "<p>--abort-on-uncaught-exception &quot;q&quot; 's' a... (c) 1/2</p>\n"},
      {"&quot;q&quot; &#45;&#45; &#x27;s&#X27; &apos;a&apos; &lpar;c&rpar; 1&sol;2 &#49;/2 &#x2D;-",
       "<p>&quot;q&quot; -- 's' 'a' (c) 1/2 1/2 --</p>\n"},
      // Other escapes and entities as before; "\\" escapes the backslash, not the dash.
      {"\\\\-- &amp;-- \\*a\\* &copy; \"x\"",
       "<p>\\&ndash; &amp;&ndash; *a* \xC2\xA9 &ldquo;x&rdquo;</p>\n"},
      {"`\\\"a\\-- &quot;` <span title=\"&quot;x\\-\">y</span>\n\n```\n\\-- &#45;\n```",
       "<p><code>\\&quot;a\\-- &amp;quot;</code> <span title=\"&quot;x\\-\">y</span></p>\n"
       "<pre><code>\\-- &amp;#45;\n</code></pre>\n"},
      {"[a\\-\\-b](/x\\-y \"&quot;t\\-&quot;\") [r] <http://h/a&quot;b>\n\n[r]: /&#45;",
       "<p><a href=\"/x-y\" title=\"&quot;t-&quot;\">a--b</a> <a href=\"/-\">r</a> "
       "<a href=\"http://h/a%22b\">http://h/a&quot;b</a></p>\n"},
      {"# A\\-\\-B {#a\\-b}\n\n\\- not a list\n\n1\\. not a list",
       "<h1 id=\"a-b\">A--B</h1>\n<p>- not a list</p>\n<p>1. not a list</p>\n"},
      {"```j\\-s\nx\n```", "<pre><code class=\"language-j-s\">x\n</code></pre>\n"},
  };
  ExpectRenders(std::begin(cases), std::end(cases));
}

TEST(RenderMarkdown, LineEndings) {
  std::string lf = "# T {#t}\n\nTerm\n: def\n\n| a |\n|---|\n| b |\n\n```sh\necho \"hi\"\n```\n";
  std::string crlf;
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(RenderMarkdown(crlf, false, ""), RenderMarkdown(lf, false, ""));
  EXPECT_EQ(RenderMarkdown(crlf, true, ""), RenderMarkdown(lf, true, ""));
  // A lone CR ends a line too, in text and in code.
  const Case cases[] = {
      {"One\r\rTwo\r", "<p>One</p>\n<p>Two</p>\n"},
      {"# Mac\rtext\r\r- a\r- b",
       "<h1>Mac</h1>\n<p>text</p>\n<ul>\n<li>a</li>\n<li>b</li>\n</ul>\n"},
      {"```\ra\rb\r```", "<pre><code>a\nb\n</code></pre>\n"},
      {"a\n\rb\r\n\r\nc", "<p>a</p>\n<p>b</p>\n<p>c</p>\n"},
  };
  ExpectRenders(std::begin(cases), std::end(cases));
}

constexpr std::string_view kPython = "```python\nimport os  # note\n```\n";
constexpr std::string_view kMonokaiPre =
    "<pre tabindex=\"0\" style=\"color:#f8f8f2;background-color:#272822;\"><code><span>";
constexpr std::string_view kSwapoffPre =
    "<pre tabindex=\"0\" style=\"color:#e5e5e5;background-color:#000000;\"><code><span>";

TEST(RenderMarkdown, HighlightingOffWritesPlainBlocks) {
  EXPECT_EQ(RenderMarkdown(kPython, false, "monokai"),
            "<pre><code class=\"language-python\">import os  # note\n</code></pre>\n");
}

TEST(RenderMarkdown, HighlightingStyles) {
  std::string monokai = RenderMarkdown(kPython, true, "monokai");
  EXPECT_EQ(monokai, std::string(kMonokaiPre) +
                         "<span style=\"color:#f92672\">import</span> os  "
                         "<span style=\"color:#75715e\"># note</span>\n</span></code></pre>\n");
  EXPECT_EQ(RenderMarkdown(kPython, true, ""), monokai);
  std::string swapoff = RenderMarkdown(kPython, true, "swapoff");
  EXPECT_EQ(swapoff.rfind(kSwapoffPre, 0), 0u) << swapoff;
  EXPECT_EQ(RenderMarkdown(kPython, true, "no-such-style"), swapoff);
}

TEST(RenderMarkdown, HighlightingLanguageByAlias) {
  struct Alias {
    std::string_view fence;
    std::string_view name;
    std::string_view code;
  };
  const Alias aliases[] = {
      {"py", "python", "def f(): return 'x'"},    {"PYTHON", "python", "def f(): return 'x'"},
      {"js", "javascript", "const x = 'a';"},     {"sh", "bash", "echo \"$HOME\""},
      {"cpp", "c++", "int main() { return 0; }"}, {"yaml", "YAML", "key: 'value'"},
      {"go", "Go", "func main() { x := 1 }"},     {"rust", "Rust", "fn main() { let x = 1; }"},
  };
  for (const Alias& alias : aliases) {
    auto block = [&](std::string_view fence) {
      return RenderMarkdown("```" + std::string(fence) + "\n" + std::string(alias.code) + "\n```",
                            true, "monokai");
    };
    std::string html = block(alias.fence);
    EXPECT_NE(html.find("<span style=\"color:"), std::string::npos) << alias.fence << ": " << html;
    EXPECT_EQ(html, block(alias.name)) << alias.fence;
  }
}

TEST(RenderMarkdown, HighlightingGuessesFallsBackAndNests) {
  // An indented block has no info string: the shebang tells the language.
  std::string guessed = RenderMarkdown("    #!/bin/sh\n    echo hi\n", true, "monokai");
  EXPECT_NE(guessed.find("<span style=\"color:#66d9ef\">echo</span>"), std::string::npos)
      << guessed;
  // An unknown language is plain text in the style's frame.
  EXPECT_EQ(RenderMarkdown("```nosuch\n<x>\n```", true, "monokai"),
            std::string(kMonokaiPre) + "&lt;x&gt;\n</span></code></pre>\n");
  // What the highlighter cannot take keeps the plain block.
  EXPECT_EQ(RenderMarkdown("```python\nx = '\xff'\n```", true, "monokai"),
            "<pre><code class=\"language-python\">x = '\xff'\n</code></pre>\n");
  std::string nested = RenderMarkdown("> - ```sh\n>   ls\n>   ```", true, "monokai");
  EXPECT_EQ(nested.rfind("<blockquote>\n<ul>\n<li>\n<pre tabindex=\"0\"", 0), 0u) << nested;
}

std::string Repeat(std::string_view text, size_t times) {
  std::string out;
  out.reserve(text.size() * times);
  for (size_t i = 0; i < times; ++i) out += text;
  return out;
}

// Nesting as deep as the input makes it: every pass over the tree still reaches the bottom,
// without running out of stack.
TEST(RenderMarkdown, DeepNesting) {
  const std::string quotes = Repeat(">", 200000);
  const std::string bullets = Repeat("- ", 50000);
  const std::string numbers = Repeat("1. ", 50000);
  const struct {
    std::string markdown;
    std::string_view inner;
  } cases[] = {
      {quotes + " # T {#t}", "<h1 id=\"t\">T</h1>"},
      {bullets + "# T {#t}", "<h1 id=\"t\">T</h1>"},
      {numbers + "# T {#t}", "<h1 id=\"t\">T</h1>"},
      {quotes + " Term\n" + quotes + " : def", "<dt>Term</dt>\n<dd>def</dd>"},
      {quotes + "     #!/bin/sh", "<pre tabindex=\"0\""},
      {Repeat("*a ", 100000) + "\"q\"" + Repeat(" a*", 100000), "&ldquo;q&rdquo;"},
      {Repeat("![", 100000) + "\"q\"" + Repeat("](i)", 100000), "alt=\"&quot;q&quot;\" />"},
  };
  for (const auto& c : cases) {
    std::string html = RenderMarkdown(c.markdown, true, "monokai");
    EXPECT_NE(html.find(c.inner), std::string::npos) << c.markdown.substr(0, 40);
  }
}

// Linear time however many intra-word "*" are hidden and restored (one replace per marker
// took 12 seconds for 800,000 of them).
TEST(RenderMarkdown, LongRunOfStarsInAWord) {
  const std::string stars = Repeat("*", 1600000);
  const std::clock_t start = std::clock();  // processor time: steady on a busy machine
  std::string html = RenderMarkdown("a" + stars + "b", false, "");
  const double took = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  EXPECT_EQ(html, "<p>a" + stars + "b</p>\n");
  EXPECT_LT(took, 20.0);
}

std::vector<std::string_view> SplitAtSeparators(std::string_view body) {
  static const std::regex separator("\r?\n\r?---\r?\n\r?");
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (std::cregex_iterator it(body.begin(), body.end(), separator), end; it != end; ++it) {
    parts.push_back(body.substr(start, static_cast<size_t>(it->position()) - start));
    start = static_cast<size_t>(it->position() + it->length());
  }
  parts.push_back(body.substr(start));
  return parts;
}

// A body parsed once and cut gives the bytes of the whole rendered alone and of each part
// rendered alone, also where cutting cannot give them and the parts are rendered apart.
TEST(RenderBody, SameBytesAsRenderingEachPart) {
  const std::string_view bodies[] = {
      "",
      "just text",
      "a\n\n---\n\nb",
      "# T {#t}\n\"q\n\n---\n\nq\" -- x\n---\n```py\nx = 1\n```\n---\n| a |\n|---|\n| b |\n",
      "a\n---\nb",                              // "---" underlines a heading
      "```\nx\n---\ny\n```",                    // in code
      "<div>\n---\n</div>",                     // in raw HTML
      "[x]\n\n---\n\n[x]: /u",                  // a definition serves the other part
      "- a\n---\n- b\n\n> q\n---\n> r",         // lists and quotes end at the break
      "Term\n: def\n\n---\n\nTerm\n: def",      // definition lists on both sides
      "a\r\n---\r\nb\r\n\r\n---\r\n\r\nc",      // CR LF
      "a\n\r---\r\n\rb",                        // lone CRs around the separator
      "\n---\n\n---\n",                         // empty parts
      "a\n\n---\n---\nb\n---",                  // a "---" right after a separator
      "    code\n---\ntext *a\n---\nb* c",      // indented code; emphasis across the cut
      "x\xEE\x80\x80\xEF\xA3\xBF\n\n---\n\ny",  // private-use characters in the text
  };
  for (bool highlight : {false, true}) {
    for (bool footnotes : {false, true}) {
      const Settings settings{highlight, "monokai", footnotes};
      for (std::string_view body : bodies) {
        std::vector<std::string_view> parts = SplitAtSeparators(body);
        RenderedBody rendered = RenderBody(body, parts, settings);
        EXPECT_EQ(rendered.whole, RenderMarkdown(body, settings)) << body;
        ASSERT_EQ(rendered.parts.size(), parts.size()) << body;
        for (size_t i = 0; i < parts.size(); ++i) {
          EXPECT_EQ(rendered.parts[i], RenderMarkdown(parts[i], settings)) << body << " #" << i;
        }
      }
    }
  }
}

// A body is parsed once, not once whole and once more part by part (a 33 MB page took twice
// the time and memory); only a body that cannot be cut has its parts parsed on their own.
TEST(RenderBody, ParsesOnce) {
  auto parses = [](std::string_view body) {
    const size_t before = Document::ParseCount();
    RenderBody(body, SplitAtSeparators(body), Settings{});
    return Document::ParseCount() - before;
  };
  const std::string section = Repeat("Some \"text\" -- with *emphasis* and `code`.\n\n", 40);
  EXPECT_EQ(parses(Repeat(section + "---\n", 60)), 1u);
  EXPECT_EQ(parses("a\n\n---\n\nb\n\n---\n\nc"), 1u);
  EXPECT_EQ(parses("no separator"), 1u);
  EXPECT_EQ(parses("a\n---\nb\n\n---\n\nc"), 4u);  // a heading's underline: whole and 3 parts
}

// Footnotes, when a directory asks for them.
TEST(RenderMarkdown, Footnotes) {
  const std::string text = "x[^1] and y[^n]\n\n[^1]: one\n[^n]: \"two\"";
  EXPECT_EQ(RenderMarkdown(text, Settings{}),
            "<p>x<a href=\"one\">^1</a> and y<a href=\"%22two%22\">^n</a></p>\n");
  std::string html = RenderMarkdown(text, Settings{false, "", true});
  EXPECT_NE(html.find("<sup class=\"footnote-ref\"><a href=\"#fn-1\""), std::string::npos) << html;
  EXPECT_NE(html.find("<section class=\"footnotes\""), std::string::npos) << html;
  EXPECT_NE(html.find("&ldquo;two&rdquo;"), std::string::npos) << html;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// README-like documents rendered whole; their HTML was checked by eye in a browser.
TEST(RenderMarkdown, FixtureDocuments) {
  struct Fixture {
    const char* name;
    bool highlight;
  };
  const Fixture fixtures[] = {{"readme", true}, {"guide", false}, {"changelog", false}};
  const std::string dir = std::string(QV_SOURCE_DIR) + "/tests/markdown/fixtures/";
  for (const Fixture& fixture : fixtures) {
    std::string markdown = ReadFile(dir + fixture.name + ".md");
    std::string expected = ReadFile(dir + fixture.name + ".html");
    EXPECT_EQ(RenderMarkdown(markdown, fixture.highlight, "monokai"), expected) << fixture.name;
  }
}

}  // namespace
}  // namespace quorvel::markdown
