/*
 * Guesses a highlighter definition name from a code block's text by tests tried in a fixed order,
 * where the first match wins. Leading whitespace is dropped first. A shebang goes through
 * ShebangInterpreter, which strips the path, "env" with its options and any version suffix, and
 * then through ByInterpreter. The other tests look at the start of the text or at the start of any
 * line. Results are views of static literals.
 */
#include "highlight/engine/guess.h"

#include <array>
#include <cctype>
#include <utility>

namespace highlight {
namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// `prefix` must already be lower case: only the text's characters are folded.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

std::string_view TrimLeft(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  return text.substr(i);
}

std::string_view TrimRight(std::string_view text) {
  size_t n = text.size();
  while (n > 0 && std::isspace(static_cast<unsigned char>(text[n - 1]))) --n;
  return text.substr(0, n);
}

std::string_view FirstLine(std::string_view text) {
  return text.substr(0, text.find('\n'));
}

// True when some line of `code` starts with `prefix`.
bool AnyLineStartsWith(std::string_view code, std::string_view prefix) {
  // Tests the start of each line, including a last line without '\n'; a trailing '\n' adds no
  // empty line.
  for (size_t pos = 0; pos < code.size();) {
    if (StartsWith(code.substr(pos), prefix)) return true;
    size_t nl = code.find('\n', pos);
    if (nl == std::string_view::npos) break;
    pos = nl + 1;
  }
  return false;
}

// "#!/usr/bin/env python3 -u" -> "python"; "#!/bin/sh" -> "sh".
std::string_view ShebangInterpreter(std::string_view line) {
  auto next_word = [&line]() {
    line = TrimLeft(line);
    size_t end = 0;
    while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end]))) ++end;
    std::string_view word = line.substr(0, end);
    line.remove_prefix(end);
    return word;
  };
  std::string_view program = next_word();
  // When there is no '/', rfind gives npos, and npos + 1 wraps to 0, so the whole word is kept:
  // "/usr/bin/env" gives "env".
  program = program.substr(program.rfind('/') + 1);
  if (program == "env") {
    // Skips env options such as "-S"; if only options follow, the loop ends on "", which
    // ByInterpreter maps to "".
    do program = next_word();
    while (StartsWith(program, "-"));
  }
  // Trailing digits and dots go: "python3.11" gives "python", and a word of digits alone gives "".
  while (!program.empty() &&
         (std::isdigit(static_cast<unsigned char>(program.back())) || program.back() == '.')) {
    program.remove_suffix(1);
  }
  return program;
}

std::string_view ByInterpreter(std::string_view program) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kInterpreters{{
      {"sh", "Bash"},
      {"bash", "Bash"},
      {"dash", "Bash"},
      {"ksh", "Bash"},
      {"ash", "Bash"},
      {"zsh", "Zsh"},
      {"fish", "Fish"},
      {"python", "Python"},
      {"node", "JavaScript"},
      {"nodejs", "JavaScript"},
      {"perl", "Perl"},
      {"ruby", "Ruby"},
      {"php", "PHP/PHP"},
      {"lua", "Lua"},
      {"awk", "AWK"},
      {"gawk", "AWK"},
  }};
  // The match is exact and case-sensitive, so "Python" is not found.
  for (const auto& [name, language] : kInterpreters) {
    if (name == program) return language;
  }
  // GuessLanguage returns this as it is, so a shebang naming an unknown program yields "" and no
  // later test runs.
  return "";
}

bool LooksLikeJson(std::string_view code) {
  std::string_view body = TrimRight(code);
  // "{}" is the shortest text that can pass.
  if (body.size() < 2) return false;
  char open = body.front();
  char close = body.back();
  if (!((open == '{' && close == '}') || (open == '[' && close == ']'))) return false;
  // "[section]" is INI and "{ x }" a block; JSON continues with a value or the end.
  std::string_view inner = TrimLeft(body.substr(1));
  char c = inner.empty() ? '\0' : inner.front();
  // An object must open with a key string or be empty: '{"a":1}' and "{ }" pass, "{ x }" fails.
  if (open == '{') return c == '"' || c == '}';
  // "[1, 2]", "[-3]", "[[]]" and "[]" pass; "[section]" fails, and so do "[true]" and "[null]".
  return c == '{' || c == '[' || c == '"' || c == ']' || c == '-' ||
         std::isdigit(static_cast<unsigned char>(c));
}

}  // namespace

std::string_view GuessLanguage(std::string_view code) {
  std::string_view text = TrimLeft(code);
  // "#!/bin/sh\necho" gives "/bin/sh" after the "#!" is cut, then "sh", then "Bash".
  if (StartsWith(text, "#!")) return ByInterpreter(ShebangInterpreter(FirstLine(text).substr(2)));
  if (StartsWith(text, "<?php")) return "PHP/PHP";
  if (StartsWith(text, "<?xml")) return "XML";
  if (StartsWithNoCase(text, "<!doctype html") || StartsWithNoCase(text, "<html")) return "HTML";
  // A diff without a git header needs a leading "--- " and also a "+++ " line.
  if (StartsWith(text, "diff --git ") ||
      (StartsWith(text, "--- ") && AnyLineStartsWith(text, "+++ "))) {
    return "Diff";
  }
  if (LooksLikeJson(text)) return "JSON";
  if (StartsWith(text, "FROM ")) return "Dockerfile";
  // Only the first line was trimmed, so an indented "#include" on a later line does not count.
  if (AnyLineStartsWith(text, "#include ") || AnyLineStartsWith(text, "#include<")) return "C++";
  // A "package " opening alone is not enough; a "func " line must also appear.
  if (StartsWith(text, "package ") && AnyLineStartsWith(text, "func ")) return "Go";
  if (AnyLineStartsWith(text, "fn main(") || AnyLineStartsWith(text, "use std::")) return "Rust";
  if (AnyLineStartsWith(text, "def ") || AnyLineStartsWith(text, "from __future__")) {
    return "Python";
  }
  return "";
}

}  // namespace highlight
