/*
 * Decodes character references in a code-point string the way browsers read text. UnescapeHtml
 * walks the input once, copies ordinary characters and rewrites each '&' sequence it can resolve.
 * FixNumericReference remaps numeric values or drops them, and LookupEntity supplies named
 * references, falling back to the longest known prefix.
 */
#include <string>

#include "tmpl/filters/html_entities.h"

namespace tmpl::text {
namespace {

// What browsers make of numeric references to C1 controls and other invalid numbers.
char32_t FixNumericReference(unsigned long long n, bool* drop) {
  static constexpr char32_t kWindows1252[32] = {
      0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  *drop = false;
  // Zero, surrogates and values past 0x10FFFF all become U+FFFD.
  if (n == 0) return 0xFFFD;
  if (n == 0x0D) return '\r';
  // Numbers 0x80 to 0x9F index the 32-entry table instead of standing for themselves.
  if (n >= 0x80 && n <= 0x9F) return kWindows1252[n - 0x80];
  if ((n >= 0xD800 && n <= 0xDFFF) || n > 0x10FFFF) return 0xFFFD;
  // These are code points that are dropped from the output. The 0x7F to 0x9F test only sees 0x7F,
  // since higher values returned above. (n & 0xFFFE) == 0xFFFE matches the last two code points of
  // each plane, such as 0x1FFFE and 0x1FFFF.
  if ((n >= 0x1 && n <= 0x8) || n == 0xB || (n >= 0xE && n <= 0x1F) || (n >= 0x7F && n <= 0x9F) ||
      (n >= 0xFDD0 && n <= 0xFDEF) || (n & 0xFFFE) == 0xFFFE) {
    *drop = true;
  }
  return static_cast<char32_t>(n);
}

bool IsHex(char32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

std::u32string UnescapeHtml(std::u32string_view s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    if (s[i] != '&') {
      out += s[i++];
      continue;
    }
    size_t p = i + 1;
    if (p < s.size() && s[p] == '#') {
      bool hex = p + 1 < s.size() && (s[p + 1] == 'x' || s[p + 1] == 'X');
      size_t start = p + (hex ? 2 : 1), q = start;
      unsigned long long n = 0;
      while (q < s.size() && (hex ? IsHex(s[q]) : (s[q] >= '0' && s[q] <= '9'))) {
        unsigned digit = s[q] <= '9' ? s[q] - '0' : (s[q] | 0x20) - 'a' + 10;
        // n stops growing at 2^40, far above 0x10FFFF, so any long run of digits still maps to
        // U+FFFD without overflow.
        if (n < (1ULL << 40)) n = n * (hex ? 16 : 10) + digit;
        ++q;
      }
      // "&#" or "&#x" with no digits is no reference: only the '&' is copied, and scanning resumes
      // after it.
      if (q > start) {
        if (q < s.size() && s[q] == ';') ++q;
        bool drop;
        char32_t c = FixNumericReference(n, &drop);
        if (!drop) out += c;
        i = q;
        continue;
      }
      out += s[i++];
      continue;
    }
    // A name of up to 32 characters, optionally closed by ';'.
    size_t q = p;
    while (q < s.size() && q - p < 32 && s[q] != '\t' && s[q] != '\n' && s[q] != '\f' &&
           s[q] != ' ' && s[q] != '<' && s[q] != '&' && s[q] != '#' && s[q] != ';') {
      ++q;
    }
    if (q == p) {
      out += s[i++];
      continue;
    }
    if (q < s.size() && s[q] == ';') ++q;
    std::string name;
    // Non-ASCII characters become '\x01', which no table name contains, while keeping every
    // position and length the same.
    for (size_t k = p; k < q; ++k) name += s[k] < 0x80 ? static_cast<char>(s[k]) : '\x01';
    bool replaced = false;
    // The whole name, else its longest known prefix (names browsers accept without ';').
    for (size_t len = name.size(); len >= 2 && !replaced; --len) {
      if (auto c = LookupEntity(std::string_view(name).substr(0, len))) {
        out += *c;
        out.append(s.substr(p + len, q - p - len));
        replaced = true;
      }
    }
    // Nothing matched, so the '&', the name and any ';' are copied unchanged.
    if (!replaced) out.append(s.substr(i, q - i));
    i = q;
  }
  return out;
}

}  // namespace tmpl::text
