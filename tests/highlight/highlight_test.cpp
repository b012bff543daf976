/*
 * Checks CodeToHtml end to end on a small Python sample: the frame and per-token inline styles of
 * two themes, style and language lookup, plain output for overlong lines and unknown languages,
 * and that every byte and line of the source survives. VisibleText and Count reduce the HTML to
 * what a reader sees and to tallies of spans, so most tests compare against the source instead of
 * exact markup.
 */
#include "highlight/highlight.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <string_view>

namespace highlight {
namespace {

constexpr std::string_view kPython =
    "import os\n"
    "# comment <x>\n"
    "print(\"a & b\", 42)\n";

// The text a browser shows: tags dropped, the four escapes undone.
std::string VisibleText(std::string_view html) {
  std::string text;
  for (size_t i = 0; i < html.size(); ++i) {
    // A tag is skipped by jumping to its closing '>'; the loop's increment then steps past it.
    if (html[i] == '<') {
      i = html.find('>', i);
      continue;
    }
    // Only the four escapes are expected; any other entity becomes a double quote, so an
    // unexpected kind shows up as a text mismatch.
    if (html[i] == '&') {
      size_t end = html.find(';', i);
      std::string_view entity = html.substr(i, end - i + 1);
      text += entity == "&amp;" ? '&' : entity == "&lt;" ? '<' : entity == "&gt;" ? '>' : '"';
      i = end;
      continue;
    }
    text += html[i];
  }
  return text;
}

size_t Count(std::string_view haystack, std::string_view needle) {
  size_t count = 0;
  // Overlapping matches count, because the search restarts one byte after each hit.
  for (size_t pos = haystack.find(needle); pos != std::string_view::npos;
       pos = haystack.find(needle, pos + 1)) {
    ++count;
  }
  return count;
}

// A failure is recorded against the test and becomes an empty string, so the checks that follow
// fail instead of the test stopping.
std::string Highlight(std::string_view code, std::string_view language, std::string_view style) {
  auto html = CodeToHtml(code, language, style);
  EXPECT_TRUE(html.has_value()) << code;
  return html.value_or("");
}

TEST(CodeToHtml, MonokaiWritesFrameLinesAndTokensWithInlineStyles) {
  std::string html = Highlight(kPython, "python", "monokai");
  // rfind from position 0 can only match at the start, so this asserts that the output begins with
  // the frame and the first line's span.
  EXPECT_EQ(html.rfind("<pre tabindex=\"0\" style=\"color:#f8f8f2;background-color:#272822;\">"
                       "<code><span><span style=\"color:#f92672\">import</span> os\n</span>",
                       0),
            0u)
      << html;
  EXPECT_NE(html.find("<span style=\"color:#75715e\"># comment &lt;x&gt;</span>"),
            std::string::npos);
  EXPECT_NE(html.find("<span style=\"color:#e6db74\">&quot;a &amp; b&quot;</span>"),
            std::string::npos);
  EXPECT_NE(html.find("<span style=\"color:#ae81ff\">42</span>"), std::string::npos);
  // The last 21 bytes are the final newline, the close of the last line span, and the code and pre
  // closers.
  EXPECT_EQ(html.substr(html.size() - 21), "\n</span></code></pre>");
  // There is no class attribute anywhere: all colour comes from inline style attributes.
  EXPECT_EQ(html.find("class="), std::string::npos);
  EXPECT_EQ(VisibleText(html), kPython);
}

TEST(CodeToHtml, SwapoffThemeHasItsOwnColours) {
  std::string html = Highlight(kPython, "python", "swapoff");
  EXPECT_EQ(html.rfind("<pre tabindex=\"0\" style=\"color:#e5e5e5;background-color:#000000;\">", 0),
            0u)
      << html;
  EXPECT_NE(html.find("<span style=\"color:#00ff00;font-weight:bold\">import</span>"),
            std::string::npos);
  EXPECT_NE(html.find("<span style=\"color:#007f7f\"># comment &lt;x&gt;</span>"),
            std::string::npos);
  EXPECT_NE(
      html.find("<span style=\"color:#00ffff;font-weight:bold\">&quot;a &amp; b&quot;</span>"),
      std::string::npos);
  EXPECT_NE(html.find("<span style=\"color:#ffff00;font-weight:bold\">42</span>"),
            std::string::npos);
}

TEST(CodeToHtml, StyleNames) {
  std::string swapoff = Highlight(kPython, "python", "swapoff");
  // Unknown and empty style names both fall back to the swapoff output, and style names match
  // regardless of case.
  EXPECT_EQ(Highlight(kPython, "python", "no-such-style"), swapoff);
  EXPECT_EQ(Highlight(kPython, "python", ""), swapoff);
  EXPECT_EQ(Highlight(kPython, "python", "Monokai"), Highlight(kPython, "python", "monokai"));
  std::string github = Highlight(kPython, "python", "github-dark");
  EXPECT_NE(github, swapoff);
  EXPECT_NE(github, Highlight(kPython, "python", "monokai"));
}

TEST(CodeToHtml, LanguageByNameExtensionOrAlias) {
  struct Case {
    std::string_view language;
    std::string_view code;
  };
  const Case cases[] = {
      {"python", "def f(): return 1\n"},
      {"Python", "def f(): return 1\n"},
      {"PY", "def f(): return 1\n"},
      {"js", "const x = 'a';\n"},
      {"sh", "echo \"$HOME\"\n"},
      {"cpp", "int main() { return 0; }\n"},
      {"yaml", "key: 'value'\n"},
      {"go", "func main() {}\n"},
      {"rust", "fn main() { let x = 1; }\n"},
      {"golang", "func main() {}\n"},
      {"shell", "echo \"$HOME\"\n"},
      {" c++ ", "int x = 0;\n"},
      {"shellscript", "echo \"$HOME\"\n"},
      {"zsh", "echo \"$HOME\"\n"},
      {"console", "echo \"$HOME\"\n"},
      {"yml", "key: 'value'\n"},
      {"jsx", "const x = <div>{'a'}</div>;\n"},
      {"tsx", "const x: number = 1;\n"},
  };
  // Each spelling must select a real lexer, which shows as at least one styled span, and must
  // leave the text unchanged; " c++ " shows that surrounding spaces are ignored.
  for (const Case& c : cases) {
    std::string html = Highlight(c.code, c.language, "monokai");
    EXPECT_NE(html.find("<span style="), std::string::npos) << c.language << ": " << html;
    EXPECT_EQ(VisibleText(html), c.code);
  }
}

// An info string of several words names its language by the whole string, else by its first word.
TEST(CodeToHtml, LanguageOfALongerInfoString) {
  constexpr std::string_view kJs = "const x = 'a';\n";
  const std::string js = Highlight(kJs, "js", "monokai");
  EXPECT_EQ(Highlight(kJs, "js filename=\"a.js\"", "monokai"), js);
  EXPECT_EQ(Highlight(kJs, "ts twoslash", "monokai"), Highlight(kJs, "ts", "monokai"));
  // After the whole string, only the first word is tried, so an unknown first word gives plain
  // output even when a later word names a language.
  EXPECT_EQ(Highlight(kJs, "nosuch js", "monokai").find("<span style="), std::string::npos);
}

// Minified code on one line is written plain, at once: the highlighter takes time that grows
// with the square of a line's length (980 KB took over 30 seconds).
TEST(CodeToHtml, LongLinesArePlain) {
  std::string at_limit;
  while (at_limit.size() + 10 <= kMaxHighlightedLine) at_limit += "var a=\"1\";";
  EXPECT_NE(Highlight(at_limit + "\n", "js", "monokai").find("<span style="), std::string::npos);

  std::string minified;
  while (minified.size() < 980 * 1024) minified += "var a=\"<\";";
  const std::string code = "var first = 1;\n" + minified + "\n";
  const std::clock_t start = std::clock();  // processor time: steady on a busy machine
  std::string html = Highlight(code, "js", "monokai");
  const double took = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  // No styled span appears anywhere, so even the short first line is plain: one overlong line
  // makes the whole block plain.
  EXPECT_EQ(html.find("<span style="), std::string::npos);
  EXPECT_EQ(VisibleText(html), code);
  EXPECT_NE(html.find("var a=&quot;&lt;&quot;;"), std::string::npos);
  EXPECT_LT(took, 2.0);
}

TEST(CodeToHtml, GuessesOnlyWithoutLanguage) {
  constexpr std::string_view kScript = "#!/bin/sh\necho \"hi\"\n";
  EXPECT_NE(Highlight(kScript, "", "monokai").find("<span style="), std::string::npos);
  // A language the highlighter lacks is plain text, not a guess.
  std::string plain = Highlight(kScript, "no-such-language", "monokai");
  // The plain form keeps the theme's frame colours and wraps each line in a bare span.
  EXPECT_EQ(plain,
            "<pre tabindex=\"0\" style=\"color:#f8f8f2;background-color:#272822;\"><code>"
            "<span>#!/bin/sh\n</span><span>echo &quot;hi&quot;\n</span></code></pre>");
  EXPECT_EQ(Highlight("just words\n", "", "monokai").find("<span style="), std::string::npos);
}

TEST(CodeToHtml, StateCarriesAcrossLines) {
  std::string html = Highlight("int a; /* one\n two */ int b;\n", "c", "monokai");
  // The second line starts inside the block comment opened on the first, so its span begins with
  // the comment colour.
  EXPECT_NE(html.find("<span><span style=\"color:#75715e\"> two */</span>"), std::string::npos)
      << html;
}

TEST(CodeToHtml, KeepsEveryByteAndLine) {
  const std::string_view cases[] = {
      "",
      "no newline at end",
      "\n\n\n",
      "s = \"naïve — 😀 café\"  # ünïcode\nx = '€'\n",
      "a\tb\x01 < > & \"\n",
  };
  for (std::string_view code : cases) {
    std::string html = Highlight(code, "python", "monokai");
    EXPECT_EQ(VisibleText(html), code) << html;
    // There is one bare span per line. A trailing newline closes the last line, and otherwise the
    // unterminated tail counts as one more: "\n\n\n" gives 3 and "no newline at end" gives 1.
    // Styled spans begin with "<span style=" and are not counted.
    size_t lines = Count(code, "\n") + (code.empty() || code.back() == '\n' ? 0 : 1);
    EXPECT_EQ(Count(html, "<span>"), lines) << html;
  }
}

TEST(CodeToHtml, RefusesInvalidUtf8) {
  // Invalid input yields no value at all, both with a named language and when guessing.
  EXPECT_FALSE(CodeToHtml("x = '\xff'\n", "python", "monokai"));
  EXPECT_FALSE(CodeToHtml("\xc3", "", "monokai"));
  EXPECT_FALSE(CodeToHtml("\xed\xa0\x80", "", "monokai"));  // a UTF-16 surrogate
}

}  // namespace
}  // namespace highlight
