#include "tmpl/filters/unicode.h"
#include "tmpl/filters/full_case_mapping.h"

#include <utf8proc.h>

#include <cstdlib>
#include <memory>

namespace tmpl::text {
namespace {

constexpr char32_t kByteEscape = 0xDC80;  // U+DC80 + byte for an undecodable byte

// Decode rejects encoded surrogates, so code points in this range come only from its byte escapes;
// AppendUtf8 writes each one back as a single raw byte.
bool IsByteEscape(char32_t c) {
  return c >= 0xDC80 && c <= 0xDCFF;
}

utf8proc_category_t Category(char32_t c) {
  return utf8proc_category(static_cast<utf8proc_int32_t>(c));
}

// Runs one of utf8proc's normalizations over text that has no undecodable bytes.
std::u32string Normalize(std::u32string_view s, utf8proc_option_t options) {
  // An escaped byte has no UTF-8 form that utf8proc could read, so such text is returned as it is.
  for (char32_t c : s) {
    if (IsByteEscape(c)) return std::u32string(s);
  }
  std::string utf8 = Encode(s);
  utf8proc_uint8_t* out = nullptr;
  utf8proc_ssize_t n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(utf8.c_str()),
                                    static_cast<utf8proc_ssize_t>(utf8.size()), &out,
                                    static_cast<utf8proc_option_t>(options | UTF8PROC_STABLE));
  // A negative count is a utf8proc error code; the input is then returned unchanged instead of
  // failing.
  if (n < 0) return std::u32string(s);
  // utf8proc_map allocates the buffer with malloc, so it is handed to free when the holder leaves
  // scope, after Decode has copied the bytes out.
  std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> holder(out, &std::free);
  return Decode(std::string_view(reinterpret_cast<const char*>(out), static_cast<size_t>(n)));
}

}  // namespace

std::u32string Decode(std::string_view utf8) {
  std::u32string out;
  out.reserve(utf8.size());
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  size_t n = utf8.size();
  for (size_t i = 0; i < n;) {
    unsigned char b = p[i];
    if (b < 0x80) {
      out += static_cast<char32_t>(b);
      ++i;
      continue;
    }
    // Lead byte to sequence length: 0xC2..0xDF give 2, 0xE0..0xEF give 3, 0xF0..0xF4 give 4, and
    // 0x80..0xC1 (continuation bytes and overlong two-byte leads) give 0.
    int len = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
    // Without this, 0xF5..0xFF would pass the b >= 0xE0 test above and be read as three-byte
    // leads.
    if (b >= 0xF5) len = 0;
    char32_t c = len == 2 ? b & 0x1F : len == 3 ? b & 0x0F : b & 0x07;
    // The bounds check comes before any continuation byte is read. Example: C3 A9 gives ((0xC3 &
    // 0x1F) << 6) | 0x29 = 0xE9.
    bool ok = len > 0 && i + len <= n;
    for (int k = 1; ok && k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) ok = false;
      c = (c << 6) | (p[i + k] & 0x3F);
    }
    // Reject overlong forms, surrogates and values past U+10FFFF.
    if (ok && ((len == 3 && c < 0x800) || (len == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
               (c >= 0xD800 && c <= 0xDFFF))) {
      ok = false;
    }
    // Only the lead byte is escaped and consumed; the bytes after it are decoded again on their
    // own, so one bad lead does not swallow a valid character that follows. Example: byte 0xFF
    // becomes U+DCFF.
    if (!ok) {
      out += kByteEscape + (b - 0x80);
      ++i;
      continue;
    }
    out += c;
    i += len;
  }
  return out;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (IsByteEscape(c)) {
    // Undoes Decode's escape: 0xDCFF - 0xDC80 + 0x80 = 0xFF.
    out += static_cast<char>(c - kByteEscape + 0x80);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string Encode(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) AppendUtf8(out, c);
  return out;
}

size_t Length(std::string_view utf8) {
  return Decode(utf8).size();
}

bool IsSpace(char32_t c) {
  // Below 0x21 the whitespace is the ASCII blanks plus the separators 0x1C..0x1F, which Python
  // also counts as whitespace.
  if (c <= 0x20) return c == ' ' || (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F);
  switch (c) {
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

bool IsAlnum(char32_t c) {
  // ASCII is answered without a category lookup.
  if (c < 0x80) return (c >= '0' && c <= '9') || IsAsciiAlpha(c);
  switch (Category(c)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
      return true;
    default:
      return false;
  }
}

bool IsWord(char32_t c) {
  return c == '_' || IsAlnum(c);
}
bool IsAsciiAlpha(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsAsciiDigit(char32_t c) {
  return c >= '0' && c <= '9';
}
bool IsDecimal(char32_t c) {
  if (c < 0x80) return IsAsciiDigit(c);
  return Category(c) == UTF8PROC_CATEGORY_ND;
}

bool IsCased(char32_t c) {
  if (c < 0x80) return IsAsciiAlpha(c);
  utf8proc_category_t cat = Category(c);
  return cat == UTF8PROC_CATEGORY_LU || cat == UTF8PROC_CATEGORY_LL || cat == UTF8PROC_CATEGORY_LT;
}

int CombiningClass(char32_t c) {
  // Every code point below U+0300 has class 0, so the property table is not consulted.
  if (c < 0x300) return 0;
  return utf8proc_get_property(static_cast<utf8proc_int32_t>(c))->combining_class;
}

char32_t UpperChar(char32_t c) {
  return static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(c)));
}

std::u32string Upper(std::u32string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (char32_t c : s) {
    // A mapping from SpecialUpper can be several code points long; when there is none, utf8proc's
    // one-to-one upper case is used.
    std::u32string_view special = SpecialUpper(c);
    if (!special.empty()) {
      out += special;
    } else {
      out += UpperChar(c);
    }
  }
  return out;
}

namespace {

// Characters that case mapping looks through when it decides whether a sigma ends a
// word: marks, format characters, modifiers and apostrophe-like punctuation.
bool IsCaseIgnorable(char32_t c) {
  switch (c) {
    case '\'':
    case '.':
    case ':':
    case '^':
    case '`':
    case 0xB7:
    case 0x387:
    case 0x2018:
    case 0x2019:
    case 0x2024:
    case 0x2027:
    case 0xFE13:
    case 0xFE52:
    case 0xFE55:
    case 0xFF07:
    case 0xFF0E:
    case 0xFF1A:
      return true;
    default:
      break;
  }
  if (c < 0x80) return false;
  switch (Category(c)) {
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_SK:
      return true;
    default:
      return false;
  }
}

// The lower case of s[i]: capital sigma at the end of a word is the final form.
void AppendLower(std::u32string& out, std::u32string_view s, size_t i) {
  char32_t c = s[i];
  if (c == 0x130) {  // İ lowers to i with a combining dot
    out += U"i\u0307";
    return;
  }
  if (c != 0x3A3) {
    out += static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(c)));
    return;
  }
  // Case-ignorable characters are skipped in both directions, so a sigma followed by an apostrophe
  // still counts as ending its word.
  size_t j = i;
  while (j > 0 && IsCaseIgnorable(s[j - 1])) --j;
  bool after_cased = j > 0 && IsCased(s[j - 1]);
  size_t k = i + 1;
  while (k < s.size() && IsCaseIgnorable(s[k])) ++k;
  bool before_cased = k < s.size() && IsCased(s[k]);
  // The final form is used only when a cased letter precedes and none follows: in "ΑΣ" the sigma
  // becomes ς, while alone or in "ΣΑ" it becomes σ.
  out += after_cased && !before_cased ? char32_t{0x3C2} : char32_t{0x3C3};
}

}  // namespace

std::u32string Lower(std::u32string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) AppendLower(out, s, i);
  return out;
}

std::u32string Title(std::u32string_view s) {
  std::u32string out;
  out.reserve(s.size());
  bool previous_cased = false;
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    // Inside a cased run each character is lowered with its full context, so a capital sigma
    // ending a word gets its final form here too.
    if (previous_cased) {
      AppendLower(out, s, i);
    } else if (std::u32string_view special = SpecialTitle(c); !special.empty()) {
      out += special;
    } else {
      out += static_cast<char32_t>(utf8proc_totitle(static_cast<utf8proc_int32_t>(c)));
    }
    // Decided by the input character, not the mapped one, so only the first letter of each run is
    // title-cased: "hELLO wORLD" gives "Hello World".
    previous_cased = IsCased(c);
  }
  return out;
}

std::u32string_view Strip(std::u32string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsSpace(s[b])) ++b;
  while (e > b && IsSpace(s[e - 1])) --e;
  return s.substr(b, e - b);
}

std::u32string Nfc(std::u32string_view s) {
  return Normalize(s, static_cast<utf8proc_option_t>(UTF8PROC_COMPOSE));
}
std::u32string Nfkd(std::u32string_view s) {
  return Normalize(s, static_cast<utf8proc_option_t>(UTF8PROC_DECOMPOSE | UTF8PROC_COMPAT));
}
std::u32string Nfkc(std::u32string_view s) {
  return Normalize(s, static_cast<utf8proc_option_t>(UTF8PROC_COMPOSE | UTF8PROC_COMPAT));
}

}  // namespace tmpl::text
