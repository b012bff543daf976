#include "tmpl/lexer.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace tmpl {
namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsIdentStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool IsIdentChar(char c) {
  return IsIdentStart(c) || IsDigit(c);
}

std::string_view Trim(std::string_view s, size_t& offset) {
  size_t b = 0;
  while (b < s.size() && IsSpace(s[b])) ++b;
  size_t e = s.size();
  while (e > b && IsSpace(s[e - 1])) --e;
  offset += b;
  return s.substr(b, e - b);
}

// The first occurrence of a mark at or after a position, for positions that only grow:
// an answer stays good until the position passes it, so one source is searched once.
class MarkFinder {
 public:
  MarkFinder(std::string_view src, std::string_view mark) : src_(src), mark_(mark) {}
  size_t From(size_t pos) {
    if (found_ == kUnknown || (found_ != std::string_view::npos && found_ < pos))
      found_ = src_.find(mark_, pos);
    return found_;
  }

 private:
  static constexpr size_t kUnknown = std::string_view::npos - 1;
  std::string_view src_;
  std::string_view mark_;
  size_t found_ = kUnknown;
};

// The first word of a tag's inside and the rest.
std::string_view FirstWord(std::string_view s) {
  size_t e = 0;
  while (e < s.size() && !IsSpace(s[e])) ++e;
  return s.substr(0, e);
}

// Finds a closing tag "{% word [arg] %}" (any spacing, on one line) from `pos`; npos when
// missing. `end` gets the offset just past it.
size_t FindEndTag(std::string_view src, size_t pos, std::string_view word, std::string_view arg,
                  size_t& end) {
  for (size_t at = src.find("{%", pos); at != std::string_view::npos; at = src.find("{%", at + 2)) {
    size_t close = src.find("%}", at + 2);
    if (close == std::string_view::npos) return std::string_view::npos;
    std::string_view raw = src.substr(at + 2, close - at - 2);
    if (raw.find('\n') != std::string_view::npos) continue;
    size_t off = 0;
    std::string_view inner = Trim(raw, off);
    std::string_view w = FirstWord(inner);
    if (w != word) continue;
    std::string_view rest = inner.substr(w.size());
    rest = Trim(rest, off);
    if (rest == arg) {
      end = close + 2;
      return at;
    }
  }
  return std::string_view::npos;
}

}  // namespace

SourceMap::SourceMap(std::string_view source, const std::string* file)
    : source_(source), file_(file) {
  line_starts_.push_back(0);
  for (size_t i = 0; i < source.size(); ++i) {
    if (source[i] == '\n') line_starts_.push_back(i + 1);
  }
}

Loc SourceMap::At(size_t offset, std::string_view near) const {
  auto it = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
  size_t line = static_cast<size_t>(it - line_starts_.begin());
  size_t start = line_starts_[line - 1];
  std::uint32_t col = 1;
  for (size_t i = start; i < offset && i < source_.size(); ++i) {
    if ((static_cast<unsigned char>(source_[i]) & 0xC0) != 0x80) ++col;
  }
  return Loc{file_, static_cast<std::uint32_t>(line), col, std::string(near)};
}

// As Django's lexer: "{{ ... }}", "{% ... %}" and "{# ... #}" are tags only when they close
// on the line where they open, at the first closing mark; anything else is text.
Result<std::vector<RawToken>> LexTemplate(const SourceMap& sm) {
  std::string_view src = sm.source();
  std::vector<RawToken> out;
  MarkFinder var_close(src, "}}"), tag_close(src, "%}"), comment_close(src, "#}");
  MarkFinder newline(src, "\n");
  size_t pos = 0;   // start of the text not yet taken
  size_t scan = 0;  // where to look for the next opening mark
  auto text = [&](size_t from, size_t to) {
    if (to > from) out.push_back(RawToken{RawKind::kText, src.substr(from, to - from), from});
  };
  while (scan < src.size()) {
    size_t open = src.find('{', scan);
    if (open == std::string_view::npos || open + 1 >= src.size()) break;
    char kind = src[open + 1];
    MarkFinder* closer = kind == '{'   ? &var_close
                         : kind == '%' ? &tag_close
                         : kind == '#' ? &comment_close
                                       : nullptr;
    size_t close = closer ? closer->From(open + 2) : std::string_view::npos;
    if (close == std::string_view::npos || close > newline.From(open + 2)) {
      scan = open + 1;  // not a tag: the text goes on
      continue;
    }
    text(pos, open);
    pos = scan = close + 2;
    if (kind == '#') continue;
    size_t inner_off = open + 2;
    std::string_view inner = Trim(src.substr(open + 2, close - open - 2), inner_off);
    if (kind == '{') {
      out.push_back(RawToken{RawKind::kVar, inner, inner_off});
      continue;
    }
    std::string_view word = FirstWord(inner);
    if (word == "verbatim" || word == "comment") {
      // Everything up to the matching end tag is kept as text (verbatim) or dropped.
      size_t arg_off = 0;
      std::string_view arg =
          word == "verbatim" ? Trim(inner.substr(word.size()), arg_off) : std::string_view();
      std::string end_word = "end" + std::string(word);
      size_t end = 0;
      size_t at = FindEndTag(src, pos, end_word, arg, end);
      if (at == std::string_view::npos) {
        return LocatedError(
            kSenderParser, sm.At(inner_off, word),
            "'" + std::string(word) + "' tag is not closed with '" + end_word + "'");
      }
      if (word == "verbatim") text(pos, at);
      pos = scan = end;
      continue;
    }
    out.push_back(RawToken{RawKind::kTag, inner, inner_off});
  }
  text(pos, src.size());
  return out;
}

Result<std::vector<Tok>> LexExpression(std::string_view s, size_t offset, const SourceMap& sm) {
  static constexpr std::string_view kOps2[] = {"==", "!=", "<=", ">=", "&&", "||"};
  static constexpr std::string_view kOps1 = "<>+-*/%()[],.|:=!";
  std::vector<Tok> out;
  size_t i = 0;
  auto fail = [&](size_t at, std::string_view near, std::string_view msg) -> Error {
    return LocatedError(kSenderLexer, sm.At(offset + at, near), msg);
  };
  // A sign starts a number where no operand ends before it ("add:-1", "(-2"), or where a
  // blank comes before it and a digit after it ("ifequal x -5"; "x - 5" subtracts).
  auto operand_before = [&] {
    if (out.empty()) return false;
    const Tok& t = out.back();
    return t.kind != TokKind::kOp || t.text == ")" || t.text == "]";
  };
  auto signed_number = [&](size_t at) {
    return (s[at] == '-' || s[at] == '+') && at + 1 < s.size() && IsDigit(s[at + 1]) &&
           (!operand_before() || (at > 0 && IsSpace(s[at - 1])));
  };
  while (i < s.size()) {
    char c = s[i];
    if (IsSpace(c)) {
      ++i;
      continue;
    }
    Tok t;
    t.offset = offset + i;
    size_t start = i;
    bool after_dot = !out.empty() && out.back().IsOp(".");
    if (IsDigit(c) || signed_number(i)) {
      if (!IsDigit(c)) ++i;
      while (i < s.size() && IsDigit(s[i])) ++i;
      bool is_float = false;
      if (!after_dot && i < s.size() && s[i] == '.') {
        if (i + 1 < s.size() && IsDigit(s[i + 1])) {
          is_float = true;
          ++i;
          while (i < s.size() && IsDigit(s[i])) ++i;
        } else if (i + 2 < s.size() && (s[i + 1] == 'e' || s[i + 1] == 'E') &&
                   (IsDigit(s[i + 2]) || ((s[i + 2] == '+' || s[i + 2] == '-') &&
                                          i + 3 < s.size() && IsDigit(s[i + 3])))) {
          ++i;  // "1.e1": the exponent follows
          is_float = true;
        } else if (i + 1 == s.size() || !IsIdentChar(s[i + 1])) {
          // "2." is no number to Django but a variable "2" with an empty member, which
          // nothing can hold: a name no context binds.
          ++i;
          t.kind = TokKind::kIdent;
          t.text = s.substr(start, i - start);
          out.push_back(std::move(t));
          continue;
        }
      }
      if (!after_dot && i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        if (j < s.size() && IsDigit(s[j])) {
          is_float = true;
          i = j;
          while (i < s.size() && IsDigit(s[i])) ++i;
        }
      }
      if (i < s.size() && IsIdentStart(s[i])) {
        while (i < s.size() && IsIdentChar(s[i])) ++i;
        return fail(start, s.substr(start, i - start),
                    "invalid number '" + std::string(s.substr(start, i - start)) + "'");
      }
      t.text = s.substr(start, i - start);
      std::string num(t.text.starts_with('+') ? t.text.substr(1) : t.text);
      if (!is_float) {
        auto res = std::from_chars(num.data(), num.data() + num.size(), t.i);
        if (res.ec == std::errc()) {
          t.kind = TokKind::kInt;
          out.push_back(std::move(t));
          continue;
        }
      }
      t.kind = TokKind::kFloat;
      t.d = std::strtod(num.c_str(), nullptr);
      out.push_back(std::move(t));
      continue;
    }
    if (IsIdentStart(c)) {
      while (i < s.size() && IsIdentChar(s[i])) ++i;
      t.kind = TokKind::kIdent;
      t.text = s.substr(start, i - start);
      out.push_back(std::move(t));
      continue;
    }
    if (c == '"' || c == '\'') {
      // As Django: only the quote and the backslash itself are escaped.
      ++i;
      std::string value;
      bool closed = false;
      while (i < s.size()) {
        if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == c || s[i + 1] == '\\')) {
          value += s[i + 1];
          i += 2;
          continue;
        }
        if (s[i] == c) {
          closed = true;
          ++i;
          break;
        }
        value += s[i++];
      }
      if (!closed)
        return fail(start, s.substr(start, std::min<size_t>(s.size() - start, 20)),
                    "string literal is not closed");
      t.kind = TokKind::kString;
      t.text = s.substr(start, i - start);
      t.str = std::move(value);
      out.push_back(std::move(t));
      continue;
    }
    bool matched = false;
    for (std::string_view op : kOps2) {
      if (s.substr(i, 2) == op) {
        t.kind = TokKind::kOp;
        t.text = s.substr(i, 2);
        i += 2;
        matched = true;
        break;
      }
    }
    if (!matched && kOps1.find(c) != std::string_view::npos) {
      t.kind = TokKind::kOp;
      t.text = s.substr(i, 1);
      ++i;
      matched = true;
    }
    if (!matched)
      return fail(start, s.substr(start, 1), "unexpected character '" + std::string(1, c) + "'");
    out.push_back(std::move(t));
  }
  Tok end;
  end.kind = TokKind::kEnd;
  end.offset = offset + s.size();
  out.push_back(std::move(end));
  return out;
}

}  // namespace tmpl
