/*
 * Gives template values Python's conversions and reprs. Text is parsed as Python's int() and
 * float() read it, with surrounding ASCII whitespace trimmed and '_' allowed between digits. ToInt
 * and ToFloat report kType for a kind that has no number and kValue for text or doubles that
 * cannot be read. Callers choose between an error, empty text or the input by which of these
 * occurs. Items gives what iterating a value yields. Repr, StrRepr and FloatRepr spell values as
 * Python's repr does, and Repr builds containers from the other two.
 */
#include "tmpl/filters/py_value.h"

#include <fmt/format.h>
#include <utf8proc.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "tmpl/filters/unicode.h"
#include "tmpl/int_text.h"

namespace tmpl::py {
namespace {

std::string_view StripAscii(std::string_view s) {
  auto space = [](char c) {
    // The stripped characters are space, \t through \r, and 0x1c to 0x1f, which Python also counts
    // as whitespace.
    return c == ' ' || (c >= '\t' && c <= '\r') || (c >= 0x1c && c <= 0x1f);
  };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// Removes the '_' Python allows between digits; false when one stands elsewhere.
bool DropUnderscores(std::string_view s, std::string* out) {
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '_') {
      *out += s[i];
      continue;
    }
    auto digit = [&](size_t k) { return k < s.size() && s[k] >= '0' && s[k] <= '9'; };
    // An underscore must sit between two ASCII digits. "1_000" becomes "1000", while "_1", "1_"
    // and "1__0" fail.
    if (i == 0 || !digit(i - 1) || !digit(i + 1)) return false;
  }
  return true;
}

bool Printable(char32_t c) {
  if (c == ' ') return true;
  if (c < 0x20 || c == 0x7F) return false;
  if (c < 0x7F) return true;
  // Beyond ASCII, control, format, surrogate, private-use, unassigned, line- and
  // paragraph-separator and space characters are not printable, so StrRepr escapes them. For
  // example, U+00A0 is a space and U+200B is a format character.
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_CS:
    case UTF8PROC_CATEGORY_CO:
    case UTF8PROC_CATEGORY_CN:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
    case UTF8PROC_CATEGORY_ZS:
      return false;
    default:
      return true;
  }
}

}  // namespace

bool ParseInt(std::string_view text, std::int64_t* out) {
  std::string s;
  if (!DropUnderscores(StripAscii(text), &s)) return false;
  std::string_view digits = s;
  bool negative = false;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  // The remaining digits must be base 10. " -1_000 " gives -1000, while "3.7" and "" fail.
  return DigitsToInt(digits, 10, negative, out) == IntText::kOk;
}

bool ParseFloat(std::string_view text, double* out) {
  std::string s;
  if (!DropUnderscores(StripAscii(text), &s)) return false;
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::string rest;
  for (size_t k = i; k < s.size(); ++k) rest += static_cast<char>(std::tolower(s[k]));
  // The words inf, infinity and nan are matched in any case, with an optional sign, and handed to
  // strtod.
  if (rest == "inf" || rest == "infinity" || rest == "nan") {
    *out = std::strtod(s.c_str(), nullptr);
    return true;
  }
  // digits [. digits] [e [sign] digits], with digits on at least one side of the point.
  size_t digits = 0, k = i;
  while (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) ++k, ++digits;
  if (k < s.size() && s[k] == '.') {
    ++k;
    while (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) ++k, ++digits;
  }
  // At least one digit is needed on either side of the point, so ".5" and "5." pass and "." and
  // "e3" fail.
  if (digits == 0) return false;
  if (k < s.size() && (s[k] == 'e' || s[k] == 'E')) {
    ++k;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
    size_t exp_digits = 0;
    while (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) ++k, ++exp_digits;
    // An exponent marker needs digits, so "1e" and "1e+" fail.
    if (exp_digits == 0) return false;
  }
  if (k != s.size()) return false;
  *out = std::strtod(s.c_str(), nullptr);
  return true;
}

Fail ToInt(const Value& v, std::int64_t* out) {
  switch (v.kind()) {
    case Value::Kind::kInt:
      *out = v.AsInt();
      return Fail::kNone;
    case Value::Kind::kBool:
      *out = v.AsBool() ? 1 : 0;
      return Fail::kNone;
    case Value::Kind::kDouble: {
      double d = v.AsDouble();
      // Doubles are truncated toward zero, so 2.9 gives 2 and -2.9 gives -2. Non-finite values and
      // magnitudes of 9.2e18 or more are kValue, since they would not fit in int64.
      if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) return Fail::kValue;
      *out = static_cast<std::int64_t>(d);
      return Fail::kNone;
    }
    case Value::Kind::kString:
      // Text must read as an integer, so "3.7" is kValue here even though ToFloat accepts it.
      return ParseInt(v.AsString(), out) ? Fail::kNone : Fail::kValue;
    default:
      return Fail::kType;
  }
}

Fail ToFloat(const Value& v, double* out) {
  switch (v.kind()) {
    case Value::Kind::kInt:
      *out = static_cast<double>(v.AsInt());
      return Fail::kNone;
    case Value::Kind::kBool:
      *out = v.AsBool() ? 1 : 0;
      return Fail::kNone;
    case Value::Kind::kDouble:
      *out = v.AsDouble();
      return Fail::kNone;
    case Value::Kind::kString:
      return ParseFloat(v.AsString(), out) ? Fail::kNone : Fail::kValue;
    default:
      return Fail::kType;
  }
}

std::string Str(const Value& v) {
  return v.ToString();
}

// A list is copied whole, null yields nothing, text yields one-character texts, and a map yields
// its keys only. Any other kind cannot be iterated.
std::optional<List> Items(const Value& v) {
  List items;
  switch (v.kind()) {
    case Value::Kind::kList:
      return v.AsList();
    case Value::Kind::kNull:
      return items;
    case Value::Kind::kString:
      for (char32_t c : text::Decode(v.AsString()))
        items.emplace_back(text::Encode(std::u32string(1, c)));
      return items;
    case Value::Kind::kMap:
      for (const auto& [k, e] : v.AsMap()) items.emplace_back(k);
      return items;
    default:
      return std::nullopt;
  }
}

std::string FloatRepr(double d) {
  if (std::isnan(d)) return "nan";
  if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
  return FormatDouble(d);
}

std::string StrRepr(std::string_view s) {
  bool has_single = s.find('\'') != std::string_view::npos;
  bool has_double = s.find('"') != std::string_view::npos;
  // Double quotes are used only when the text has a single quote and no double quote. it's gives
  // "it's", while text holding both kinds keeps single quotes and escapes the single quote.
  char quote = has_single && !has_double ? '"' : '\'';
  std::string out(1, quote);
  for (char32_t c : text::Decode(s)) {
    if (c == static_cast<char32_t>(quote) || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (Printable(c)) {
      text::AppendUtf8(out, c);
    } else {
      AppendEscapedCodePoint(out, c);
    }
  }
  out += quote;
  return out;
}

void AppendEscapedCodePoint(std::string& out, char32_t c) {
  if (c < 0x100) {
    out += fmt::format("\\x{:02x}", static_cast<unsigned>(c));
  } else if (c < 0x10000) {
    out += fmt::format("\\u{:04x}", static_cast<unsigned>(c));
  } else {
    out += fmt::format("\\U{:08x}", static_cast<unsigned>(c));
  }
}

std::string Repr(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::kNull:
      return "None";
    case Value::Kind::kString:
      return StrRepr(v.AsString());
    case Value::Kind::kDouble:
      return FloatRepr(v.AsDouble());
    case Value::Kind::kList: {
      std::string out = "[";
      for (const Value& e : v.AsList()) {
        // out starts as "[", so a size above 1 means an element has already been written and needs
        // a separator.
        if (out.size() > 1) out += ", ";
        out += Repr(e);
      }
      return out + "]";
    }
    case Value::Kind::kMap: {
      std::string out = "{";
      for (const auto& [k, e] : v.AsMap()) {
        if (out.size() > 1) out += ", ";
        out += StrRepr(k) + ": " + Repr(e);
      }
      return out + "}";
    }
    case Value::Kind::kRecord: {
      const Record& r = v.AsRecord();
      std::string out = "{";
      for (std::string_view name : r.FieldNames()) {
        if (out.size() > 1) out += ", ";
        out += StrRepr(name) + ": " + Repr(r.Field(name));
      }
      return out + "}";
    }
    default:
      return v.ToString();
  }
}

}  // namespace tmpl::py
