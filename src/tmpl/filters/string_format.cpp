/*
 * Applies Python's printf-style % operator to a single template value. PercentFormat copies
 * literal text, and for each '%' reads an optional mapping key, flags, width, precision and length
 * modifiers into a FormatSpec. Convert then picks FormatInt, FormatFloat or FormatText by the
 * conversion character, and all three finish in Pad for the width. Any step Python would reject
 * returns nullopt, which abandons the whole result. Positional conversions may use the one value
 * only once, while keyed conversions look their key up in a map value and may repeat.
 */
#include "tmpl/filters/string_format.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdio>

#include "tmpl/filters/py_value.h"
#include "tmpl/filters/unicode.h"

namespace tmpl::filters {
namespace {

// A width of 0 means no padding; conversion holds the format character.
struct FormatSpec {
  bool left = false, plus = false, space = false, alt = false, zero = false;
  int width = 0;
  int precision = -1;  // -1: none
  char conversion = 0;
};

// Pads `body` (code points) to the width; `sign_len` leading characters (sign, 0x) stay
// in front of zero padding.
std::string Pad(std::string body, const FormatSpec& fmt_spec, size_t sign_len, bool numeric) {
  size_t length = text::Length(body);
  // Width counts code points, so a multi-byte UTF-8 character fills one column; left justification
  // wins over zero fill, which applies only to numbers.
  if (static_cast<int>(length) >= fmt_spec.width) return body;
  size_t pad = static_cast<size_t>(fmt_spec.width) - length;
  if (fmt_spec.left) return body + std::string(pad, ' ');
  if (fmt_spec.zero && numeric)
    return body.substr(0, sign_len) + std::string(pad, '0') + body.substr(sign_len);
  return std::string(pad, ' ') + body;
}

std::string SignOf(bool negative, const FormatSpec& fmt_spec) {
  if (negative) return "-";
  if (fmt_spec.plus) return "+";
  if (fmt_spec.space) return " ";
  return "";
}

std::optional<std::string> FormatInt(const Value& v, const FormatSpec& fmt_spec) {
  std::int64_t n = 0;
  char c = fmt_spec.conversion;
  if (v.IsInt() || v.IsBool()) {
    // Booleans format as 0 and 1.
    n = v.IsBool() ? v.AsBool() : v.AsInt();
  } else if (v.IsDouble()) {
    // %d truncates any number; %o and %x take integers only, which integral doubles (our
    // numbers from JSON) are.
    double d = v.AsDouble();
    // The range check keeps the conversion to int64 defined; %d of 2.7 gives 2 and of -2.7 gives
    // -2, but %x of 2.5 fails.
    if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) return std::nullopt;
    if (c != 'd' && c != 'i' && c != 'u' && d != std::trunc(d)) return std::nullopt;
    n = static_cast<std::int64_t>(d);
  } else {
    return std::nullopt;  // Python: a number is required
  }
  bool negative = n < 0;
  // Negating in unsigned arithmetic gives the magnitude even for the most negative int64, whose
  // positive value does not fit.
  unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(n) : n;
  std::string digits, prefix;
  switch (c) {
    case 'o':
      digits = fmt::format("{:o}", magnitude);
      prefix = fmt_spec.alt ? "0o" : "";
      break;
    case 'x':
      digits = fmt::format("{:x}", magnitude);
      prefix = fmt_spec.alt ? "0x" : "";
      break;
    case 'X':
      digits = fmt::format("{:X}", magnitude);
      prefix = fmt_spec.alt ? "0X" : "";
      break;
    default:
      digits = std::to_string(magnitude);
  }
  // For integers precision is a minimum digit count: %.5d of 42 gives "00042".
  if (fmt_spec.precision > static_cast<int>(digits.size())) {
    digits.insert(0, static_cast<size_t>(fmt_spec.precision) - digits.size(), '0');
  }
  // head holds sign and base prefix so that zero fill lands after both.
  std::string head = SignOf(negative, fmt_spec) + prefix;
  return Pad(head + digits, fmt_spec, head.size(), true);
}

std::optional<std::string> FormatFloat(const Value& v, const FormatSpec& fmt_spec) {
  if (!v.IsNumber() && !v.IsBool()) return std::nullopt;
  double d = v.IsBool() ? v.AsBool() : v.ToDouble();
  std::string c_format = "%";
  if (fmt_spec.alt) c_format += '#';
  if (fmt_spec.plus) c_format += '+';
  if (fmt_spec.space) c_format += ' ';
  c_format += '.';
  // Width is left out of the C format and applied by Pad in code points; precision defaults to 6
  // as in C and is capped at 300, and output that does not fit the 512-byte buffer returns
  // nullopt.
  c_format += std::to_string(fmt_spec.precision < 0 ? 6 : std::min(fmt_spec.precision, 300));
  c_format += fmt_spec.conversion;
  char buf[512];
  int n = std::snprintf(buf, sizeof buf, c_format.c_str(), d);
  if (n < 0 || n >= static_cast<int>(sizeof buf)) return std::nullopt;
  std::string body(buf, static_cast<size_t>(n));
  size_t sign_len = (!body.empty() && (body[0] == '-' || body[0] == '+' || body[0] == ' ')) ? 1 : 0;
  // Only finite numbers take zero fill, so "inf" and "nan" are padded with blanks.
  return Pad(body, fmt_spec, sign_len, std::isfinite(d));
}

std::optional<std::string> FormatText(std::string s, const FormatSpec& fmt_spec) {
  // Precision cuts text to that many code points: "%.3s" of "héllo" gives "hél".
  if (fmt_spec.precision >= 0) {
    std::u32string chars = text::Decode(s);
    if (chars.size() > static_cast<size_t>(fmt_spec.precision)) {
      s = text::Encode(
          std::u32string_view(chars).substr(0, static_cast<size_t>(fmt_spec.precision)));
    }
  }
  return Pad(std::move(s), fmt_spec, 0, false);
}

// repr() with everything beyond ASCII escaped, as Python's ascii().
std::string AsciiRepr(const Value& v) {
  std::string out;
  for (char32_t c : text::Decode(py::Repr(v))) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      py::AppendEscapedCodePoint(out, c);
    }
  }
  return out;
}

std::optional<std::string> Convert(const Value& v, const FormatSpec& fmt_spec) {
  switch (fmt_spec.conversion) {
    case 'd':
    case 'i':
    case 'u':
    case 'o':
    case 'x':
    case 'X':
      return FormatInt(v, fmt_spec);
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
      return FormatFloat(v, fmt_spec);
    case 's':
      return FormatText(py::Str(v), fmt_spec);
    case 'r':
      return FormatText(py::Repr(v), fmt_spec);
    case 'a':
      return FormatText(AsciiRepr(v), fmt_spec);
    case 'c':
      // %c takes an integral number within the code point range or text of exactly one character:
      // 65 gives "A".
      if (v.IsNumber() && v.ToDouble() >= 0 && v.ToDouble() <= 0x10FFFF &&
          v.ToDouble() == std::trunc(v.ToDouble())) {
        std::string s;
        text::AppendUtf8(s, static_cast<char32_t>(v.ToDouble()));
        return FormatText(s, fmt_spec);
      }
      if (v.IsString() && text::Length(v.AsString()) == 1)
        return FormatText(v.AsString(), fmt_spec);
      return std::nullopt;
    default:
      return std::nullopt;  // unsupported format character
  }
}

bool ReadNumber(std::string_view f, size_t& i, int* out) {
  // With no digit, i and *out are untouched, so the caller's default stands.
  if (i >= f.size() || f[i] < '0' || f[i] > '9') return false;
  long n = 0;
  while (i < f.size() && f[i] >= '0' && f[i] <= '9') {
    n = n * 10 + (f[i++] - '0');
    // Clamping at each step keeps n from overflowing however many digits follow.
    if (n > 100000) n = 100000;  // far beyond any useful width
  }
  *out = static_cast<int>(n);
  return true;
}

}  // namespace

std::optional<std::string> PercentFormat(std::string_view f, const Value& value) {
  std::string out;
  bool used = false;
  for (size_t i = 0; i < f.size(); ++i) {
    if (f[i] != '%') {
      out += f[i];
      continue;
    }
    // A '%' at the very end of the format has nothing to convert.
    if (++i >= f.size()) return std::nullopt;  // incomplete format
    const Value* arg = &value;
    bool keyed = false;
    if (f[i] == '(') {
      // A mapping key; parentheses inside it nest.
      int depth = 1;
      size_t start = ++i;
      while (i < f.size() && depth > 0) {
        if (f[i] == '(') ++depth;
        if (f[i] == ')') --depth;
        ++i;
      }
      if (depth > 0 || !value.IsMap()) return std::nullopt;
      // The key is the text between the outer parentheses; i is already past the closing one,
      // hence i - 1: "(a(b))s" looks up "a(b)".
      arg = value.Find(f.substr(start, i - 1 - start));
      if (arg == nullptr) return std::nullopt;
      keyed = true;
    }
    FormatSpec fmt_spec;
    for (; i < f.size(); ++i) {
      char c = f[i];
      if (c == '-')
        fmt_spec.left = true;
      else if (c == '+')
        fmt_spec.plus = true;
      else if (c == ' ')
        fmt_spec.space = true;
      else if (c == '#')
        fmt_spec.alt = true;
      else if (c == '0')
        fmt_spec.zero = true;
      else
        break;
    }
    if (i < f.size() && f[i] == '*') return std::nullopt;  // needs a tuple of values
    ReadNumber(f, i, &fmt_spec.width);
    if (i < f.size() && f[i] == '.') {
      ++i;
      if (i < f.size() && f[i] == '*') return std::nullopt;
      // Precision is set to 0 before reading, so "%.f" means precision 0, as in Python.
      fmt_spec.precision = 0;
      ReadNumber(f, i, &fmt_spec.precision);
    }
    while (i < f.size() && (f[i] == 'h' || f[i] == 'l' || f[i] == 'L')) ++i;
    if (i >= f.size()) return std::nullopt;
    fmt_spec.conversion = f[i];
    // "%%" emits one percent sign; flags and width before it are read and ignored, so "%5%" also
    // gives "%".
    if (fmt_spec.conversion == '%') {
      out += '%';
      continue;
    }
    // The value itself fills at most one positional conversion: "%s" of 3 gives "3", but "%s %s"
    // of 3 fails.
    if (!keyed) {
      if (used) return std::nullopt;  // not enough arguments
      used = true;
    }
    std::optional<std::string> piece = Convert(*arg, fmt_spec);
    if (!piece) return std::nullopt;
    out += *piece;
  }
  // A lone value must be consumed ("not all arguments converted"); a map or list (which
  // Python takes for a mapping) need not be.
  if (!used && !value.IsMap() && !value.IsList()) return std::nullopt;
  // So "abc" formatted with 3 fails, while "abc" formatted with a map returns "abc".
  return out;
}

}  // namespace tmpl::filters
